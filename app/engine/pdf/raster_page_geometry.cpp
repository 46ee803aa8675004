/*
 * Reads each page's boxes and rotation, estimates the image bytes a page decodes, and writes saved
 * geometry back onto an image-only PDF. Each public call that takes PDF bytes builds its own
 * reader and goes through the pages in the order of pageRefs(), so results match pages by position
 * alone. Reading resolves attributes through the page's ancestors and refuses shapes that
 * PageGeometry cannot hold. Restoring wraps the old page contents between two new streams, the
 * first setting a matrix and the second undoing it, and returns the input with an incremental
 * update.
 */
#include "engine/pdf/raster_page_geometry.h"

#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/pdf_format_failure.h"
#include "engine/pdf/pdf_incremental_writer.h"
#include "engine/pdf/pdf_page_contents.h"
#include "engine/pdf/pdf_serializer.h"

#include <limits>
#include <unordered_set>

namespace dorvalink::engine {
namespace {

// With both sides at this limit an image counts 100,000,000 × 100,000,000 × 4 = 4 × 10^16 bytes,
// which fits a signed 64-bit integer, so the product in visit() cannot overflow.
constexpr std::int64_t kMaxImageSide = 100'000'000;

// The result refers into `value` itself or to the static null, so the optional has to be a named
// variable that outlives the use of the reference.
const PdfValue& valueOrNull(const std::optional<PdfValue>& value)
{
    static const PdfValue none;
    return value ? *value : none;
}

// Needs a `b` of zero or more: the test subtracts it from the maximum before adding, and a
// negative `b` would overflow that subtraction.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

PageGeometry readPageGeometry(PdfDocumentReader& reader, const PdfRef& pageRef)
{
    const PdfDictionary& page = reader.resolveDictionary(pageRef);
    PageGeometry geometry;
    const auto mediaBox = inheritedPageAttribute(reader, page, "MediaBox");
    geometry.mediaBox = parseCoordinates(reader.resolveArray(valueOrNull(mediaBox)));
    const auto crop = inheritedPageAttribute(reader, page, "CropBox");
    // Without a crop box the whole media box is visible, so later code can use cropBox without
    // asking whether there was one.
    geometry.cropBox = crop ? parseCoordinates(reader.resolveArray(*crop)) : geometry.mediaBox;

    const auto rotateAttribute = inheritedPageAttribute(reader, page, "Rotate");
    const PdfValue& rotate = reader.resolve(valueOrNull(rotateAttribute));
    std::int64_t rotation = 0;
    // A missing or null Rotate leaves 0. Other values must be integers and multiples of 90, since
    // the matrices of rasterMatrixContent cover quarter turns only.
    if (!rotate.isNull()) {
        if (!rotate.isInteger() || rotate.asInteger() % 90 != 0)
            failPdfFormat("Unsupported image PDF page geometry");
        rotation = rotate.asInteger();
    }
    const auto& m = geometry.mediaBox;
    const auto& c = geometry.cropBox;
    // The strict comparisons refuse boxes without area or with swapped corners, and also a NaN,
    // for which each comparison is false. The nesting test below lets edges coincide.
    const bool proper = m[2] > m[0] && m[3] > m[1] && c[2] > c[0] && c[3] > c[1];
    const bool nested = m[0] <= c[0] && m[1] <= c[1] && c[2] <= m[2] && c[3] <= m[3];
    if (!proper || !nested)
        failPdfFormat("Unsupported image PDF page geometry");

    // PageGeometry has no place for a page scale, so a unit other than 1 is refused instead of
    // being dropped.
    if (const auto userUnit = inheritedPageAttribute(reader, page, "UserUnit")) {
        const bool isOne = (userUnit->isInteger() && userUnit->asInteger() == 1)
            || (userUnit->isReal() && userUnit->asReal() == 1.0);
        if (!isOne)
            failPdfFormat("Unsupported PDF UserUnit");
    }
    // The remainder keeps the sign of the dividend, hence the second step: -90 stays -90, becomes
    // 270 after adding 360, and remains 270; 450 becomes 90.
    geometry.rotation = int(((rotation % 360) + 360) % 360);
    return geometry;
}

// Sums the decoded size of every image that `resources` draws, directly, through masks or inside nested
// forms. The walk keeps its own stack, so a deep chain of forms in a crafted file cannot exhaust the
// thread's stack; `seen` makes each object count once and ends cycles.
class ImageMemoryWalk {
public:
    ImageMemoryWalk(PdfDocumentReader& reader) : m_reader(reader) {}

    // Depth-first over the frames: each turn takes one item from the top frame or drops the frame
    // when it is used up. Only the total is reset here, not m_seen, so a second call on the same
    // walk would skip what the first one met.
    std::int64_t sumImageBytes(const PdfDictionary& resources)
    {
        m_total = 0;
        pushXObjects(resources);
        while (!m_stack.empty()) {
            Frame& top = m_stack.back();
            if (top.next == top.items.size()) {
                m_stack.pop_back();
                continue;
            }
            // The pointer is copied out and the cursor moved on before the visit, because a push
            // may reallocate the stack and leave `top` dangling.
            const PdfValue* item = top.items[top.next++];
            visit(*item); // may push, which invalidates `top`
        }
        return m_total;
    }

private:
    // The items point at values owned by the reader's dictionaries, so those must stay in place
    // while the walk runs.
    struct Frame {
        std::vector<const PdfValue*> items;
        std::size_t next = 0;
    };

    void pushXObjects(const PdfDictionary& resources)
    {
        const PdfValue* xobjects = resources.findPresent("XObject");
        if (!xobjects)
            return;
        Frame frame;
        for (const auto& entry : m_reader.resolveDictionary(*xobjects).entries())
            frame.items.push_back(&entry.second);
        m_stack.push_back(std::move(frame));
    }

    void visit(const PdfValue& value)
    {
        const PdfValue& resolved = m_reader.resolve(value);
        // The address of the resolved value is its identity, so two references leading to the same
        // value count once and a form that draws itself ends here.
        if (!m_seen.insert(&resolved).second)
            return;
        if (!resolved.isDictionary())
            failPdfFormat("Expected a PDF dictionary");
        const PdfDictionary& xobject = resolved.asDictionary();
        const PdfValue* subtype = xobject.find("Subtype");
        if (subtype && subtype->isName("Image")) {
            const std::int64_t width = imageSide(xobject, "Width");
            const std::int64_t height = imageSide(xobject, "Height");
            // Four bytes per pixel whatever the image's own colour space: 1000 × 500 pixels add
            // 2,000,000 bytes.
            m_total = saturatingAdd(m_total, width * height * 4);
            Frame masks;
            // A Mask can also be an array of colour ranges, which has no pixels of its own; only
            // references are followed.
            for (const char* key : {"SMask", "Mask"}) {
                const PdfValue* mask = xobject.find(key);
                if (mask && mask->isRef())
                    masks.items.push_back(mask);
            }
            if (!masks.items.empty())
                m_stack.push_back(std::move(masks));
        } else if (subtype && subtype->isName("Form")) {
            if (const PdfValue* resources = xobject.findPresent("Resources"))
                pushXObjects(m_reader.resolveDictionary(*resources));
        }
    }

    std::int64_t imageSide(const PdfDictionary& image, std::string_view key)
    {
        const PdfValue& side = m_reader.resolve(image.get(key));
        if (!side.isInteger() || side.asInteger() < 1 || side.asInteger() > kMaxImageSide)
            failPdfFormat("Invalid embedded image dimensions");
        return side.asInteger();
    }

    PdfDocumentReader& m_reader;
    std::vector<Frame> m_stack;
    std::unordered_set<const PdfValue*> m_seen;
    std::int64_t m_total = 0;
};

// Maps an upright page image onto the turned page. For a crop box 0 0 600 800 and rotation 90 the
// matrix is 0 1 -1 0 600 0, which sends the image corner (800, 600) to (0, 800). The q stays open
// until the stream that restoreRasterPageGeometry adds last.
std::string rasterMatrixContent(const PageGeometry& geometry)
{
    const double x0 = geometry.cropBox[0];
    const double y0 = geometry.cropBox[1];
    const double x1 = geometry.cropBox[2];
    const double y1 = geometry.cropBox[3];
    auto n = [](auto value) { return formatPdfNumber(value); };
    std::string matrix;
    switch (geometry.rotation) {
    case 90:
        matrix = "0 1 -1 0 " + n(x0 + (x1 - x0)) + " " + n(y0);
        break;
    case 180:
        matrix = "-1 0 0 -1 " + n(x0 + (x1 - x0)) + " " + n(y0 + (y1 - y0));
        break;
    case 270:
        matrix = "0 -1 1 0 " + n(x0) + " " + n(y0 + (y1 - y0));
        break;
    default:
        matrix = "1 0 0 1 " + n(x0) + " " + n(y0);
        break;
    }
    return "q\n" + matrix + " cm\n";
}

PdfArray boxArray(const std::array<double, 4>& box)
{
    return PdfArray{box[0], box[1], box[2], box[3]};
}

} // namespace

std::optional<PdfValue> inheritedPageAttribute(PdfDocumentReader& reader, const PdfDictionary& page,
                                               std::string_view key)
{
    // Starts with the page itself, so its own entry wins over an ancestor's. A null entry counts
    // as missing and the search goes on upwards.
    const PdfDictionary* current = &page;
    for (int looked = 1;; ++looked) {
        if (const PdfValue* value = current->findPresent(key))
            return *value;
        const PdfValue* parent = current->findPresent("Parent");
        if (!parent)
            return std::nullopt;
        // The limit counts dictionaries looked at, the page included, and turns a loop of Parent
        // links into an error.
        if (looked == kMaxPdfIndirection)
            failPdfFormat("Cyclic page geometry");
        current = &reader.resolveDictionary(*parent);
    }
}

std::vector<PageGeometry> readPageGeometries(const QByteArray& pdf)
{
    PdfDocumentReader reader(pdf);
    std::vector<PageGeometry> geometries;
    for (const PdfRef& page : reader.pageRefs())
        geometries.push_back(readPageGeometry(reader, page));
    return geometries;
}

std::vector<std::int64_t> estimatePageImageMemory(const QByteArray& pdf)
{
    PdfDocumentReader reader(pdf);
    std::vector<std::int64_t> estimates;
    for (const PdfRef& pageRef : reader.pageRefs()) {
        const PdfDictionary& page = reader.resolveDictionary(pageRef);
        // A fresh walk per page is needed because its set of seen objects is kept between calls; a
        // shared one would leave an image out of later pages that draw it too.
        ImageMemoryWalk walk(reader);
        estimates.push_back(walk.sumImageBytes(reader.inheritedResources(page)));
    }
    return estimates;
}

QByteArray restoreRasterPageGeometry(const QByteArray& imagePdf, const std::vector<PageGeometry>& geometries)
{
    PdfDocumentReader reader(imagePdf);
    const std::vector<PdfRef> pages = reader.pageRefs();
    // Geometries are paired with pages by index, so a differing count would read past the end or
    // give pages the wrong boxes.
    if (pages.size() != geometries.size())
        failPdfFormat("Raster page count mismatch");

    PdfChangeSet changes(reader);
    for (std::size_t j = 0; j < pages.size(); ++j) {
        const PageGeometry& geometry = geometries[j];
        // A copy is edited, and the complete dictionary later replaces the page object under the
        // same reference.
        PdfDictionary page = reader.resolveDictionary(pages[j]);
        const std::vector<PdfValue> oldContents = pageContentReferences(reader, page, "Unexpected raster content");
        PdfArray contents;
        contents.reserve(oldContents.size() + 2);
        // A page's content streams run as one sequence, so the q and matrix in the first new
        // stream act on the old contents until the Q in the last one.
        contents.emplace_back(changes.newStreamObject(rasterMatrixContent(geometry)));
        contents.insert(contents.end(), oldContents.begin(), oldContents.end());
        contents.emplace_back(changes.newStreamObject("Q\n"));
        page.set("Contents", std::move(contents));

        // The effective resources, inherited ones included, are written on the page itself, so
        // removing Font affects this page and not others that share the same parent.
        PdfDictionary resources = reader.inheritedResources(page);
        resources.remove("Font");
        page.set("Resources", std::move(resources));
        page.set("MediaBox", boxArray(geometry.mediaBox));
        page.set("CropBox", boxArray(geometry.cropBox));
        page.set("Rotate", std::int64_t(geometry.rotation));
        changes.put(pages[j], serializePdfValue(page));
    }
    // The next object number is asked for after the loop, when the new streams have been added.
    return writeIncrementalUpdate(imagePdf, reader, changes, changes.nextObjectNumber());
}

} // namespace dorvalink::engine

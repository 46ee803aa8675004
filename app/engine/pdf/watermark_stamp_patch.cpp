/*
 * Replaces the stamp annotation on the first page by drawing its appearance form on every page.
 * flattenWatermarkStamp has watermarkUpdate work out the text of an incremental update, then
 * appends it to the save. On the first page takeStampForm removes the annotation and yields the
 * form and its size, which the loop reuses for the remaining pages. Each page gets the form in its
 * resources and two new content streams around its old ones, the last of which draws the form with
 * the placement's matrix.
 */
#include "engine/pdf/watermark_stamp_patch.h"

#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/pdf_format_failure.h"
#include "engine/pdf/pdf_incremental_writer.h"
#include "engine/pdf/pdf_page_contents.h"
#include "engine/pdf/pdf_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dorvalink::engine {
namespace {

// The stamp's appearance stream, shared by every page, with the size of its box.
struct StampForm {
    // The pages refer to this one object, so the image data is not repeated per page.
    PdfRef appearance;
    double boxWidth = 0;
    double boxHeight = 0;
};

bool isInvalidPlacement(const StampPlacement& p) { return !isDrawableWatermarkPlacement(p); }

// Takes the engine's image stamp off the end of the first page's annotations and checks that its
// appearance is an untransformed form matching the annotation's rectangle.
StampForm takeStampForm(PdfDocumentReader& reader, PdfArray& annotations)
{
    if (annotations.empty())
        failPdfFormat("Watermark stamp missing");
    // Copied before pop_back, which destroys the element that back() refers to.
    const PdfValue stampValue = annotations.back();
    annotations.pop_back();
    const PdfDictionary& stamp = reader.resolveDictionary(stampValue);
    const PdfValue* subtype = stamp.find("Subtype");
    const PdfValue* name = stamp.find("Name");
    // An opacity (CA) or optional-content entry (OC) acts through the annotation and would be lost
    // once the form is drawn directly, so a stamp carrying either is refused.
    if (!subtype || !subtype->isName("Stamp") || !name || !name->isName("ImageStamp") || stamp.findPresent("CA")
        || stamp.findPresent("OC"))
        failPdfFormat("Unexpected watermark stamp");

    const PdfDictionary& appearances = reader.resolveDictionary(stamp.get("AP"));
    const PdfValue* normal = appearances.find("N");
    // The page resources will point at the appearance, which takes an indirect object.
    if (!normal || !normal->isRef())
        failPdfFormat("Watermark appearance is not a stream");
    const PdfRef appearanceRef = normal->asRef();

    const PdfDictionary& appearance = reader.resolveDictionary(*normal);
    const auto box = parseCoordinates(reader.resolveArray(appearance.get("BBox")));
    const auto rect = parseCoordinates(reader.resolveArray(stamp.get("Rect")));
    const PdfValue* formType = appearance.find("Subtype");
    // The box must start at 0 0, as checked below, so its upper-right corner is also its width and
    // height.
    const double boxWidth = box[2];
    const double boxHeight = box[3];
    // The size tests are negated so that a NaN fails them. Rectangle and box may differ by
    // rounding: a rectangle 100.004 wide matches a box of 100, one 100.02 wide does not. A Matrix
    // entry is refused because the placement matrix assumes an untransformed form.
    if (!formType || !formType->isName("Form") || appearance.findPresent("Matrix") || box[0] != 0 || box[1] != 0
        || !(boxWidth > 0) || !(boxHeight > 0) || !(std::fabs((rect[2] - rect[0]) - boxWidth) <= 0.01)
        || !(std::fabs((rect[3] - rect[1]) - boxHeight) <= 0.01))
        failPdfFormat("Unexpected watermark appearance geometry");
    return StampForm{appearanceRef, boxWidth, boxHeight};
}

// The first of "DorvalinkWatermark", "DorvalinkWatermark1", … that is not a key of `xobjects`.
std::string freeFormName(const PdfDictionary& xobjects)
{
    std::string name = kWatermarkFormName;
    for (std::int64_t suffix = 1; xobjects.contains(name); ++suffix)
        name = kWatermarkFormName + std::to_string(suffix);
    return name;
}

// The leading Q closes the q placed before the old contents, so a matrix or colour they set does
// not reach the stamp. The stamp then runs in its own q and Q pair.
std::string drawingContent(const StampPlacement& placement, const StampForm& form, const std::string& name)
{
    return "Q\nq\n" + watermarkPlacementMatrix(placement, form.boxWidth, form.boxHeight) + " cm\n/" + name + " Do\nQ\n";
}

} // namespace

bool isDrawableWatermarkPlacement(const StampPlacement& p)
{
    // The rotation has to be normalised already: 360 and -90 are multiples of 90 but fall outside
    // the range and are refused.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.width) && std::isfinite(p.height)
        && p.width > 0 && p.height > 0 && p.rotation % 90 == 0 && p.rotation >= 0 && p.rotation < 360;
}

// For a 100 × 50 form and a placement at 10, 20 of 50 × 100 turned by 90, both scales are 1 and
// the matrix is 0 1 -1 0 60 20; the form's corner (100, 50) lands on (10, 120). Both box sides
// must be non-zero, as they are divisors.
std::string watermarkPlacementMatrix(const StampPlacement& p, double boxWidth, double boxHeight)
{
    const bool quarter = p.rotation == 90 || p.rotation == 270;
    // The form's width lies along the box's height at a quarter turn.
    const std::string sx = formatPdfNumber((quarter ? p.height : p.width) / boxWidth);
    const std::string sy = formatPdfNumber((quarter ? p.width : p.height) / boxHeight);
    const std::string negativeSx = formatPdfNumber(-(quarter ? p.height : p.width) / boxWidth);
    const std::string negativeSy = formatPdfNumber(-(quarter ? p.width : p.height) / boxHeight);
    const std::string left = formatPdfNumber(p.x);
    const std::string bottom = formatPdfNumber(p.y);
    const std::string right = formatPdfNumber(p.x + p.width);
    const std::string top = formatPdfNumber(p.y + p.height);
    // The last two numbers are where the form's origin lands: lower left at 0, lower right at 90,
    // upper right at 180 and upper left at 270.
    switch (p.rotation) {
    case 90: return "0 " + sx + " " + negativeSy + " 0 " + right + " " + bottom;
    case 180: return negativeSx + " 0 0 " + negativeSy + " " + right + " " + top;
    case 270: return "0 " + negativeSx + " " + sy + " 0 " + left + " " + top;
    default: return sx + " 0 0 " + sy + " " + left + " " + bottom;
    }
}

// Goes through text to get the very number a reader would parse: 123.456789 becomes 123.4568.
// Writing and parsing use the same locale, so the decimal separator agrees.
double watermarkFormSideAsWritten(double side)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", side);
    return std::strtod(text, nullptr);
}

namespace {

std::string watermarkUpdate(const QByteArray& engineSave, int pageCount, const std::vector<StampPlacement>& placements)
{
    PdfDocumentReader reader(engineSave);
    const std::vector<PdfRef> pages = reader.pageRefs();
    // The sign is tested before the cast, which would turn a negative count into a huge one. It
    // also ensures there is a first page to take the stamp from.
    if (pageCount <= 0 || std::size_t(pageCount) != pages.size())
        failPdfFormat("Unexpected watermark page count");
    if (placements.size() != pages.size() || std::any_of(placements.begin(), placements.end(), isInvalidPlacement))
        failPdfFormat("Invalid shared watermark placements");

    PdfChangeSet changes(reader);
    StampForm form;
    for (std::size_t j = 0; j < pages.size(); ++j) {
        PdfDictionary page = reader.resolveDictionary(pages[j]);

        // Works on a copy of the list, so taking the stamp off shows up in the file only through
        // the page written below.
        PdfArray annotations;
        if (const PdfValue* annots = page.findPresent("Annots"))
            annotations = reader.resolveArray(*annots);
        // Has to happen on the first turn, because the drawing on each page needs the form's
        // reference and size.
        if (j == 0)
            form = takeStampForm(reader, annotations);

        // A page's own Resources hide the inherited ones, so the full inherited set is copied here
        // before the form is added.
        PdfDictionary resources = reader.inheritedResources(page);
        PdfDictionary xobjects;
        if (const PdfValue* existing = resources.findPresent("XObject"))
            xobjects = reader.resolveDictionary(*existing);
        // Chosen per page, since a name free on one page may be taken on another; the same name
        // then goes into that page's drawing stream.
        const std::string name = freeFormName(xobjects);
        xobjects.set(name, form.appearance);
        resources.set("XObject", std::move(xobjects));
        page.set("Resources", std::move(resources));

        const std::vector<PdfValue> oldContents = pageContentReferences(reader, page, "Unexpected page content stream");
        PdfArray contents;
        contents.reserve(oldContents.size() + 2);
        // Saves the graphics state ahead of the old contents; the Q that undoes it opens the last
        // stream.
        contents.emplace_back(changes.newStreamObject("q\n"));
        contents.insert(contents.end(), oldContents.begin(), oldContents.end());
        contents.emplace_back(changes.newStreamObject(drawingContent(placements[j], form, name)));
        page.set("Contents", std::move(contents));

        // When the stamp was the only annotation the key goes away altogether instead of leaving
        // an empty array.
        if (annotations.empty())
            page.remove("Annots");
        else
            page.set("Annots", std::move(annotations));

        changes.put(pages[j], serializePdfValue(page));
    }
    return incrementalUpdateText(reader, changes, changes.nextObjectNumber());
}

} // namespace

QByteArray flattenWatermarkStamp(QByteArray engineSave, int pageCount, const std::vector<StampPlacement>& placements)
{
    // The reader shares the bytes only while the update is worked out, so the append below finds them
    // unshared.
    const std::string update = watermarkUpdate(engineSave, pageCount, placements);
    // The existing bytes stay as they are and the update follows them. A failure in
    // watermarkUpdate leaves before this point, with nothing appended.
    engineSave.append(update.data(), qsizetype(update.size()));
    return engineSave;
}

} // namespace dorvalink::engine

/*
 * Reads a PDF from its end: startxref leads to the cross reference table, the table gives object
 * offsets, and the trailer after it gives the root. The constructor does this at once, so a
 * constructed reader has a sorted index and an accepted trailer, and unusable input throws.
 * Objects are parsed only when a reference to them is first resolved, then kept in m_objects. The
 * page and resource walks are built on resolve and bound how far they follow references, so cyclic
 * input ends in an error.
 */
#include "engine/pdf/pdf_document_reader.h"

#include "engine/pdf/pdf_format_failure.h"
#include "engine/pdf/pdf_lexer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace dorvalink::engine {
namespace {

// White space as the end-of-file pattern understands it: the PDF's own plus vertical tab and the Latin-1
// no-break space.
bool isTrailerSpace(unsigned char c)
{
    return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 0xA0;
}

bool endsWithAt(std::string_view text, std::size_t end, std::string_view suffix)
{
    // The length test comes first because the subtraction would wrap around when fewer characters
    // than the suffix are left.
    return end >= suffix.size() && text.substr(end - suffix.size(), suffix.size()) == suffix;
}

} // namespace

std::optional<std::int64_t> findStartxref(std::string_view text)
{
    // Read backwards: trailing space, "%%EOF", space, digits, space, "startxref". Each part ends where a
    // character of another kind begins, so one backward pass decides the match.
    std::size_t end = text.size();
    while (end > 0 && isTrailerSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (!endsWithAt(text, end, "%%EOF"))
        return std::nullopt;
    end -= 5;
    const std::size_t afterDigits = end;
    while (end > 0 && isTrailerSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    // At least one space is required between the digits and the marker, so "416%%EOF" is refused.
    if (end == afterDigits)
        return std::nullopt;
    const std::size_t digitsEnd = end;
    while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9')
        --end;
    if (end == digitsEnd)
        return std::nullopt;
    // For "startxref\n416\n%%EOF\n" this is "416"; the keyword before it is checked next.
    const std::string_view digits = text.substr(end, digitsEnd - end);
    const std::size_t beforeDigits = end;
    while (end > 0 && isTrailerSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (end == beforeDigits || !endsWithAt(text, end, "startxref"))
        return std::nullopt;
    return parsePdfInteger(digits);
}

// m_text is a view into the buffer m_bytes owns, so m_bytes has to be initialised first and must
// not be modified while the reader lives.
PdfDocumentReader::PdfDocumentReader(QByteArray bytes)
    : m_bytes(std::move(bytes)), m_text(m_bytes.constData(), std::size_t(m_bytes.size()))
{
    readCrossReferenceTable();
}

void PdfDocumentReader::readCrossReferenceTable()
{
    const auto startxref = findStartxref(m_text);
    if (!startxref)
        failPdfFormat("Missing PDF cross reference");
    m_startxref = *startxref;

    PdfLexer lexer(m_text, std::size_t(m_startxref));
    lexer.expectToken("xref");
    // Caps the count a subsection may claim by the file's size, so 5000 bytes allow at most 500
    // entries and a huge number is refused before the loop starts.
    const std::int64_t maxCount = std::int64_t(m_text.size() / 10);
    while (lexer.peekToken() != "trailer") {
        const std::int64_t first = lexer.nextInteger();
        const std::int64_t count = lexer.nextInteger();
        // The last test keeps first + i below from overflowing.
        if (first < 0 || count < 0 || count > maxCount || first > std::numeric_limits<std::int64_t>::max() - count)
            failPdfFormat("Invalid PDF cross reference");
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t offset = lexer.nextInteger();
            const std::int64_t generation = lexer.nextInteger();
            const std::string_view type = lexer.nextToken();
            if (type == "n") {
                // Objects have to lie before the table, so an offset at or past startxref is
                // refused.
                if (offset < 0 || offset >= m_startxref)
                    failPdfFormat("Invalid PDF object offset");
                // A subsection "3 2" describes objects 3 and 4. Entries of type "f" are read but
                // not stored, so looking one up fails like an unknown object.
                m_offsets.push_back(XrefEntry{PdfRef{first + i, generation}, offset});
            } else if (type != "f") {
                failPdfFormat("Invalid PDF cross reference entry");
            }
        }
    }
    // Sort by reference; among entries for the same reference the later one in the table counts.
    const auto byRef = [](const XrefEntry& a, const XrefEntry& b) {
        return a.ref.number != b.ref.number ? a.ref.number < b.ref.number : a.ref.generation < b.ref.generation;
    };
    std::stable_sort(m_offsets.begin(), m_offsets.end(), byRef);
    std::size_t kept = 0;
    // Compacts in place, which works because kept never passes the entry being read. Offsets 100
    // and 900 for object 4, then 300 for object 5, end as 900 and 300.
    for (const XrefEntry& entry : m_offsets) {
        if (kept > 0 && m_offsets[kept - 1].ref == entry.ref)
            m_offsets[kept - 1] = entry;
        else
            m_offsets[kept++] = entry;
    }
    m_offsets.resize(kept);
    // The lexer has only peeked at "trailer", so readTrailer still finds it. The sort has to be
    // done by now, since readTrailer takes the largest number from the last entry.
    readTrailer(lexer);
}

std::optional<std::int64_t> PdfDocumentReader::offsetOf(const PdfRef& ref) const
{
    // The comparison must order entries exactly as byRef does in readCrossReferenceTable, or the
    // binary search misses objects.
    const auto found = std::lower_bound(m_offsets.begin(), m_offsets.end(), ref, [](const XrefEntry& entry, const PdfRef& key) {
        return entry.ref.number != key.number ? entry.ref.number < key.number : entry.ref.generation < key.generation;
    });
    if (found == m_offsets.end() || !(found->ref == ref))
        return std::nullopt;
    return found->offset;
}

void PdfDocumentReader::readTrailer(PdfLexer& lexer)
{
    lexer.expectToken("trailer");
    PdfValue trailer = lexer.parseValue(0);
    if (!trailer.isDictionary())
        throw TypeError(QStringLiteral("Expected a PDF trailer dictionary"));
    m_trailer = trailer.asDictionary();

    const std::int64_t largestNumber = m_offsets.empty() ? 0 : m_offsets.back().ref.number;
    const PdfValue* size = m_trailer.find("Size");
    // Prev and XRefStm point to further cross reference data that is not read here, so files with
    // them are refused. Size must exceed the largest number: with object 12 present it has to be
    // at least 13.
    if (m_trailer.findPresent("Encrypt") || m_trailer.findPresent("Prev") || m_trailer.findPresent("XRefStm")
        || !size || !size->isInteger() || size->asInteger() <= largestNumber)
        failPdfFormat("Expected an unencrypted full PDF rewrite");
}

const PdfValue& PdfDocumentReader::loadObject(const PdfRef& ref)
{
    if (const auto cached = m_objects.find(ref); cached != m_objects.end())
        return cached->second;
    const auto offset = offsetOf(ref);
    if (!offset)
        failPdfFormat("Missing PDF object");
    PdfLexer lexer(m_text, std::size_t(*offset));
    // The object's own header must repeat the reference, "7 0 obj" for object 7 of generation 0,
    // which proves that the offset leads to the right place.
    lexer.expectToken(std::to_string(ref.number));
    lexer.expectToken(std::to_string(ref.generation));
    lexer.expectToken("obj");
    // The value is parsed before it is stored, so a failed parse leaves no entry behind. Callers
    // keep the returned reference while loading more objects, as walkPageTree does with Kids, so
    // m_objects must not move its elements when it grows.
    return m_objects.emplace(ref, lexer.parseValue(0)).first->second;
}

const PdfValue& PdfDocumentReader::resolve(const PdfValue& value)
{
    // A value that is not a reference is returned as it is, so the result then lives only as long
    // as the argument.
    const PdfValue* current = &value;
    std::vector<PdfRef> seen;
    while (current->isRef()) {
        const PdfRef ref = current->asRef();
        for (const auto& earlier : seen) {
            if (earlier == ref)
                failPdfFormat("Cyclic PDF reference");
        }
        seen.push_back(ref);
        // A chain of exactly kMaxPdfIndirection references still resolves; one more fails even
        // without a repeat.
        if (seen.size() > std::size_t(kMaxPdfIndirection))
            failPdfFormat("Cyclic PDF reference");
        current = &loadObject(ref);
    }
    return *current;
}

const PdfDictionary& PdfDocumentReader::resolveDictionary(const PdfValue& value)
{
    const PdfValue& resolved = resolve(value);
    if (!resolved.isDictionary())
        failPdfFormat("Expected a PDF dictionary");
    return resolved.asDictionary();
}

const PdfArray& PdfDocumentReader::resolveArray(const PdfValue& value)
{
    const PdfValue& resolved = resolve(value);
    if (!resolved.isArray())
        failPdfFormat("Expected a PDF array");
    return resolved.asArray();
}

std::vector<PdfRef> PdfDocumentReader::pageRefs()
{
    const PdfDictionary& root = resolveDictionary(m_trailer.get("Root"));
    std::unordered_map<PdfRef, bool, PdfRefHash> seen;
    std::vector<PdfRef> result;
    walkPageTree(root.get("Pages"), 0, seen, result);
    return result;
}

void PdfDocumentReader::walkPageTree(const PdfValue& node, int depth, std::unordered_map<PdfRef, bool, PdfRefHash>& seen,
                                     std::vector<PdfRef>& pages)
{
    // Pages are reported by reference, so a node written inline is refused. The emplace fails on a
    // second visit, which catches both a loop and a node listed under two parents.
    if (!node.isRef() || depth > kMaxPdfIndirection || !seen.emplace(node.asRef(), true).second)
        failPdfFormat("Invalid PDF page tree");
    const PdfDictionary& dictionary = resolveDictionary(node);
    const PdfValue* type = dictionary.find("Type");
    if (type && type->isName("Page")) {
        pages.push_back(node.asRef());
    } else if (type && type->isName("Pages")) {
        // Depth first in Kids order, so the pages come out in document order.
        for (const PdfValue& kid : resolveArray(dictionary.get("Kids")))
            walkPageTree(kid, depth + 1, seen, pages);
    } else {
        failPdfFormat("Invalid PDF page tree node");
    }
}

const PdfDictionary& PdfDocumentReader::inheritedResources(const PdfDictionary& page)
{
    // Static, so the returned reference stays valid for a page without resources anywhere up its
    // tree.
    static const PdfDictionary empty;
    const PdfDictionary* current = &page;
    for (int looked = 1;; ++looked) {
        // The nearest dictionary wins, so a page's own Resources hide those of its parents and the
        // two are not merged.
        if (const PdfValue* resources = current->findPresent("Resources"))
            return resolveDictionary(*resources);
        const PdfValue* parent = current->findPresent("Parent");
        if (!parent)
            return empty;
        // Checked only when there is another parent to visit: with a limit of 3, three
        // dictionaries are examined and a fourth is refused.
        if (looked == kMaxPdfIndirection)
            failPdfFormat("Cyclic PDF resources");
        current = &resolveDictionary(*parent);
    }
}

std::array<double, 4> parseCoordinates(const PdfArray& array)
{
    if (array.size() != 4)
        failPdfFormat("Invalid PDF coordinates");
    std::array<double, 4> result{};
    for (std::size_t i = 0; i < 4; ++i) {
        const PdfValue& member = array[i];
        // Integers and finite reals both become doubles, so [0 0 612 792] is accepted. A reference
        // among the members is not resolved and fails.
        if (member.isInteger())
            result[i] = double(member.asInteger());
        else if (member.isReal() && std::isfinite(member.asReal()))
            result[i] = member.asReal();
        else
            failPdfFormat("Invalid PDF coordinates");
    }
    return result;
}

std::array<double, 4> parseCoordinates(const PdfValue& value)
{
    // There is no reader here to follow a reference, so the caller has to resolve the value first.
    if (!value.isArray())
        failPdfFormat("Invalid PDF coordinates");
    return parseCoordinates(value.asArray());
}

} // namespace dorvalink::engine

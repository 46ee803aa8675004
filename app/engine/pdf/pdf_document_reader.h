#pragma once

// A strict reader for the one shape of PDF the stamping engine rewrites: a complete, unencrypted file with
// a single classic cross-reference table. Anything else is refused with a format error; nothing is repaired.
// The bytes are read in place as Latin-1 (one character per byte), so offsets index the text directly.

#include "engine/pdf/pdf_value.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dorvalink::engine {

class PdfLexer;

// At most this many references are followed per resolve, and the page tree and inherited attributes are
// searched at most this deep.
inline constexpr int kMaxPdfIndirection = 64;

class PdfDocumentReader {
public:
    // Reads the cross-reference table and the trailer; fails on anything but a full unencrypted rewrite.
    explicit PdfDocumentReader(QByteArray bytes);

    PdfDocumentReader(const PdfDocumentReader&) = delete;
    PdfDocumentReader& operator=(const PdfDocumentReader&) = delete;

    const QByteArray& bytes() const { return m_bytes; }
    std::string_view text() const { return m_text; }
    std::int64_t startxref() const { return m_startxref; }
    const PdfDictionary& trailer() const { return m_trailer; }
    std::size_t objectCount() const { return m_offsets.size(); }

    // Follows references to a direct value. The result lives as long as the reader, or is `value` itself
    // when that is not a reference.
    const PdfValue& resolve(const PdfValue& value);
    const PdfDictionary& resolveDictionary(const PdfValue& value);
    const PdfArray& resolveArray(const PdfValue& value);

    // Every page of the document in document order.
    std::vector<PdfRef> pageRefs();
    // The resources that apply to a page: its own or the nearest ancestor's (an empty dictionary if none).
    const PdfDictionary& inheritedResources(const PdfDictionary& page);

private:
    void readCrossReferenceTable();
    void readTrailer(PdfLexer& lexer);
    const PdfValue& loadObject(const PdfRef& ref);
    std::optional<std::int64_t> offsetOf(const PdfRef& ref) const;
    void walkPageTree(const PdfValue& node, int depth, std::unordered_map<PdfRef, bool, PdfRefHash>& seen,
                      std::vector<PdfRef>& pages);

    QByteArray m_bytes;
    std::string_view m_text;
    std::int64_t m_startxref = 0;
    PdfDictionary m_trailer;
    // Entries in use, sorted by object number and generation: a flat table stays small even for the
    // millions of entries a large file may list.
    struct XrefEntry {
        PdfRef ref;
        std::int64_t offset = 0;
    };
    std::vector<XrefEntry> m_offsets;
    std::unordered_map<PdfRef, PdfValue, PdfRefHash> m_objects;
};

// A rectangle or box array: exactly four integers or finite reals ("Invalid PDF coordinates" otherwise).
std::array<double, 4> parseCoordinates(const PdfValue& value);
std::array<double, 4> parseCoordinates(const PdfArray& array);

// The byte offset given after the file's final "startxref", when the file ends with it and "%%EOF".
std::optional<std::int64_t> findStartxref(std::string_view text);

} // namespace dorvalink::engine

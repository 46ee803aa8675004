#pragma once

// Appending changed and new objects to a PDF as an incremental update: the original bytes stay as they are
// and a new cross-reference section with a trailer pointing back at the old one follows them.

#include "engine/pdf/pdf_value.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvalink::engine {

class PdfDocumentReader;

// The objects one patch writes, in the order they were put in, and the next free object number.
class PdfChangeSet {
public:
    // Starts at the trailer's /Size, which must be an integer (a type error otherwise).
    explicit PdfChangeSet(const PdfDocumentReader& reader);

    std::int64_t nextObjectNumber() const { return m_nextObjectNumber; }
    const std::vector<std::pair<PdfRef, std::string>>& objects() const { return m_objects; }

    // Sets the complete text of an object's value (replacing an earlier text for the same reference).
    void put(const PdfRef& ref, std::string objectText);
    // A new content stream object holding `content`, which ends with a line feed.
    PdfRef newStreamObject(std::string_view content);

private:
    std::vector<std::pair<PdfRef, std::string>> m_objects;
    std::unordered_map<PdfRef, std::size_t, PdfRefHash> m_positions;
    std::int64_t m_nextObjectNumber;
};

// What follows the reader's bytes: the change set's objects, a cross-reference section of one-entry
// subsections, and a trailer copied from the reader's with /Size set to `newSize` and /Prev pointing at the
// old section.
std::string incrementalUpdateText(const PdfDocumentReader& reader, const PdfChangeSet& changes, std::int64_t newSize);

// The input followed by its incremental update.
QByteArray writeIncrementalUpdate(const QByteArray& input, const PdfDocumentReader& reader,
                                  const PdfChangeSet& changes, std::int64_t newSize);

} // namespace dorvalink::engine

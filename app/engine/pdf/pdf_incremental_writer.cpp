#include "engine/pdf/pdf_incremental_writer.h"

#include "common/errors.h"
#include "engine/pdf/pdf_document_reader.h"
#include "engine/pdf/pdf_serializer.h"

#include <algorithm>
#include <cstdio>

namespace dorvalink::engine {
namespace {

std::int64_t trailerSize(const PdfDocumentReader& reader)
{
    const PdfValue* size = reader.trailer().find("Size");
    if (!size || !size->isInteger())
        throw TypeError(QStringLiteral("PDF trailer /Size is not an integer"));
    return size->asInteger();
}

void append(QByteArray& out, std::string_view text)
{
    out.append(text.data(), qsizetype(text.size()));
}

} // namespace

PdfChangeSet::PdfChangeSet(const PdfDocumentReader& reader) : m_nextObjectNumber(trailerSize(reader)) {}

void PdfChangeSet::put(const PdfRef& ref, std::string objectText)
{
    const auto [position, added] = m_positions.emplace(ref, m_objects.size());
    if (!added) {
        m_objects[position->second].second = std::move(objectText);
        return;
    }
    m_objects.emplace_back(ref, std::move(objectText));
}

PdfRef PdfChangeSet::newStreamObject(std::string_view content)
{
    const PdfRef ref{m_nextObjectNumber++, 0};
    std::string text = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n";
    text.append(content);
    text += "endstream";
    put(ref, std::move(text));
    return ref;
}

std::string incrementalUpdateText(const PdfDocumentReader& reader, const PdfChangeSet& changes, std::int64_t newSize)
{
    std::string update = "\n";
    std::vector<std::pair<PdfRef, std::int64_t>> offsets;
    offsets.reserve(changes.objects().size());
    const auto baseOffset = std::int64_t(reader.bytes().size());
    for (const auto& [ref, text] : changes.objects()) {
        offsets.emplace_back(ref, baseOffset + std::int64_t(update.size()));
        update += std::to_string(ref.number) + ' ' + std::to_string(ref.generation) + " obj\n";
        update += text;
        update += "\nendobj\n";
    }

    const std::int64_t xrefOffset = baseOffset + std::int64_t(update.size());
    update += "xref\n";
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](const auto& a, const auto& b) { return a.first.number < b.first.number; });
    for (const auto& [ref, offset] : offsets) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%lld 1\n%010lld %05lld n \n", static_cast<long long>(ref.number),
                      static_cast<long long>(offset), static_cast<long long>(ref.generation));
        update += entry;
    }

    PdfDictionary trailer = reader.trailer();
    trailer.set("Size", PdfValue(newSize));
    trailer.set("Prev", PdfValue(reader.startxref()));
    update += "trailer\n";
    appendSerializedPdfValue(update, trailer);
    update += "\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    return update;
}

QByteArray writeIncrementalUpdate(const QByteArray& input, const PdfDocumentReader& reader,
                                  const PdfChangeSet& changes, std::int64_t newSize)
{
    const std::string update = incrementalUpdateText(reader, changes, newSize);
    QByteArray output;
    output.reserve(input.size() + qsizetype(update.size()));
    output.append(input);
    append(output, update);
    return output;
}

} // namespace dorvalink::engine

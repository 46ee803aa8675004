#pragma once

// Lays out a PDF with one classic cross-reference table from the bodies of objects 1..N, exactly as the
// engine's uncompressed saves look. Used by fixtures and benchmarks; plain C++ so either can include it.

#include <QByteArray>

#include <cstdio>
#include <string>
#include <vector>

namespace dorvalink::test {

// `trailer` replaces the default "<< /Size N+1 /Root 1 0 R >>" when given.
inline QByteArray classicPdf(const std::vector<std::string>& objects, const std::string& trailer = {})
{
    std::size_t bodyBytes = 0;
    for (const auto& object : objects)
        bodyBytes += object.size() + 32;
    std::string out = "%PDF-1.7\n";
    out.reserve(bodyBytes + 20 * objects.size() + 256);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n";
    out += trailer.empty() ? "<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>" : trailer;
    out += "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace dorvalink::test

#pragma once

// Writing PDF values back as text. Every character written is below 256 (Latin-1 names and strings from
// the reader, or ASCII), and numbers never use an exponent.

#include "engine/pdf/pdf_value.h"

#include <string>

namespace dorvalink::engine {

std::string serializePdfValue(const PdfValue& value);
void appendSerializedPdfValue(std::string& out, const PdfValue& value);

// An integer in decimal; a real in its shortest round-trip form, with ".0" on integral values and the
// exponent expanded into plain digits.
std::string formatPdfNumber(std::int64_t value);
std::string formatPdfNumber(double value);

} // namespace dorvalink::engine

#include "engine/pdf/pdf_serializer.h"

#include "engine/pdf/pdf_format_failure.h"
#include "engine/pdf/pdf_lexer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace dorvalink::engine {
namespace {

bool isRegularNameByte(unsigned char c)
{
    return c >= 33 && c <= 126 && c != '#' && !isPdfDelimiter(c);
}

void appendName(std::string& out, const std::string& name)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('/');
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (isRegularNameByte(c)) {
            out.push_back(ch);
        } else {
            out.push_back('#');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

} // namespace

std::string formatPdfNumber(std::int64_t value)
{
    return std::to_string(value);
}

std::string formatPdfNumber(double value)
{
    if (!std::isfinite(value))
        failPdfFormat("Unsupported PDF value");
    // The shortest digits that read back as the same double, in scientific form: d.ddd e±x.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, std::size_t(result.ptr - buffer));
    const std::size_t exponentAt = scientific.find('e');
    const int exponent = std::atoi(std::string(scientific.substr(exponentAt + 1)).c_str());
    std::string digits;
    bool negative = false;
    for (char c : scientific.substr(0, exponentAt)) {
        if (c == '-')
            negative = true;
        else if (c != '.')
            digits.push_back(c);
    }

    std::string out = negative ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(std::size_t(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const std::size_t integerDigits = std::size_t(exponent) + 1;
    if (digits.size() > integerDigits) {
        out += digits.substr(0, integerDigits);
        out += '.';
        out += digits.substr(integerDigits);
        return out;
    }
    out += digits;
    out.append(integerDigits - digits.size(), '0');
    // Integral reals keep a ".0" that marks them as reals, except where a shorter form would have needed
    // an exponent (from 10^21 up).
    if (std::fabs(value) < 1e21)
        out += ".0";
    return out;
}

void appendSerializedPdfValue(std::string& out, const PdfValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                out += formatPdfNumber(v);
            } else if constexpr (std::is_same_v<T, PdfName>) {
                appendName(out, v.text);
            } else if constexpr (std::is_same_v<T, PdfRawString>) {
                out += v.text;
            } else if constexpr (std::is_same_v<T, PdfArray>) {
                out.push_back('[');
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0)
                        out.push_back(' ');
                    appendSerializedPdfValue(out, v[i]);
                }
                out.push_back(']');
            } else if constexpr (std::is_same_v<T, PdfDictionary>) {
                out += "<< ";
                bool first = true;
                for (const auto& [key, member] : v.entries()) {
                    if (!first)
                        out.push_back(' ');
                    first = false;
                    appendName(out, key);
                    out.push_back(' ');
                    appendSerializedPdfValue(out, member);
                }
                out += " >>";
            } else {
                static_assert(std::is_same_v<T, PdfRef>, "every kind of PdfValue has a written form");
                out += std::to_string(v.number);
                out.push_back(' ');
                out += std::to_string(v.generation);
                out += " R";
            }
        },
        value.storage());
}

std::string serializePdfValue(const PdfValue& value)
{
    std::string out;
    appendSerializedPdfValue(out, value);
    return out;
}

} // namespace dorvalink::engine

#pragma once

// Tokens and values of PDF syntax, read straight from the file's bytes. Positions are byte offsets, so the
// offsets of the cross-reference table index the text directly.

#include "engine/pdf/pdf_value.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace dorvalink::engine {

// Containers nest at most this deep below the top value.
inline constexpr int kMaxPdfValueDepth = 64;

class PdfLexer {
public:
    explicit PdfLexer(std::string_view text, std::size_t position = 0);

    std::size_t position() const { return m_position; }
    void setPosition(std::size_t position) { m_position = position; }

    // The next token; at the end of the text a format error "Truncated PDF".
    std::string_view nextToken();
    std::string_view peekToken();
    // Consumes the next token, which must be `expected` ("Expected PDF " + expected otherwise).
    void expectToken(std::string_view expected);
    // The next token as a decimal integer; anything else is a format error.
    std::int64_t nextInteger();
    PdfValue parseValue(int depth);

private:
    void skipWhitespaceAndComments();
    bool atEnd() const { return m_position >= m_text.size(); }
    PdfName readName();
    PdfRawString readLiteralString(std::size_t open);
    PdfRawString readHexString(std::size_t open);
    PdfArray readArray(int depth);
    PdfDictionary readDictionary(int depth);
    PdfValue readNumberOrReference(std::string_view token);
    // The generation and "R" that may follow an object number; none when they do not.
    std::optional<std::int64_t> readReferenceTail();

    std::string_view m_text;
    std::size_t m_position;
};

bool isPdfWhitespace(unsigned char c);
bool isPdfDelimiter(unsigned char c);
// An optionally signed decimal integer that fits 64 bits.
std::optional<std::int64_t> parsePdfInteger(std::string_view token);
// A finite decimal real ("1.5", ".5", "-3.", "2e3").
std::optional<double> parsePdfReal(std::string_view token);

} // namespace dorvalink::engine

#include "engine/pdf/pdf_lexer.h"

#include "engine/pdf/pdf_format_failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace dorvalink::engine {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits, optionally followed by a point and more digits, or a point and at least one digit; then an
// optional exponent. Returns whether the whole token has that shape.
bool hasDecimalRealShape(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return i == s.size();
}

// Whether a decimal real that does not fit a double is too large (rather than too small) for one.
bool isDecimalOverflow(std::string_view s)
{
    std::size_t i = (s.front() == '-') ? 1 : 0;
    std::int64_t integerDigits = 0;
    std::int64_t firstNonZero = -1;
    std::int64_t digitIndex = 0;
    bool inFraction = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            inFraction = true;
            continue;
        }
        if (!inFraction)
            ++integerDigits;
        if (s[i] != '0' && firstNonZero < 0)
            firstNonZero = digitIndex;
        ++digitIndex;
    }
    std::int64_t exponent = 0;
    if (i < s.size()) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        for (; i < s.size(); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    return firstNonZero >= 0 && integerDigits - firstNonZero + exponent > 0;
}

} // namespace

bool isPdfWhitespace(unsigned char c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

bool isPdfDelimiter(unsigned char c)
{
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
        return true;
    default:
        return false;
    }
}

std::optional<std::int64_t> parsePdfInteger(std::string_view token)
{
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    const bool negative = !token.empty() && token.front() == '-';
    const std::string_view digits = negative ? token.substr(1) : token;
    if (digits.empty())
        return std::nullopt;
    for (char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

std::optional<double> parsePdfReal(std::string_view token)
{
    if (!hasDecimalRealShape(token))
        return std::nullopt;
    if (token.front() == '+')
        token.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error == std::errc::result_out_of_range)
        return isDecimalOverflow(token) ? std::nullopt : std::optional<double>(token.front() == '-' ? -0.0 : 0.0);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

PdfLexer::PdfLexer(std::string_view text, std::size_t position) : m_text(text), m_position(position) {}

void PdfLexer::skipWhitespaceAndComments()
{
    while (!atEnd()) {
        const auto c = static_cast<unsigned char>(m_text[m_position]);
        if (isPdfWhitespace(c)) {
            ++m_position;
        } else if (c == '%') {
            while (!atEnd() && m_text[m_position] != '\n' && m_text[m_position] != '\r')
                ++m_position;
        } else {
            return;
        }
    }
}

std::string_view PdfLexer::nextToken()
{
    skipWhitespaceAndComments();
    if (atEnd())
        failPdfFormat("Truncated PDF");
    const std::size_t start = m_position;
    const auto c = static_cast<unsigned char>(m_text[start]);
    if ((c == '<' || c == '>') && start + 1 < m_text.size() && m_text[start + 1] == char(c)) {
        m_position += 2;
        return m_text.substr(start, 2);
    }
    if (isPdfDelimiter(c) || c <= 32) {
        ++m_position;
        return m_text.substr(start, 1);
    }
    while (!atEnd()) {
        const auto next = static_cast<unsigned char>(m_text[m_position]);
        if (next <= 32 || isPdfDelimiter(next))
            break;
        ++m_position;
    }
    return m_text.substr(start, m_position - start);
}

std::string_view PdfLexer::peekToken()
{
    const std::size_t saved = m_position;
    const std::string_view token = nextToken();
    m_position = saved;
    return token;
}

void PdfLexer::expectToken(std::string_view expected)
{
    if (nextToken() != expected)
        throw FormatError(QStringLiteral("Expected PDF ") + QString::fromLatin1(expected.data(), qsizetype(expected.size())));
}

std::int64_t PdfLexer::nextInteger()
{
    const auto value = parsePdfInteger(nextToken());
    if (!value)
        failPdfFormat("Invalid PDF integer");
    return *value;
}

PdfValue PdfLexer::parseValue(int depth)
{
    if (depth > kMaxPdfValueDepth)
        failPdfFormat("PDF values nested too deeply");
    skipWhitespaceAndComments();
    const std::size_t tokenStart = m_position;
    const std::string_view token = nextToken();
    if (token == "<<")
        return readDictionary(depth);
    if (token == "[")
        return readArray(depth);
    if (token == "/")
        return readName();
    if (token == "(")
        return readLiteralString(tokenStart);
    if (token == "<")
        return readHexString(tokenStart);
    if (token == "null")
        return PdfValue();
    if (token == "true")
        return PdfValue(true);
    if (token == "false")
        return PdfValue(false);
    return readNumberOrReference(token);
}

PdfDictionary PdfLexer::readDictionary(int depth)
{
    PdfDictionary dictionary;
    while (peekToken() != ">>") {
        PdfValue key = parseValue(depth + 1);
        if (!key.isName() || dictionary.contains(key.asName().text))
            failPdfFormat("Invalid PDF dictionary key");
        PdfValue value = parseValue(depth + 1);
        dictionary.set(key.asName().text, std::move(value));
    }
    nextToken();
    return dictionary;
}

PdfArray PdfLexer::readArray(int depth)
{
    PdfArray array;
    while (peekToken() != "]")
        array.push_back(parseValue(depth + 1));
    nextToken();
    return array;
}

PdfName PdfLexer::readName()
{
    const std::size_t start = m_position;
    while (!atEnd()) {
        const auto c = static_cast<unsigned char>(m_text[m_position]);
        if (c <= 32 || isPdfDelimiter(c))
            break;
        ++m_position;
    }
    const std::string_view raw = m_text.substr(start, m_position - start);
    PdfName name;
    name.text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 2 < raw.size()) {
            const int high = hexDigitValue(raw[i + 1]);
            const int low = hexDigitValue(raw[i + 2]);
            if (high >= 0 && low >= 0) {
                name.text.push_back(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        name.text.push_back(raw[i]);
    }
    return name;
}

PdfRawString PdfLexer::readLiteralString(std::size_t open)
{
    std::size_t i = open + 1;
    int depth = 1;
    while (i < m_text.size()) {
        const char c = m_text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        ++i;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                break;
        }
    }
    if (depth != 0 || i > m_text.size())
        failPdfFormat("Truncated PDF string");
    m_position = i;
    return PdfRawString{std::string(m_text.substr(open, i - open))};
}

PdfRawString PdfLexer::readHexString(std::size_t open)
{
    const std::size_t close = m_text.find('>', open + 1);
    if (close == std::string_view::npos)
        failPdfFormat("Truncated PDF hex string");
    m_position = close + 1;
    return PdfRawString{std::string(m_text.substr(open, close + 1 - open))};
}

PdfValue PdfLexer::readNumberOrReference(std::string_view token)
{
    if (const auto integer = parsePdfInteger(token)) {
        if (*integer >= 0) {
            if (const auto generation = readReferenceTail())
                return PdfRef{*integer, *generation};
        }
        return *integer;
    }
    if (const auto real = parsePdfReal(token))
        return *real;
    failPdfFormat("Unsupported PDF token");
}

std::optional<std::int64_t> PdfLexer::readReferenceTail()
{
    const std::size_t afterNumber = m_position;
    skipWhitespaceAndComments();
    // A number that ends the text is simply a number.
    if (atEnd()) {
        m_position = afterNumber;
        return std::nullopt;
    }
    const auto generation = parsePdfInteger(nextToken());
    if (generation && *generation >= 0) {
        skipWhitespaceAndComments();
        if (!atEnd() && nextToken() == "R")
            return generation;
    }
    m_position = afterNumber;
    return std::nullopt;
}

} // namespace dorvalink::engine

/*
 * Turns UTF-8 text into Json values and back, and moves strings between QString and the UTF-8
 * std::string that Json holds. Parsing runs in two passes: a byte scan that limits nesting, then
 * the real parser. Either one fails with JsonSyntaxError, so callers handle a single type.
 */
#include "common/json.h"

#include "common/errors.h"

namespace dorvalink {

namespace {

// Refuses input nested deeper than the cap before anything is built. A plain scan: the parser's own
// depth callback would make reading long lists of objects quadratic.
void checkNestingDepth(const QByteArray& utf8)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        // Brackets inside a string are text and must not count. A backslash shields just the next
        // byte, so \" keeps the string open while \\" closes it.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With the cap of 256, 256 nested arrays pass and the 257th opening bracket throws.
            if (++depth > kMaxJsonDepth)
                throw JsonSyntaxError(QStringLiteral("JSON nesting is too deep"));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

Json parseJson(const QByteArray& utf8)
{
    checkNestingDepth(utf8);
    try {
        return Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const Json::exception& error) {
        throw JsonSyntaxError(QString::fromUtf8(error.what()));
    }
}

Json parseJson(const QString& text) { return parseJson(text.toUtf8()); }

QByteArray dumpJsonUtf8(const Json& value)
{
    // An indent of -1 gives the compact form. The replace handler writes U+FFFD for invalid UTF-8,
    // where the default handler would throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString dumpJson(const Json& value) { return QString::fromUtf8(dumpJsonUtf8(value)); }

Json jsonString(const QString& text) { return Json(text.toStdString()); }

QString jsonToQString(const Json& stringValue)
{
    // Throws the library's type_error, not JsonSyntaxError, when the value is not a string.
    const auto& text = stringValue.get_ref<const Json::string_t&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const Json* jsonMember(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    // Points into `object`, so it is valid only while that object lives unchanged.
    return found == object.end() ? nullptr : &*found;
}

bool isAbsentOrNull(const Json* member) { return member == nullptr || member->is_null(); }

} // namespace dorvalink

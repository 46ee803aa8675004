#include "common/json.h"

#include "common/errors.h"

namespace dorvalink {

Json parseJson(const QByteArray& utf8)
{
    const auto limitDepth = [](int depth, Json::parse_event_t event, Json&) {
        if (depth > kMaxJsonDepth
            && (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start))
            throw FormatError(QStringLiteral("JSON nesting is too deep"));
        return true;
    };
    try {
        return Json::parse(utf8.cbegin(), utf8.cend(), limitDepth);
    } catch (const Json::exception& error) {
        throw FormatError(QString::fromUtf8(error.what()));
    }
}

Json parseJson(const QString& text) { return parseJson(text.toUtf8()); }

QByteArray dumpJsonUtf8(const Json& value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString dumpJson(const Json& value) { return QString::fromUtf8(dumpJsonUtf8(value)); }

Json jsonString(const QString& text) { return Json(text.toStdString()); }

QString jsonToQString(const Json& stringValue)
{
    const auto& text = stringValue.get_ref<const Json::string_t&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const Json* jsonMember(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool isAbsentOrNull(const Json* member) { return member == nullptr || member->is_null(); }

} // namespace dorvalink

/*
 * Turns a non-2xx answer of the Auth API into an exception. authErrorForAnswer picks the type by
 * status and asks authErrorCode for the code, which tries the body shapes in a fixed order. A body
 * that is not a JSON object or names no code gives none instead of a second failure.
 */
#include "account/auth_api_error.h"

#include "common/errors.h"
#include "common/json.h"

#include <QDate>

namespace dorvalink::account {

namespace {

const QDate kErrorCodeApiVersion(2024, 1, 1);

bool answersWithErrorCodes(const platform::HttpResponse& answer)
{
    const QDate version = QDate::fromString(QString::fromLatin1(answer.header("X-Supabase-Api-Version")), Qt::ISODate);
    // A header that does not parse as a date counts as an older answer, so its "code" member is
    // not consulted.
    return version.isValid() && version >= kErrorCodeApiVersion;
}

std::optional<QString> textMember(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (member && member->is_string() && !member->get_ref<const std::string&>().empty())
        return jsonToQString(*member);
    return std::nullopt;
}

bool hasWeakPasswordReasons(const Json& body)
{
    const Json* weak = jsonMember(body, "weak_password");
    const Json* reasons = weak ? jsonMember(*weak, "reasons") : nullptr;
    if (!reasons || !reasons->is_array() || reasons->empty())
        return false;
    // One entry that is not text disqualifies the whole list: ["length"] counts as weak-password
    // reasons, ["length", 3] and an empty list do not.
    for (const Json& reason : *reasons) {
        if (!reason.is_string())
            return false;
    }
    return true;
}

std::string describe(int status, const std::optional<QString>& code)
{
    return "the auth server refused the request (status " + std::to_string(status) +
           (code ? ", " + code->toStdString() : std::string()) + ")";
}

} // namespace

// The base class is initialised first, so describe reads the code before it is moved into the
// member.
AuthApiError::AuthApiError(int status, std::optional<QString> code)
    : std::runtime_error(describe(status, code)), m_status(status), m_code(std::move(code))
{
}

std::optional<QString> authErrorCode(const platform::HttpResponse& answer)
{
    Json body;
    try {
        body = parseJson(answer.body);
    } catch (const FormatError&) {
        return std::nullopt;
    }
    if (!body.is_object())
        return std::nullopt;
    // A newer answer without a usable "code" is not given up; it goes on to the older shapes
    // below.
    if (answersWithErrorCodes(answer)) {
        if (auto code = textMember(body, "code"))
            return code;
    }
    if (auto code = textMember(body, "error_code"))
        return code;
    if (hasWeakPasswordReasons(body))
        return QStringLiteral("weak_password");
    return std::nullopt;
}

std::exception_ptr authErrorForAnswer(const platform::HttpResponse& answer)
{
    if (answer.status == 502 || answer.status == 503 || answer.status == 504) {
        return std::make_exception_ptr(
            AuthUnavailableError("the auth server's gateway failed (status " + std::to_string(answer.status) + ")"));
    }
    return std::make_exception_ptr(AuthApiError(answer.status, authErrorCode(answer)));
}

} // namespace dorvalink::account

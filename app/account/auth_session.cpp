/*
 * Converts users and sessions from JSON and back. The backend's answers and the text kept in the
 * store go through the same strict reader, readSessionAnswer; storedSessionText writes the field
 * names that reader expects, so readStoredSession adds only the checks of the version and the
 * expiry. Malformed fields raise a FormatError with one fixed text, so no token value gets into
 * the message.
 */
#include "account/auth_session.h"

#include "common/errors.h"
#include "data/json_fields.h"

namespace dorvalink::account {

namespace {

const char* const kMalformed = "malformed session";

QString textMember(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (!member || !member->is_string() || member->get_ref<const std::string&>().empty())
        throw FormatError(QString::fromLatin1(kMalformed));
    return jsonToQString(*member);
}

std::optional<qint64> integerMember(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    if (isAbsentOrNull(member))
        return std::nullopt;
    const std::optional<double> number = data::jsonNumber(*member);
    if (!number || *number < 0 || *number > 1e15)
        throw FormatError(QString::fromLatin1(kMalformed));
    return static_cast<qint64>(*number);
}

Json userJson(const AuthUser& user)
{
    Json object = Json::object();
    object["id"] = jsonString(user.id);
    object["email"] = jsonString(user.email);
    return object;
}

} // namespace

AuthUser readAuthUser(const Json& user)
{
    if (!user.is_object())
        throw FormatError(QString::fromLatin1(kMalformed));
    AuthUser result;
    result.id = textMember(user, "id");
    // Only the id is required: a missing, null or non-text email leaves the "" of the default.
    const Json* email = jsonMember(user, "email");
    if (email && email->is_string())
        result.email = jsonToQString(*email);
    return result;
}

std::optional<AuthSession> readSessionAnswer(const Json& answer, qint64 now)
{
    if (!answer.is_object())
        throw FormatError(QString::fromLatin1(kMalformed));
    // Looked at before the other members, so that an answer without tokens gives none instead of
    // failing on a missing refresh token. An empty text is not absent and fails in textMember
    // below.
    const Json* access = jsonMember(answer, "access_token");
    if (isAbsentOrNull(access))
        return std::nullopt;
    AuthSession session;
    session.accessToken = textMember(answer, "access_token");
    session.refreshToken = textMember(answer, "refresh_token");
    const Json* tokenType = jsonMember(answer, "token_type");
    session.tokenType = tokenType && tokenType->is_string() ? jsonToQString(*tokenType) : QStringLiteral("bearer");
    const std::optional<qint64> expiresIn = integerMember(answer, "expires_in");
    // integerMember lets 0 through, but a session needs a positive lifetime.
    if (!expiresIn || *expiresIn <= 0)
        throw FormatError(QString::fromLatin1(kMalformed));
    session.expiresIn = *expiresIn;
    // With `now` 1000 and a lifetime of 3600, a missing or null expires_at becomes 4600; a given
    // one is taken as it stands, even if it has passed.
    session.expiresAt = integerMember(answer, "expires_at").value_or(now + *expiresIn);
    const Json* user = jsonMember(answer, "user");
    if (!user)
        throw FormatError(QString::fromLatin1(kMalformed));
    session.user = readAuthUser(*user);
    return session;
}

QString storedSessionText(const AuthSession& session)
{
    Json object = Json::object();
    object["version"] = 1;
    object["access_token"] = jsonString(session.accessToken);
    object["refresh_token"] = jsonString(session.refreshToken);
    object["token_type"] = jsonString(session.tokenType);
    object["expires_at"] = session.expiresAt;
    object["expires_in"] = session.expiresIn;
    object["user"] = userJson(session.user);
    return dumpJson(object);
}

AuthSession readStoredSession(const QString& text)
{
    const Json stored = parseJson(text);
    const Json* version = jsonMember(stored, "version");
    // A version that is no number gives an empty optional, which is unequal to 1.0 and so is
    // refused too.
    if (!version || data::jsonNumber(*version) != 1.0)
        throw FormatError(QString::fromLatin1(kMalformed));
    const qint64 now = 0; // a stored session always carries its expiry
    std::optional<AuthSession> session = readSessionAnswer(stored, now);
    // Without its own expires_at, a stored lifetime of 3600 would have become the expiry 3600, a
    // moment in 1970, because `now` is 0. The second look at the member refuses such text.
    if (!session || !integerMember(stored, "expires_at"))
        throw FormatError(QString::fromLatin1(kMalformed));
    return *session;
}

} // namespace dorvalink::account

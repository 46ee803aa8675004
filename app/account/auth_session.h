#pragma once

// What the Auth API hands out: the user and the session (tokens with their expiry), read from its JSON
// answers and kept in the secure store in a small JSON form of our own.

#include "common/json.h"

#include <QString>

#include <optional>

namespace dorvalink::account {

struct AuthUser {
    QString id;
    QString email; // "" when the user has none
};

struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresAt = 0; // seconds since the epoch
    qint64 expiresIn = 0; // the lifetime it was issued with, in seconds
    AuthUser user;
};

// A user object of the API ({"id": …, "email": …}); a FormatError without a text id.
AuthUser readAuthUser(const Json& user);
// A session answer when it carries one (access token, refresh token, lifetime and user), else none;
// `now` fills in the expiry when the answer gives only the lifetime. A FormatError when the answer has
// tokens but they are malformed.
std::optional<AuthSession> readSessionAnswer(const Json& answer, qint64 now);

// The stored form and its reader; the reader raises a FormatError for anything but that form.
QString storedSessionText(const AuthSession& session);
AuthSession readStoredSession(const QString& text);

} // namespace dorvalink::account

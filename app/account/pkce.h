#pragma once

// Proof Key for Code Exchange with the S256 method: a random verifier the app keeps, and its challenge
// (the SHA-256 of the verifier, base64url without padding) that travels with the mail request. Only the
// installation holding the verifier can turn the mailed code into a session.

#include <QByteArray>

namespace dorvalink::account {

struct PkcePair {
    QByteArray verifier;  // 86 characters of base64url from 64 random bytes
    QByteArray challenge; // 43 characters
};

PkcePair makePkcePair();
QByteArray pkceChallengeFor(const QByteArray& verifier);

inline constexpr const char* kPkceMethod = "s256";

} // namespace dorvalink::account

/*
 * Draws 64 random bytes from the system generator, encodes them as the verifier and derives the
 * challenge from it.
 */
#include "account/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace dorvalink::account {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

QByteArray pkceChallengeFor(const QByteArray& verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

PkcePair makePkcePair()
{
    std::array<quint32, 16> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray random(reinterpret_cast<const char*>(words.data()), sizeof(words));
    PkcePair pair;
    pair.verifier = random.toBase64(kBase64Url);
    // The hash covers the encoded verifier text, not the raw bytes, because the receiver only ever
    // sees that text.
    pair.challenge = pkceChallengeFor(pair.verifier);
    return pair;
}

} // namespace dorvalink::account

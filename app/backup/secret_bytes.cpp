/*
 * Keeps secret bytes in a heap buffer that is zeroed on destruction and before a move assignment
 * replaces it.
 */
#include "backup/secret_bytes.h"

#include <QStringEncoder>

#include <sodium.h>

#include <utility>

namespace dorvalink::backup {

SecretBytes::SecretBytes(std::size_t size)
    : m_bytes(std::make_unique<unsigned char[]>(size)), m_size(size), m_capacity(size)
{
}

SecretBytes::~SecretBytes() { wipe(); }

// The source is left with a null buffer and both sizes 0, so its own wipe does nothing.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        // The old bytes must be zeroed before the next line frees them.
        wipe();
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void SecretBytes::wipe()
{
    // Unlike a plain memset, sodium_memzero is not optimised away before a free.
    if (m_bytes)
        sodium_memzero(m_bytes.get(), m_capacity);
}

SecretBytes SecretBytes::fromUtf8(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    SecretBytes bytes(std::size_t(encoder.requiredSpace(text.size())));
    char* start = reinterpret_cast<char*>(bytes.data());
    char* end = encoder.appendToBuffer(start, text);
    // requiredSpace is an upper bound, so the size shrinks to the bytes written while m_capacity
    // still covers the whole buffer.
    bytes.m_size = std::size_t(end - start);
    return bytes;
}

} // namespace dorvalink::backup

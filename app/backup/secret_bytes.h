#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <memory>

namespace dorvalink::backup {

// A buffer for a password's bytes or a key: one owner, never copied, wiped when it goes.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // The UTF-8 bytes of `text`, encoded straight into the wiped buffer.
    static SecretBytes fromUtf8(const QString& text);

    unsigned char* data() { return m_bytes.get(); }
    const unsigned char* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    QByteArrayView view() const { return QByteArrayView(m_bytes.get(), qsizetype(m_size)); }

private:
    void wipe();

    std::unique_ptr<unsigned char[]> m_bytes;
    std::size_t m_size = 0;     // bytes in use
    std::size_t m_capacity = 0; // bytes wiped
};

} // namespace dorvalink::backup

#pragma once

// Encryption of saved documents and the permission bits of opened ones.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folioforge {

// Engine codes: 1 RC4 40-bit, 2 RC4 128-bit, 3 AES-128, 4 AES-256.
enum class EncryptionAlgorithm : std::int32_t { rc4_40 = 1, rc4_128 = 2, aes128 = 3, aes256 = 4 };

struct SourceEncryption {
    EncryptionAlgorithm algorithm;
    // Bit 0 print, 1 high-quality print, 2 modify, 3 copy, 4 annotate, 5 fill forms, 6 accessibility,
    // 7 assemble.
    std::int32_t permissionBits;
};

std::optional<SourceEncryption> sourceEncryptionOf(QPDF& pdf);
// The permission bits for a standard security handler's revision and P value. Revision 2 has no bits of
// its own for the last four permissions; they follow the permission that covered them there.
std::int32_t permissionBitsFromP(int revision, std::int32_t p);

struct SaveEncryption {
    EncryptionAlgorithm algorithm;
    std::string userPassword;
    std::string ownerPassword;
    std::int32_t permissionMask; // the P value to grant
};

void applyEncryption(QPDFWriter& writer, const SaveEncryption& encryption);

// An encrypted document's protection on its own: a small PDF without pages whose trailer holds the
// document's /Encrypt dictionary and /ID. It opens with the document's passwords, and a writer given it
// through copyEncryptionParameters protects its output exactly as the document was protected.
std::vector<std::uint8_t> protectionTemplateOf(QPDF& pdf);

} // namespace folioforge

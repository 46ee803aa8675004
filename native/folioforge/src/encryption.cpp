/*
 * Translates encryption settings between PDF's /P permission word, a compact eight-bit mask and
 * qpdf's writer parameters. sourceEncryptionOf() reports an opened document's rights as the
 * compact mask, while applyEncryption() reads its permissionMask by /P bit positions, so the two
 * values are not interchangeable. protectionTemplateOf() wraps a document's encryption data in a
 * tiny PDF without pages.
 */
#include "encryption.h"

#include <stdexcept>

namespace folioforge {
namespace {

// Bits are numbered from 1, as the PDF standard does for /P, so bit 3 has the value 4.
bool has(std::int32_t p, int bitFromOne) { return (static_cast<std::uint32_t>(p) >> (bitFromOne - 1)) & 1u; }

} // namespace

std::int32_t permissionBitsFromP(int revision, std::int32_t p)
{
    const bool print = has(p, 3);
    const bool modify = has(p, 4);
    const bool copy = has(p, 5);
    const bool annotate = has(p, 6);
    // Before revision 3 the finer rights have no bits of their own and follow the broader ones.
    // With p = 4, revision 2 grants both kinds of printing and gives 3, while revision 3 finds bit
    // 12 clear and gives 1.
    const bool fillForms = revision >= 3 ? has(p, 9) : annotate;
    const bool accessibility = revision >= 3 ? has(p, 10) : copy;
    const bool assemble = revision >= 3 ? has(p, 11) : modify;
    const bool highQualityPrint = revision >= 3 ? print && has(p, 12) : print;
    // The position in this array is the bit number in the result, so reordering it changes what
    // callers receive.
    const bool bits[] = {print, highQualityPrint, modify, copy, annotate, fillForms, accessibility, assemble};
    std::int32_t result = 0;
    for (int i = 0; i < 8; ++i)
        result |= bits[i] ? (1 << i) : 0;
    return result;
}

std::optional<SourceEncryption> sourceEncryptionOf(QPDF& pdf)
{
    int r = 0, p = 0, v = 0;
    QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, file = QPDF::e_none;
    if (!pdf.isEncrypted(r, p, v, stream, string, file))
        return std::nullopt;
    EncryptionAlgorithm algorithm;
    // AES is tested before the revision, since an AES-128 file has revision 4 and would otherwise
    // count as rc4_128. The string and file methods do not affect the choice.
    if (v >= 5 || stream == QPDF::e_aesv3)
        algorithm = EncryptionAlgorithm::aes256;
    else if (stream == QPDF::e_aes)
        algorithm = EncryptionAlgorithm::aes128;
    else if (r <= 2)
        algorithm = EncryptionAlgorithm::rc4_40;
    else
        algorithm = EncryptionAlgorithm::rc4_128;
    return SourceEncryption{algorithm, permissionBitsFromP(r, p)};
}

void applyEncryption(QPDFWriter& writer, const SaveEncryption& e)
{
    const std::int32_t p = e.permissionMask;
    const bool print = has(p, 3);
    const bool modify = has(p, 4);
    const bool copy = has(p, 5);
    const bool annotate = has(p, 6);
    const bool fillForms = has(p, 9);
    const bool accessibility = has(p, 10);
    const bool assemble = has(p, 11);
    const bool highQualityPrint = has(p, 12);
    const qpdf_r3_print_e printing = !print ? qpdf_r3p_none : highQualityPrint ? qpdf_r3p_full : qpdf_r3p_low;
    const char* user = e.userPassword.c_str();
    const char* owner = e.ownerPassword.c_str();
    writer.setPreserveEncryption(false);
    switch (e.algorithm) {
    case EncryptionAlgorithm::rc4_40:
        writer.setR2EncryptionParametersInsecure(user, owner, print, modify, copy, annotate);
        return;
    case EncryptionAlgorithm::rc4_128:
        writer.setR3EncryptionParametersInsecure(user, owner, accessibility, copy, assemble, annotate, fillForms,
                                                 modify, printing);
        return;
    case EncryptionAlgorithm::aes128:
        // The last two flags encrypt the metadata and choose AES; with the second one false, this
        // revision would use RC4.
        writer.setR4EncryptionParametersInsecure(user, owner, accessibility, copy, assemble, annotate, fillForms,
                                                 modify, printing, true, true);
        return;
    case EncryptionAlgorithm::aes256:
        writer.setR6EncryptionParameters(user, owner, accessibility, copy, assemble, annotate, fillForms, modify,
                                         printing, true);
        return;
    }
    throw std::invalid_argument("unsupported encryption algorithm");
}

std::vector<std::uint8_t> protectionTemplateOf(QPDF& pdf)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle id = trailer.getKey("/ID");
    // An encrypted file without an /ID was encrypted with an empty first identifier.
    const std::string idText = id.isArray() ? id.unparseResolved() : std::string("[<> <>]");
    std::string file = "%PDF-1.7\n";
    const std::size_t catalogAt = file.size();
    file += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const std::size_t pagesAt = file.size();
    file += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const std::size_t xrefAt = file.size();
    // A cross-reference entry is exactly 20 bytes, so the offset is padded to ten digits: the
    // catalog's 9 becomes 0000000009.
    auto entry = [](std::size_t offset) {
        std::string number = std::to_string(offset);
        return std::string(10 - number.size(), '0') + number + " 00000 n \n";
    };
    file += "xref\n0 3\n0000000000 65535 f \n" + entry(catalogAt) + entry(pagesAt);
    // unparseResolved() writes the dictionary itself, since a reference to an object of the source
    // would not resolve in this file.
    file += "trailer\n<< /Size 3 /Root 1 0 R /Encrypt " + trailer.getKey("/Encrypt").unparseResolved() + " /ID " + idText +
            " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

} // namespace folioforge

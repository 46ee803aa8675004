#pragma once

// The typed face of the engine: documents (page count, sizes, rotations, encryption) and editors (page
// count and boxes, page selection, one image stamp, saving), each opened and disposed exactly once.

#include "engine/engine_data.h"
#include "engine/pdf_box.h"
#include "engine/engine_operation.h"
#include "engine/pdf_engine_client.h"
#include "engine/stamp/stamp_image.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dorvalink::engine {

enum class PdfEncryptionAlgorithm { rc4_40 = 1, rc4_128 = 2, aes128 = 3, aes256 = 4 };
QString pdfEncryptionAlgorithmText(PdfEncryptionAlgorithm algorithm);

// Eight permissions in the order of the engine's "permissionBits" (bit 0 first).
struct PdfPermissions {
    bool print = true;
    bool highQualityPrint = true;
    bool modify = true;
    bool copy = true;
    bool annotate = true;
    bool fillForms = true;
    bool extractForAccessibility = true;
    bool assemble = true;

    static PdfPermissions all() { return {}; }
    bool operator==(const PdfPermissions&) const = default;
};

// The PDF permission value P granting these permissions, as a signed 32-bit number.
std::int32_t permissionMask(const PdfPermissions& permissions);
PdfPermissions permissionsFromBits(std::int64_t bits);

// A page of an opened document: its media box (origin and size) and its rotation.
struct EnginePageInfo {
    double width = 0;
    double height = 0;
    int rotation = 0;
    double x = 0;
    double y = 0;
};

using EnginePageBox = PdfBox;

struct EngineDocument {
    std::int32_t handle = 0; // the client's handle number
    EngineMap openReply;
    std::optional<std::int64_t> channelId;
    bool disposed = false;
    int pageCount = 0;
    QList<EnginePageInfo> pages;
    std::optional<PdfEncryptionAlgorithm> sourceAlgorithm;
    std::optional<PdfPermissions> sourcePermissions;
    // The protection of an encrypted source on its own (a small PDF without pages), which a save can give
    // another document: it then opens with the source's passwords and grants its permissions.
    std::optional<QByteArray> sourceProtection;
};

struct PdfEditor {
    std::int32_t handle = 0;
    std::optional<std::int64_t> channelId;
    // What a later save needs to carry the source's protection over: its algorithm, its permissions and
    // the password the source was opened with.
    std::optional<PdfEncryptionAlgorithm> sourceAlgorithm;
    std::optional<PdfPermissions> sourcePermissions;
    std::optional<QString> password;
    std::shared_ptr<EngineDocument> document;
    bool disposed = false;
};

struct EncryptionNone {};
struct EncryptWith {
    QString ownerPassword;
    QString userPassword;
    PdfEncryptionAlgorithm algorithm = PdfEncryptionAlgorithm::aes128;
    PdfPermissions permissions;
};

// The protection of an opened source (its `sourceProtection`), unlocked with the password that opened it.
struct CopyProtection {
    QByteArray protection;
    QString password;
};

struct EditorSaveOptions {
    bool compress = false;
    bool garbageCollect = false;
    std::variant<EncryptionNone, EncryptWith, CopyProtection> encryption = EncryptionNone{};
    // Internal: save without the source's encryption even when EncryptionNone is asked for an encrypted
    // source (the stamp run's intermediate saves, which the app's own reader must be able to read).
    bool withoutSourceEncryption = false;
    // Draws form fields into their pages and removes the interactive form before saving.
    bool flattenFormFields = false;
    // Writes only these pages, in this order; the editor keeps all of its own (no flattening with it).
    std::optional<QList<int>> onlyPages;
};

// The options a save of `editor` really sends: EncryptionNone on an encrypted source becomes the source's
// own encryption, unless `withoutSourceEncryption` is set.
EditorSaveOptions applySourceEncryption(const PdfEditor& editor, EditorSaveOptions options);

using EngineDocumentPtr = std::shared_ptr<EngineDocument>;
using PdfEditorPtr = std::shared_ptr<PdfEditor>;

EngineOperation<EngineDocumentPtr> openEngineDocument(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                                      std::optional<QString> password);
EngineOperation<PdfEditorPtr> openPdfEditor(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                            std::optional<QString> password);
// The second half of openPdfEditor, for a source whose document is open already: the editor over the same
// source, with that document as its own. The document is disposed when the editor does not open.
EngineOperation<PdfEditorPtr> openPdfEditorForDocument(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                                       std::optional<QString> password, EngineDocumentPtr document);
EngineOperation<int> readEditorPageCount(PdfEngineClient& client, const PdfEditorPtr& editor);
EngineOperation<EnginePageBox> readPageMediaBox(PdfEngineClient& client, const PdfEditorPtr& editor, int pageIndex);
EngineOperation<void> selectEditorPages(PdfEngineClient& client, const PdfEditorPtr& editor, QList<int> pageIndexes);
EngineOperation<void> addEditorImageStamp(PdfEngineClient& client, const PdfEditorPtr& editor, QByteArray png,
                                          EnginePageBox box);
// The same stamp from its ready image planes: the engine embeds them as they are, with no image to decode
// and nothing to compress.
EngineOperation<void> addEditorImageStamp(PdfEngineClient& client, const PdfEditorPtr& editor, StampPlanes planes,
                                          EnginePageBox box);
EngineOperation<void> savePdfEditor(PdfEngineClient& client, const PdfEditorPtr& editor,
                                    std::shared_ptr<DataSink> sink, EditorSaveOptions options);
// The stamp form one save of a kept document draws on its pages: the image planes, the form's size in
// points, the name it gets in each page's XObjects (or the first free one with a number after it) and,
// per page, the matrix ("a b c d e f") it is drawn with.
struct DocumentStamp {
    StampPlanes planes;
    double width = 0;
    double height = 0;
    std::string formName;
    std::vector<std::string> matrices;
};

// Draws `stamp` on every page of the open document and saves it into `sink` (compressed and protected as
// `options` say; the document's own protection is never kept by itself). The engine takes the stamp off
// again whatever the outcome, so the document serves the next stamp as it was opened.
EngineOperation<void> stampAndSaveDocument(PdfEngineClient& client, const EngineDocumentPtr& document,
                                           DocumentStamp stamp, std::shared_ptr<DataSink> sink,
                                           EditorSaveOptions options);
QCoro::Task<void> disposeEngineDocument(PdfEngineClient& client, EngineDocumentPtr document);
QCoro::Task<void> disposePdfEditor(PdfEngineClient& client, PdfEditorPtr editor);

// Turns an engine failure about a missing or wrong password into PdfPasswordRequiredException or
// PdfWrongPasswordException (rethrown); returns for any other error.
void mapEnginePasswordError(const std::exception_ptr& error);

// Reads an open reply into a document (type errors for entries of the wrong kind).
EngineDocument documentFromOpenReply(EngineMap reply, std::optional<std::int64_t> channelId);

} // namespace dorvalink::engine

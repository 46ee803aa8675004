/*
 * Turns editor and document calls into engine requests and checks the replies before their values
 * are used. The public functions mostly start a coroutine through runOnNewToken, which builds a
 * request map around the handle, sends it and awaits the answer, while a cancel of the outer
 * operation is passed on to the request in progress. Opening an editor first opens a document and
 * then an editor on the same source; the editor keeps the document, and disposing the editor
 * disposes both. Handles and retained channels are released through the two dispose functions,
 * also when an open fails halfway. Saves share one routine that writes the compression and
 * protection entries.
 */
#include "engine/pdf_editor.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "engine/pdf_failure_kind.h"
#include "checked_narrow.h"

namespace dorvalink::engine {

namespace codec = folioforge::codec;

namespace {

// Checked in both the open reply and the metadata reply, so a key added here is checked in both.
const char* const kDescriptionTexts[] = {"version", "title", "author", "subject", "keywords", "producer", "creator",
                                         "creationDate"};

// Builds the error without throwing it, so call sites keep a visible throw. A bad page index
// reads: Engine reply entry "index" is not an integer.
TypeError entryTypeError(const char* key, const char* kind)
{
    return TypeError(QStringLiteral("Engine reply entry \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(kind)));
}

// A missing entry and a null one both give no value, while a value of another kind throws. A real
// is refused even when it is whole.
std::optional<std::int64_t> optionalInteger(const EngineMap& map, const char* key)
{
    const EngineValue* value = codec::findEntry(map, key);
    if (!value || value->isNull())
        return std::nullopt;
    if (const auto* integer = value->get<std::int64_t>())
        return *integer;
    throw entryTypeError(key, "an integer");
}

std::int64_t requiredInteger(const EngineMap& map, const char* key)
{
    const auto value = optionalInteger(map, key);
    // A missing entry gets the same error as one of the wrong kind.
    if (!value)
        throw entryTypeError(key, "an integer");
    return *value;
}

std::optional<double> optionalNumber(const EngineMap& map, const char* key)
{
    const EngineValue* value = codec::findEntry(map, key);
    if (!value || value->isNull())
        return std::nullopt;
    if (const auto* real = value->get<double>())
        return *real;
    // A whole number may arrive as an integer, so 612 is accepted where 612.0 is expected.
    if (const auto* integer = value->get<std::int64_t>())
        return static_cast<double>(*integer);
    throw entryTypeError(key, "a number");
}

double requiredNumber(const EngineMap& map, const char* key)
{
    const auto value = optionalNumber(map, key);
    if (!value)
        throw entryTypeError(key, "a number");
    return *value;
}

// Checks kinds only; missing and null entries pass. get returns a pointer, so a flag whose value
// is false still passes: the test is whether a boolean is there, not what it says.
void checkKinds(const EngineMap& map, std::initializer_list<const char*> texts, std::initializer_list<const char*> flags)
{
    for (const char* key : texts) {
        const EngineValue* value = codec::findEntry(map, key);
        if (value && !value->isNull() && !value->get<std::string>())
            throw entryTypeError(key, "a text");
    }
    for (const char* key : flags) {
        const EngineValue* value = codec::findEntry(map, key);
        if (value && !value->isNull() && !value->get<bool>())
            throw entryTypeError(key, "a boolean");
    }
}

void checkDescriptionTexts(const EngineMap& map)
{
    // Passes one key per call because the parameter is an initializer list, which cannot be made
    // from an existing array.
    for (const char* key : kDescriptionTexts)
        checkKinds(map, {key}, {});
}

// A code that is absent or outside 1 to 4 gives no algorithm, and applySourceEncryption then
// leaves the save options as they are.
std::optional<PdfEncryptionAlgorithm> algorithmFromCode(std::optional<std::int64_t> code)
{
    if (code && *code >= 1 && *code <= 4)
        return static_cast<PdfEncryptionAlgorithm>(*code);
    return std::nullopt;
}

EnginePageInfo pageFromMap(const EngineMap& page)
{
    // The index must be present and an integer, but its value is not used: a page's position comes
    // from its place in the list.
    requiredInteger(page, "index");
    EnginePageInfo info;
    info.width = requiredNumber(page, "width");
    info.height = requiredNumber(page, "height");
    // Read as a number and cut to an integer, so 90 and 90.0 both give 90. Without the entry the
    // default of EnginePageInfo stands.
    if (const auto rotation = optionalNumber(page, "rotation"))
        info.rotation = static_cast<int>(*rotation);
    info.x = optionalNumber(page, "x").value_or(0);
    info.y = optionalNumber(page, "y").value_or(0);
    return info;
}

// Called inside the coroutines, so the StateError reaches the caller through the awaited operation
// and not from the call that starts it.
void requireLive(const PdfEditor& editor)
{
    if (editor.disposed)
        throw StateError(QStringLiteral("This PdfEditor has been disposed"));
}

EngineMap handleRequest(const PdfEditor& editor) { return EngineMap{{"handleId", EngineValue(editor.handle)}}; }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The password entry is left out when none was given, which keeps "no password" apart from an
// empty one.
EngineMap openRequest(const std::shared_ptr<DataSource>& source, const std::optional<QString>& password)
{
    EngineMap request{{"sourceLength", EngineValue(source->length())}};
    if (password)
        request.emplace_back("password", EngineValue(utf8(*password)));
    return request;
}

// Waits for `operation`; a failure is handed back rather than thrown, so the caller can clean up with
// co_await first (which a catch block does not allow).
// (A task cannot carry an exception_ptr as its value directly.)
struct Failure {
    // Null when the operation succeeded.
    std::exception_ptr error;
};

template <typename Awaitable>
QCoro::Task<Failure> failureOf(Awaitable operation)
{
    try {
        // The operation was taken by value, so it lives in this coroutine's frame for as long as
        // the wait lasts.
        co_await std::move(operation);
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

struct PdfEditorHandle {
    std::int32_t handle;
    std::optional<std::int64_t> channelId;
};

// `source` is passed twice, once for its length in the request and once as the data to read, so it
// is copied and not moved.
EngineOperation<PdfEditorHandle> requestEditorOpen(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                                   std::optional<QString> password)
{
    return client.sendRetainingRequest(EngineOp::editorOpen, openRequest(source, password), source)
        .map([](RetainingReply reply) {
            return PdfEditorHandle{folioforge::checkedNarrow<std::int32_t>(requiredInteger(reply.reply, "handleId")),
                                   reply.channelId};
        });
}

// The engine request of a step, cancelled when the step's own operation is (at once when it already was).
template <typename T>
EngineOperation<T> cancelledWith(const EngineCancelTokenPtr& step, EngineOperation<T> request)
{
    // The callback captures the request's token alone, so the operation itself can still be
    // returned and moved freely. It replaces the need for each step to wire its own cancelling.
    step->setOnCancel([token = request.token()] { token->cancel(); });
    return request;
}

// Starts `work` (a coroutine function taking the token and then `args` by value, so nothing it needs lives
// outside its frame) as an operation with a new cancel token.
template <typename T, typename... Params, typename... Args>
EngineOperation<T> runOnNewToken(QCoro::Task<T> (*work)(EngineCancelTokenPtr, Params...), Args&&... args)
{
    // One token goes to both the coroutine and the returned operation: cancelling the operation
    // triggers whatever callback the coroutine has set on the token at that moment.
    auto token = std::make_shared<EngineCancelToken>();
    return EngineOperation<T>(work(token, std::forward<Args>(args)...), token);
}

} // namespace

QString pdfEncryptionAlgorithmText(PdfEncryptionAlgorithm algorithm)
{
    switch (algorithm) {
    case PdfEncryptionAlgorithm::rc4_40: return QStringLiteral("PdfEncryptionAlgorithm.rc4_40");
    case PdfEncryptionAlgorithm::rc4_128: return QStringLiteral("PdfEncryptionAlgorithm.rc4_128");
    case PdfEncryptionAlgorithm::aes128: return QStringLiteral("PdfEncryptionAlgorithm.aes128");
    // Leaves the switch for the return below, so the function has a result on every path while the
    // switch needs no default.
    case PdfEncryptionAlgorithm::aes256: break;
    }
    return QStringLiteral("PdfEncryptionAlgorithm.aes256");
}

// Starts with bits 0 to 5 and 8 to 11 cleared and the rest set, then sets one bit per granted
// permission. With everything granted the mask is 0xFFFFFFFC, which is -4 as a signed number; with
// nothing granted it is 0xFFFFF0C0, or -3904. The work is done unsigned and converted at the end.
std::int32_t permissionMask(const PdfPermissions& p)
{
    std::uint32_t mask = ~std::uint32_t{0xF3F};
    mask |= p.print ? 4u : 0u;
    mask |= p.modify ? 8u : 0u;
    mask |= p.copy ? 16u : 0u;
    mask |= p.annotate ? 32u : 0u;
    mask |= p.fillForms ? 256u : 0u;
    mask |= p.extractForAccessibility ? 512u : 0u;
    mask |= p.assemble ? 1024u : 0u;
    mask |= p.highQualityPrint ? 2048u : 0u;
    return static_cast<std::int32_t>(mask);
}

// Uses a different layout from permissionMask: bits 0 to 7 fill the fields of PdfPermissions in
// their declared order. A value of 5 sets the first and third fields, and 255 sets all eight.
PdfPermissions permissionsFromBits(std::int64_t bits)
{
    auto bit = [bits](int n) { return ((bits >> n) & 1) != 0; };
    return PdfPermissions{bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7)};
}

// Reads the typed fields first and keeps the whole reply for later use. It throws on an entry of
// the wrong kind, leaving it to openEngineDocument to dispose the handle.
EngineDocument documentFromOpenReply(EngineMap reply, std::optional<std::int64_t> channelId)
{
    EngineDocument document;
    document.handle = folioforge::checkedNarrow<std::int32_t>(requiredInteger(reply, "handleId"));
    document.channelId = channelId;
    // A reply without a page count gives 0 and not an error; the page list below is optional too.
    document.pageCount = folioforge::checkedNarrow<int>(optionalInteger(reply, "pageCount").value_or(0));
    if (const EngineValue* pages = codec::findEntry(reply, "pages"); pages && !pages->isNull()) {
        const auto* list = pages->get<std::vector<EngineMap>>();
        if (!list)
            throw entryTypeError("pages", "a list");
        for (const EngineMap& page : *list)
            document.pages.append(pageFromMap(page));
    }
    // The texts and flags are not copied into fields here, but checking them now means openReply
    // is stored with entries of the expected kinds.
    checkDescriptionTexts(reply);
    checkKinds(reply, {}, {"isEncrypted", "requiresPassword", "isTagged"});
    const EngineValue* encryptionCode = codec::findEntry(reply, "encryptionAlgorithm");
    // Unlike optionalInteger this does not throw on another kind: such a code is treated as
    // absent.
    const auto* code = encryptionCode ? encryptionCode->get<std::int64_t>() : nullptr;
    document.sourceAlgorithm = algorithmFromCode(code ? std::optional<std::int64_t>(*code) : std::nullopt);
    if (const EngineValue* protection = codec::findEntry(reply, "protectionTemplate"); protection && !protection->isNull()) {
        const auto* bytes = protection->get<codec::Bytes>();
        if (!bytes)
            throw entryTypeError("protectionTemplate", "bytes");
        document.sourceProtection = QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }
    const EngineValue* encrypted = codec::findEntry(reply, "isEncrypted");
    // The first get tests that a boolean is there, the second reads it. An encrypted source whose
    // reply has no permission bits counts as allowing everything (255); for an unencrypted one the
    // permissions stay unset.
    if (encrypted && encrypted->get<bool>() && *encrypted->get<bool>())
        document.sourcePermissions = permissionsFromBits(optionalInteger(reply, "permissionBits").value_or(255));
    // Moved last, because `pages`, `protection` and `encrypted` above point into the reply.
    document.openReply = std::move(reply);
    return document;
}

EngineOperation<EngineDocumentPtr> openEngineDocument(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                                      std::optional<QString> password)
{
    auto opened = client.sendRetainingRequest(EngineOp::open, openRequest(source, password), source);
    // The lambda captures nothing and takes its state as parameters. Parameters are kept in the
    // coroutine's frame, whereas captures would be gone with the lambda object when this function
    // returns.
    auto work = [](PdfEngineClient* client, EngineOperation<RetainingReply> opened) -> QCoro::Task<EngineDocumentPtr> {
        RetainingReply reply = co_await opened;
        auto partial = std::make_shared<EngineDocument>();
        // Handle and channel are noted before the reply is moved into the parser, so there is
        // something to dispose if parsing fails.
        partial->handle = folioforge::checkedNarrow<std::int32_t>(requiredInteger(reply.reply, "handleId"));
        partial->channelId = reply.channelId;
        std::exception_ptr failure;
        try {
            co_return std::make_shared<EngineDocument>(documentFromOpenReply(std::move(reply.reply), reply.channelId));
        } catch (...) {
            failure = std::current_exception();
        }
        // The handle is good but the rest of the reply is not: the document is disposed first.
        co_await disposeEngineDocument(*client, partial);
        std::rethrow_exception(failure);
    };
    // Taken before `opened` is moved away. The returned operation shares the request's token, so
    // cancelling it cancels the request directly.
    auto token = opened.token();
    return EngineOperation<EngineDocumentPtr>(work(&client, std::move(opened)), token);
}

namespace {

// Takes over the document: success hands it to the new editor, and failure disposes it before the
// error goes on to the caller.
QCoro::Task<PdfEditorPtr> editorForDocumentSteps(EngineCancelTokenPtr whole, PdfEngineClient* clientPtr,
                                                 std::shared_ptr<DataSource> source, std::optional<QString> password,
                                                 EngineDocumentPtr document)
{
    PdfEngineClient& client = *clientPtr;
    auto editorOp = requestEditorOpen(client, source, password);
    // Until the reply arrives, a cancel of the whole operation goes to the open request; the
    // callback is cleared as soon as that request is over.
    whole->setOnCancel([token = editorOp.token()] { token->cancel(); });
    std::exception_ptr failure;
    try {
        PdfEditorHandle handle = co_await editorOp;
        whole->clearOnCancel();
        // The editor remembers the source's algorithm, permissions and password, which
        // applySourceEncryption needs when saving. The final false marks it as not disposed.
        co_return std::make_shared<PdfEditor>(PdfEditor{handle.handle, handle.channelId, document->sourceAlgorithm,
                                                        document->sourcePermissions, password, document, false});
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on the failing path as well, so a cancel arriving during the disposal is not sent to
    // a request that has ended.
    whole->clearOnCancel();
    co_await disposeEngineDocument(client, document);
    std::rethrow_exception(failure);
}

// Two stages under one token, with the cancel callback moved from the first to the second. No
// cleanup is needed here: if the first stage fails there is no document to pass on, and the second
// disposes the document itself.
QCoro::Task<PdfEditorPtr> openEditorSteps(EngineCancelTokenPtr whole, PdfEngineClient* clientPtr,
                                      std::shared_ptr<DataSource> source, std::optional<QString> password)
{
    PdfEngineClient& client = *clientPtr;
    auto documentOp = openEngineDocument(client, source, password);
    whole->setOnCancel([token = documentOp.token()] { token->cancel(); });
    EngineDocumentPtr document = co_await documentOp;
    whole->clearOnCancel();
    // Source and password are moved only now, since the first stage needed copies. From here on
    // the document belongs to the second stage.
    auto editorOp = openPdfEditorForDocument(client, std::move(source), std::move(password), std::move(document));
    whole->setOnCancel([token = editorOp.token()] { token->cancel(); });
    PdfEditorPtr editor = co_await editorOp;
    whole->clearOnCancel();
    co_return editor;
}

} // namespace

EngineOperation<PdfEditorPtr> openPdfEditor(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                            std::optional<QString> password)
{
    return runOnNewToken(&openEditorSteps, &client, std::move(source), std::move(password));
}

// The document is given away with this call: after a failure it has been disposed and must not be
// used again.
EngineOperation<PdfEditorPtr> openPdfEditorForDocument(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                                       std::optional<QString> password, EngineDocumentPtr document)
{
    return runOnNewToken(&editorForDocumentSteps, &client, std::move(source), std::move(password), std::move(document));
}

namespace {

QCoro::Task<int> pageCountSteps(EngineCancelTokenPtr step, PdfEngineClient* clientPtr, PdfEditorPtr editor)
{
    PdfEngineClient& client = *clientPtr;
    requireLive(*editor);
    auto metadata = cancelledWith(step, client.sendEngineRequest(EngineOp::editorGetMetadata, handleRequest(*editor)));
    EngineMap reply = co_await metadata;
    checkDescriptionTexts(reply);
    // A reply without a count is reported as 0 pages.
    co_return folioforge::checkedNarrow<int>(optionalInteger(reply, "pageCount").value_or(0));
}

} // namespace

EngineOperation<int> readEditorPageCount(PdfEngineClient& client, const PdfEditorPtr& editor)
{
    return runOnNewToken(&pageCountSteps, &client, editor);
}

namespace {

QCoro::Task<EnginePageBox> mediaBoxSteps(EngineCancelTokenPtr step, PdfEngineClient* clientPtr, PdfEditorPtr editor, int pageIndex)
{
    PdfEngineClient& client = *clientPtr;
    EngineMap request = handleRequest(*editor);
    request.emplace_back("page", EngineValue(pageIndex));
    auto mediaBox = cancelledWith(step, client.sendEngineRequest(EngineOp::editorPageMediaBox, std::move(request)));
    EngineMap reply = co_await mediaBox;
    // All four numbers are required here, whereas the page list of an open reply lets x and y
    // default to 0.
    co_return EnginePageBox{requiredNumber(reply, "x"), requiredNumber(reply, "y"), requiredNumber(reply, "width"),
                            requiredNumber(reply, "height")};
}

} // namespace

EngineOperation<EnginePageBox> readPageMediaBox(PdfEngineClient& client, const PdfEditorPtr& editor, int pageIndex)
{
    return runOnNewToken(&mediaBoxSteps, &client, editor, pageIndex);
}

namespace {

// Changes the editor on the engine's side. The reply carries nothing that is used, so the wait
// only serves to learn of success or failure.
QCoro::Task<void> selectPagesSteps(EngineCancelTokenPtr step, PdfEngineClient* clientPtr, PdfEditorPtr editor, QList<int> pageIndexes)
{
    PdfEngineClient& client = *clientPtr;
    requireLive(*editor);
    EngineMap request = handleRequest(*editor);
    request.emplace_back("editOp", EngineValue("selectPages"));
    // The indexes are sent in the caller's order, duplicates included.
    request.emplace_back("pages", EngineValue(std::vector<std::int32_t>(pageIndexes.begin(), pageIndexes.end())));
    auto selection = cancelledWith(step, client.sendEngineRequest(EngineOp::editorMutate, std::move(request)));
    co_await selection;
}

} // namespace

EngineOperation<void> selectEditorPages(PdfEngineClient& client, const PdfEditorPtr& editor, QList<int> pageIndexes)
{
    return runOnNewToken(&selectPagesSteps, &client, editor, std::move(pageIndexes));
}

namespace {

// Common to both stamp forms. `sourceLength` must equal the number of bytes in the source sent
// along with the request.
EngineMap imageStampRequest(const PdfEditor& editor, qsizetype sourceLength, EnginePageBox box)
{
    EngineMap request = handleRequest(editor);
    request.emplace_back("editOp", EngineValue("addImageStamp"));
    request.emplace_back("sourceLength", EngineValue(static_cast<std::int64_t>(sourceLength)));
    // The stamp goes on the first page, fully opaque; the page and opacity are not choices of the
    // caller.
    request.emplace_back("page", EngineValue(0));
    request.emplace_back("x", EngineValue(box.x));
    request.emplace_back("y", EngineValue(box.y));
    request.emplace_back("width", EngineValue(box.width));
    request.emplace_back("height", EngineValue(box.height));
    request.emplace_back("opacity", EngineValue(1.0));
    return request;
}

// Wraps the bytes in the request's single data source. The request comes ready-made because its
// length entry has to be computed before the bytes are moved in here.
QCoro::Task<void> sendImageStamp(EngineCancelTokenPtr step, PdfEngineClient& client, EngineMap request, QByteArray source)
{
    std::vector<std::shared_ptr<DataSource>> sources{std::make_shared<BytesDataSource>(std::move(source))};
    auto stamping = cancelledWith(step, client.sendEngineRequest(EngineOp::editorMutate, std::move(request), std::move(sources)));
    co_await stamping;
}

QCoro::Task<void> imageStampSteps(EngineCancelTokenPtr step, PdfEngineClient* clientPtr, PdfEditorPtr editor, QByteArray png, EnginePageBox box)
{
    requireLive(*editor);
    // Reads png.size() before the next line moves the bytes away.
    EngineMap request = imageStampRequest(*editor, png.size(), box);
    QCoro::Task<void> sending = sendImageStamp(step, *clientPtr, std::move(request), std::move(png));
    co_await std::move(sending);
}

// The planes go in one source, the colour samples first; the request says where the alpha samples start.
QCoro::Task<void> imagePlanesStampSteps(EngineCancelTokenPtr step, PdfEngineClient* clientPtr, PdfEditorPtr editor,
                                        StampPlanes planes, EnginePageBox box)
{
    requireLive(*editor);
    QByteArray source = std::move(planes.rgb);
    // Appending copies the alpha samples, so planes.alpha still has its size for the alphaLength
    // entry. With 12 colour bytes and 4 alpha bytes, sourceLength is 16, alphaLength is 4 and the
    // alpha part starts at byte 12.
    source.append(planes.alpha);
    EngineMap request = imageStampRequest(*editor, source.size(), box);
    request.emplace_back("planeWidth", EngineValue(static_cast<std::int64_t>(planes.pixelWidth)));
    request.emplace_back("planeHeight", EngineValue(static_cast<std::int64_t>(planes.pixelHeight)));
    request.emplace_back("alphaLength", EngineValue(static_cast<std::int64_t>(planes.alpha.size())));
    QCoro::Task<void> sending = sendImageStamp(step, *clientPtr, std::move(request), std::move(source));
    co_await std::move(sending);
}

} // namespace

EngineOperation<void> addEditorImageStamp(PdfEngineClient& client, const PdfEditorPtr& editor, QByteArray png,
                                          EnginePageBox box)
{
    return runOnNewToken(&imageStampSteps, &client, editor, std::move(png), box);
}

EngineOperation<void> addEditorImageStamp(PdfEngineClient& client, const PdfEditorPtr& editor, StampPlanes planes,
                                          EnginePageBox box)
{
    return runOnNewToken(&imagePlanesStampSteps, &client, editor, std::move(planes), box);
}

// Makes a save keep the source's protection unless told otherwise. The options come back unchanged
// when the source had no known algorithm, when the caller opted out, or when the caller already
// chose an encryption.
EditorSaveOptions applySourceEncryption(const PdfEditor& editor, EditorSaveOptions options)
{
    if (!editor.sourceAlgorithm || options.withoutSourceEncryption ||
        !std::holds_alternative<EncryptionNone>(options.encryption))
        return options;
    const QString password = editor.password.value_or(QString());
    // The password the file was opened with serves as both user and owner password, empty if there
    // was none; unknown permissions become all permissions.
    options.encryption = EncryptWith{password, password, *editor.sourceAlgorithm,
                                     editor.sourcePermissions.value_or(PdfPermissions::all())};
    return options;
}

namespace {

// The save's own entries: compression and the protection the output gets.
void appendSaveEntries(EngineMap& request, const EditorSaveOptions& sent)
{
    request.emplace_back("saveMode", EngineValue(0));
    request.emplace_back("compress", EngineValue(sent.compress));
    request.emplace_back("garbageCollect", EngineValue(sent.garbageCollect));
    // Each branch writes the same four encrypt entries next to the mode, so the request has them
    // whichever protection is chosen: mode 2 encrypts anew, 3 copies a protection and 0 applies
    // none.
    if (const auto* with = std::get_if<EncryptWith>(&sent.encryption)) {
        request.emplace_back("encryptMode", EngineValue(2));
        request.emplace_back("encryptAlgo", EngineValue(static_cast<std::int32_t>(with->algorithm)));
        request.emplace_back("encryptUserPw", EngineValue(utf8(with->userPassword)));
        request.emplace_back("encryptOwnerPw", EngineValue(utf8(with->ownerPassword)));
        request.emplace_back("encryptPermissions", EngineValue(permissionMask(with->permissions)));
    } else if (const auto* copied = std::get_if<CopyProtection>(&sent.encryption)) {
        // The algorithm, passwords and permissions are only fillers in this mode; what matters are
        // the template bytes and the password that follow them.
        request.emplace_back("encryptMode", EngineValue(3));
        request.emplace_back("encryptAlgo", EngineValue(0));
        request.emplace_back("encryptUserPw", EngineValue(""));
        request.emplace_back("encryptOwnerPw", EngineValue(""));
        request.emplace_back("encryptPermissions", EngineValue(-1));
        const QByteArray& protection = copied->protection;
        request.emplace_back("protectionTemplate", EngineValue(codec::Bytes(protection.begin(), protection.end())));
        request.emplace_back("protectionPassword", EngineValue(utf8(copied->password)));
    } else {
        request.emplace_back("encryptMode", EngineValue(0));
        request.emplace_back("encryptAlgo", EngineValue(0));
        request.emplace_back("encryptUserPw", EngineValue(""));
        request.emplace_back("encryptOwnerPw", EngineValue(""));
        request.emplace_back("encryptPermissions", EngineValue(-1));
    }
    // The two entries below are sent only when asked for. A page list that is present but empty is
    // still sent, which differs from having none.
    if (sent.flattenFormFields)
        request.emplace_back("flattenForms", EngineValue(true));
    if (sent.onlyPages)
        request.emplace_back("pages", EngineValue(std::vector<std::int32_t>(sent.onlyPages->begin(), sent.onlyPages->end())));
}

QCoro::Task<void> saveSteps(EngineCancelTokenPtr step, PdfEngineClient* clientPtr, PdfEditorPtr editor, std::shared_ptr<DataSink> sink, EditorSaveOptions options)
{
    PdfEngineClient& client = *clientPtr;
    requireLive(*editor);
    // Applied just before sending, so the caller's options stay free of the source's password.
    const EditorSaveOptions sent = applySourceEncryption(*editor, options);
    EngineMap request = handleRequest(*editor);
    appendSaveEntries(request, sent);
    // The saved bytes go to the sink; the reply itself is not looked at, and a failed save shows
    // up as an exception from the wait.
    std::vector<std::shared_ptr<DataSink>> sinks{sink};
    auto saving = cancelledWith(step, client.sendEngineRequest(EngineOp::editorSave, std::move(request), {}, std::move(sinks)));
    co_await saving;
}

// Works on an open document without an editor. The options are sent as given, without
// applySourceEncryption, so a caller wanting the source's protection has to put it in them.
QCoro::Task<void> stampAndSaveSteps(EngineCancelTokenPtr step, PdfEngineClient* clientPtr, EngineDocumentPtr document,
                                    DocumentStamp stamp, std::shared_ptr<DataSink> sink, EditorSaveOptions options)
{
    PdfEngineClient& client = *clientPtr;
    if (document->disposed)
        throw StateError(QStringLiteral("This EngineDocument has been disposed"));
    EngineMap request{{"handleId", EngineValue(document->handle)}};
    QByteArray planes = std::move(stamp.planes.rgb);
    planes.append(stamp.planes.alpha);
    // Here the samples travel inside the request map and not as a separate data source, again with
    // colour first and alpha after it.
    request.emplace_back("planes", EngineValue(codec::Bytes(planes.begin(), planes.end())));
    // The request has its own copy by now, and this frame lives until the save ends, so the joined
    // samples are dropped early.
    planes.clear();
    request.emplace_back("planeWidth", EngineValue(static_cast<std::int64_t>(stamp.planes.pixelWidth)));
    request.emplace_back("planeHeight", EngineValue(static_cast<std::int64_t>(stamp.planes.pixelHeight)));
    request.emplace_back("alphaLength", EngineValue(static_cast<std::int64_t>(stamp.planes.alpha.size())));
    request.emplace_back("width", EngineValue(stamp.width));
    request.emplace_back("height", EngineValue(stamp.height));
    // The caller gives the name without a slash: "Mark" is sent as "/Mark".
    request.emplace_back("formName", EngineValue("/" + stamp.formName));
    request.emplace_back("matrices", EngineValue(std::move(stamp.matrices)));
    appendSaveEntries(request, options);
    std::vector<std::shared_ptr<DataSink>> sinks{sink};
    auto saving = cancelledWith(step, client.sendEngineRequest(EngineOp::stampAndSave, std::move(request), {}, std::move(sinks)));
    co_await saving;
}

} // namespace

EngineOperation<void> savePdfEditor(PdfEngineClient& client, const PdfEditorPtr& editor,
                                    std::shared_ptr<DataSink> sink, EditorSaveOptions options)
{
    return runOnNewToken(&saveSteps, &client, editor, std::move(sink), std::move(options));
}

EngineOperation<void> stampAndSaveDocument(PdfEngineClient& client, const EngineDocumentPtr& document,
                                           DocumentStamp stamp, std::shared_ptr<DataSink> sink,
                                           EditorSaveOptions options)
{
    return runOnNewToken(&stampAndSaveSteps, &client, document, std::move(stamp), std::move(sink), std::move(options));
}

// May be called with null or more than once; only the first call for a document sends a request.
QCoro::Task<void> disposeEngineDocument(PdfEngineClient& client, EngineDocumentPtr document)
{
    if (!document || document->disposed)
        co_return;
    // Set before the first wait, so a second call made while the request is still running returns
    // at once instead of disposing the same handle twice.
    document->disposed = true;
    EngineMap request{{"handleId", EngineValue(document->handle)}};
    const Failure failure = co_await failureOf(client.sendEngineRequest(EngineOp::docDispose, std::move(request)));
    // The engine holds no reference to the channel once it has answered, whatever the answer.
    if (document->channelId)
        client.releaseRetainedChannel(*document->channelId);
    // The error is reported only now, after the channel has been released.
    if (failure.error)
        std::rethrow_exception(failure.error);
}

// Disposes the editor first and then the document it holds, carrying on through a failure of
// either step. If both fail, the editor's error is the one the caller sees.
QCoro::Task<void> disposePdfEditor(PdfEngineClient& client, PdfEditorPtr editor)
{
    if (!editor || editor->disposed)
        co_return;
    editor->disposed = true;
    const Failure failure = co_await failureOf(client.sendEngineRequest(EngineOp::editorDispose, handleRequest(*editor)));
    // Released and disposed also after a failed editorDispose: the engine keeps no reference to the
    // channel once it has answered, so nothing is left behind per output.
    if (editor->channelId)
        client.releaseRetainedChannel(*editor->channelId);
    // Does nothing if the document is absent or was already disposed, as disposeEngineDocument
    // checks both.
    const Failure documentFailure = co_await failureOf(disposeEngineDocument(client, editor->document));
    if (failure.error)
        std::rethrow_exception(failure.error);
    if (documentFailure.error)
        std::rethrow_exception(documentFailure.error);
}

// Throws the matching password exception, or returns normally for any other error, so the caller
// still has to deal with `error` itself after the call. `error` must not be null, since rethrowing
// a null pointer is undefined.
void mapEnginePasswordError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfEngineException& engineError) {
        // The kind is worked out from the engine's message. An exception thrown from this handler
        // leaves the function: the catch-all beside it covers the try block only, not its sibling
        // handler.
        const PdfFailureKind kind = engineFailureKindOf(engineError.message());
        if (kind == PdfFailureKind::passwordRequired)
            throw PdfPasswordRequiredException();
        if (kind == PdfFailureKind::wrongPassword)
            throw PdfWrongPasswordException();
    } catch (...) {
    }
}

} // namespace dorvalink::engine

/*
 * Runs one decoded request against a lane's handles and returns the encoded success reply;
 * failures leave as exceptions, which engineErrorText turns into text. runRequest picks the
 * operation by name: an open adds a document or editor handle, later requests find it by id and
 * kind, and a dispose removes it. Edits change the editor's QPDF object in memory, and a file is
 * produced only by save, which streams it into the job's first sink channel. stampAndSave runs
 * that same save while a stamp is temporarily on the pages.
 */
#include "engine_operations.h"

#include "channel_io.h"
#include "channel_pipeline.h"
#include "checked_narrow.h"
#include "encryption.h"
#include "engine_codec.h"
#include "form_flattening.h"
#include "image_stamp.h"
#include "kept_stamp_form.h"
#include "lane_job.h"
#include "page_selection.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace folioforge {
namespace {

using codec::EngineMap;
using codec::EngineValue;
using codec::findEntry;

// 128 MiB (128 * 1024 * 1024). The limit holds for whatever the stamp's source channel carries,
// ready planes as well as a PNG.
constexpr std::int64_t kMaxStampPngBytes = 134'217'728;

// Thrown when the request itself cannot be carried out: an entry missing or of the wrong type, an
// unknown handle, an unsupported option. engineErrorText passes its text on unchanged.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A type of its own so that openProtectionTemplate can catch it and reword it. openDocument throws
// it only after qpdf has reported a password failure, and its two texts tell an empty password
// from one that was tried.
class PasswordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry of another type is refused just like a missing one; a real number is not rounded to an
// integer.
std::int64_t requiredInt(const EngineMap& request, const std::string& key)
{
    const EngineValue* value = findEntry(request, key);
    const auto* number = value ? value->get<std::int64_t>() : nullptr;
    if (!number)
        throw RequestError("request needs an integer \"" + key + "\"");
    return *number;
}

// Integers arrive with 64 bits but handle ids have 32. Without the range check 4294967297 would be
// cut down to 1 and could reach somebody else's handle.
std::int32_t requiredHandle(const EngineMap& request)
{
    const std::int64_t handle = requiredInt(request, "handleId");
    if (!std::in_range<std::int32_t>(handle))
        throw RequestError("invalid handleId");
    return static_cast<std::int32_t>(handle);
}

// Accepts an integer entry too, so a width sent as the whole number 200 is read as 200.0 instead
// of being refused.
double requiredReal(const EngineMap& request, const std::string& key)
{
    const EngineValue* value = findEntry(request, key);
    if (value) {
        if (const auto* real = value->get<double>())
            return *real;
        if (const auto* integer = value->get<std::int64_t>())
            return static_cast<double>(*integer);
    }
    throw RequestError("request needs a number \"" + key + "\"");
}

// A missing entry and one that is not a boolean both read as false, so an option such as
// "compress" is on only when the request says true.
bool flag(const EngineMap& request, const std::string& key)
{
    const EngineValue* value = findEntry(request, key);
    const auto* b = value ? value->get<bool>() : nullptr;
    return b && *b;
}

// A missing entry reads as an empty string, which openDocument takes to mean that no password was
// given. Entries that must be present need a check by the caller.
std::string text(const EngineMap& request, const std::string& key)
{
    const EngineValue* value = findEntry(request, key);
    const auto* t = value ? value->get<std::string>() : nullptr;
    return t ? *t : std::string();
}

// Only the job's first source is used, whatever number of channels it brought.
const ReadChannelRef& sourceChannel(const LaneJob& job)
{
    if (job.sources.empty())
        throw RequestError("request needs a source channel");
    return job.sources.front();
}

const WriteChannelRef& sinkChannel(const LaneJob& job)
{
    if (job.sinks.empty())
        throw RequestError("request needs a sink channel");
    return job.sinks.front();
}

// --- opening --------------------------------------------------------------------------------------------

bool isPasswordFailure(const QPDFExc& error) { return error.getErrorCode() == qpdf_e_password; }

// Each attempt gets a QPDF of its own, so nothing of a failed parse carries over into the next.
// The attempts share one source, so it is put back to its start first. Warnings are switched off
// before parsing because parsing can already raise them.
std::unique_ptr<QPDF> processWith(const std::shared_ptr<InputSource>& source, const std::string& password)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    source->seek(0, SEEK_SET);
    pdf->processInputSource(source, password.c_str());
    return pdf;
}

// Opens the source, trying a typed password also in PDFDocEncoding (what older encryption expects) before
// calling it wrong.
std::unique_ptr<QPDF> openDocument(const std::shared_ptr<InputSource>& source, const std::string& password)
{
    try {
        return processWith(source, password);
    } catch (const QPDFExc& error) {
        // Any failure other than the password, such as damage, goes out at once: trying another
        // encoding of the password would not help.
        if (!isPasswordFailure(error))
            throw;
        if (password.empty())
            throw PasswordError("password required");
    }
    std::string legacy;
    // The second attempt runs only when it would send different bytes. A plain ASCII password is
    // the same in both encodings and is not tried twice; "é" is C3 A9 in UTF-8 but E9 in
    // PDFDocEncoding and is. The conversion returns false when a character has no PDFDocEncoding
    // form.
    if (QUtil::utf8_to_pdf_doc(password, legacy) && legacy != password) {
        try {
            return processWith(source, legacy);
        } catch (const QPDFExc& error) {
            if (!isPasswordFailure(error))
                throw;
        }
    }
    throw PasswordError("wrong password");
}

// qpdf keeps the page list cached; indexing it keeps per-page requests constant-time on long documents.
const std::vector<QPDFObjectHandle>& pagesOf(QPDF& pdf) { return pdf.getAllPages(); }

// The lower left corner and the size, in PDF user space units. mediaBoxOf returns only finite
// values with a width and height above zero.
struct Box {
    double x, y, width, height;
};

// The page's media box (inherited where the page has none). A missing or unusable box counts as US
// Letter, as viewers commonly do.
Box mediaBoxOf(QPDFPageObjectHelper& page)
{
    // The false asks qpdf not to copy a shared or inherited value onto the page: reading a box
    // must not change the document.
    QPDFObjectHandle box = page.getAttribute("/MediaBox", false);
    if (box.isRectangle()) {
        const auto r = box.getArrayAsRectangle();
        // A PDF rectangle may name any two opposite corners. [612 792 0 0] becomes x 0, y 0, width
        // 612, height 792, the same as [0 0 612 792].
        const double x = std::min(r.llx, r.urx), y = std::min(r.lly, r.ury);
        const double width = std::fabs(r.urx - r.llx), height = std::fabs(r.ury - r.lly);
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width > 0 &&
            height > 0)
            return Box{x, y, width, height};
    }
    return Box{0, 0, 612, 792};
}

// Returns 0, 90, 180 or 270. A value of -90 stays -90 after fmod and becomes (-90 + 360) % 360 =
// 270; 450 becomes 90; 45 is no quarter turn and counts as 0. Taking fmod before rounding keeps a
// huge value within the range llround can return.
int rotationOf(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isNumber() || !std::isfinite(rotate.getNumericValue()))
        return 0;
    const long long degrees = std::llround(std::fmod(rotate.getNumericValue(), 360.0));
    const int normalised = static_cast<int>(((degrees % 360) + 360) % 360);
    return normalised % 90 == 0 ? normalised : 0;
}

// An entry that is absent, not a string or not valid UTF-8 is left out of the reply, so odd
// document information does not make an open fail.
void addInfoTexts(QPDF& pdf, EngineMap& reply)
{
    static const std::pair<const char*, const char*> kKeys[] = {
        {"title", "/Title"},       {"author", "/Author"},   {"subject", "/Subject"}, {"keywords", "/Keywords"},
        {"producer", "/Producer"}, {"creator", "/Creator"}, {"creationDate", "/CreationDate"}};
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (!info.isDictionary())
        return;
    for (const auto& [key, pdfKey] : kKeys) {
        QPDFObjectHandle value = info.getKey(pdfKey);
        if (!value.isString())
            continue;
        std::string utf8 = value.getUTF8Value();
        if (codec::isValidUtf8(utf8))
            reply.emplace_back(key, EngineValue(std::move(utf8)));
    }
}

// The description an open or a metadata request answers. "handleId" goes first: the caller finds it there
// without decoding the reply.
EngineMap describe(QPDF& pdf, std::optional<std::int32_t> handle, bool withPages)
{
    EngineMap reply;
    if (handle)
        reply.emplace_back("handleId", EngineValue(*handle));
    // Getting the list walks the page tree, so a tree qpdf cannot read throws here, before
    // anything else is described. The reference is to qpdf's own list: do not add or remove pages
    // in this function while it is in use.
    const auto& pages = pagesOf(pdf);
    reply.emplace_back("pageCount", EngineValue(static_cast<std::int64_t>(pages.size())));
    reply.emplace_back("version", EngineValue(pdf.getPDFVersion()));
    const auto encryption = sourceEncryptionOf(pdf);
    reply.emplace_back("isEncrypted", EngineValue(encryption.has_value()));
    if (encryption) {
        reply.emplace_back("encryptionAlgorithm", EngineValue(static_cast<std::int32_t>(encryption->algorithm)));
        reply.emplace_back("permissionBits", EngineValue(encryption->permissionBits));
    }
    QPDFObjectHandle markInfo = pdf.getRoot().getKey("/MarkInfo");
    // A missing or non-boolean /Marked counts as untagged.
    const bool tagged = markInfo.isDictionary() && markInfo.getKey("/Marked").isBool() &&
                        markInfo.getKey("/Marked").getBoolValue();
    reply.emplace_back("isTagged", EngineValue(tagged));
    addInfoTexts(pdf, reply);
    // Only the open of a document asks for this list. Width and height are those of the box before
    // rotation, which is sent beside them and not applied.
    if (withPages) {
        std::vector<EngineMap> list;
        list.reserve(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            QPDFPageObjectHelper page(pages[i]);
            const Box box = mediaBoxOf(page);
            list.push_back(EngineMap{{"index", EngineValue(static_cast<std::int64_t>(i))},
                                     {"width", EngineValue(box.width)},
                                     {"height", EngineValue(box.height)},
                                     {"rotation", EngineValue(static_cast<std::int64_t>(rotationOf(page)))},
                                     {"x", EngineValue(box.x)},
                                     {"y", EngineValue(box.y)}});
        }
        reply.emplace_back("pages", EngineValue(std::move(list)));
    }
    return reply;
}

// The channel must be retained because qpdf reads objects from the source when they are needed,
// long after the open has been answered. Whatever can fail runs before handles.add, so a failed
// open leaves no handle behind and its QPDF and source go away with the locals.
EngineMap open(LaneJob& job, const EngineMap& request, HandleTable& handles, HandleKind kind)
{
    const ReadChannelRef& channel = sourceChannel(job);
    if (!channel.retained)
        throw RequestError("an open needs a retained source channel");
    auto source = std::make_shared<ChannelInputSource>(channel.buffer, channel.callback, channel.length);
    std::unique_ptr<QPDF> pdf = openDocument(source, text(request, "password"));
    // Reading the description may still fail (a broken page tree); the handle exists only after it.
    EngineMap description = describe(*pdf, std::nullopt, kind == HandleKind::document);
    // A document's protection goes back with it, so that a later save can give another document the very
    // same protection (passwords, permissions, algorithm).
    if (kind == HandleKind::document && pdf->isEncrypted()) {
        codec::Bytes protection = protectionTemplateOf(*pdf);
        description.emplace_back("protectionTemplate", EngineValue(std::move(protection)));
    }
    // The last point where a cancel may end the open. Once the handle is in the table, throwing
    // would leave a document open under an id the caller never received.
    throwIfCancelled();
    const std::int32_t handle = handles.add(EngineHandle{kind, std::move(source), std::move(pdf), nullptr});
    // describe was called without a handle because none existed yet, so the id is put in front
    // here, where the caller looks for it.
    description.insert(description.begin(), {"handleId", EngineValue(handle)});
    return description;
}

// --- editor operations ----------------------------------------------------------------------------------

QPDF& editorOf(const EngineMap& request, HandleTable& handles)
{
    EngineHandle* handle = handles.find(requiredHandle(request), HandleKind::editor);
    if (!handle)
        throw RequestError("unknown editor handle");
    return *handle->pdf;
}

// Indexes start at 0 and count in the document's present page list, so they shift after a
// selectPages. In a document without pages no index is accepted.
QPDFPageObjectHelper pageAt(QPDF& pdf, std::int64_t index)
{
    const auto& pages = pagesOf(pdf);
    if (index < 0 || static_cast<std::uint64_t>(index) >= pages.size())
        throw RequestError("page index out of range");
    return QPDFPageObjectHelper(pages[static_cast<std::size_t>(index)]);
}

// Opening an editor does not return a page list, so the caller asks for the boxes it needs one by
// one.
EngineMap pageMediaBox(const EngineMap& request, HandleTable& handles)
{
    QPDF& pdf = editorOf(request, handles);
    QPDFPageObjectHelper page = pageAt(pdf, requiredInt(request, "page"));
    const Box box = mediaBoxOf(page);
    return EngineMap{{"x", EngineValue(box.x)},
                     {"y", EngineValue(box.y)},
                     {"width", EngineValue(box.width)},
                     {"height", EngineValue(box.height)}};
}

// The "pages" list of a request, when it has one.
const std::vector<std::int32_t>* pageList(const EngineMap& request)
{
    const EngineValue* value = findEntry(request, "pages");
    return value ? value->get<std::vector<std::int32_t>>() : nullptr;
}

// Changes the editor's page list for good, and later requests see the result. A "pages" list given
// to a save is put back afterwards.
void selectPages(QPDF& pdf, const EngineMap& request)
{
    const auto* wanted = pageList(request);
    if (!wanted)
        throw RequestError("selectPages needs a list of page indexes");
    keepOnlyPages(pdf, *wanted);
}

// One read may deliver less than was asked for, so it continues from where the last one ended
// until the buffer is full or a read returns nothing. After an early end the result is shorter
// than the announced length.
std::vector<std::uint8_t> readWholeSource(const ReadChannelRef& channel)
{
    // Checked before the allocation: a negative length would turn into an enormous size, and a
    // huge one would reserve memory before a single byte was read.
    if (channel.length < 0 || channel.length > kMaxStampPngBytes)
        throw RequestError("stamp image too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(channel.length));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t got = readThroughChannel(channel.buffer, channel.callback,
                                                   static_cast<std::int64_t>(filled), bytes.size() - filled,
                                                   bytes.data() + filled);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

void addStamp(LaneJob& job, QPDF& pdf, const EngineMap& request)
{
    const std::vector<std::uint8_t> source = readWholeSource(sourceChannel(job));
    // The app sends its stamps as ready planes; a PNG is decoded and deflated here.
    const ImagePlanes image = findEntry(request, "planeWidth")
                                  ? splitPlanes(source, requiredInt(request, "planeWidth"),
                                                requiredInt(request, "planeHeight"), requiredInt(request, "alphaLength"))
                                  : deflatePlanes(decodePng(source));
    const StampRect rect{requiredReal(request, "x"), requiredReal(request, "y"), requiredReal(request, "width"),
                         requiredReal(request, "height")};
    // The opacity defaults to 1.0 and the page to 0 only when the entry is absent. One that is
    // present with the wrong type is an error rather than silently replaced by the default.
    const EngineValue* opacityValue = findEntry(request, "opacity");
    const double opacity = opacityValue ? requiredReal(request, "opacity") : 1.0;
    const std::int64_t page = findEntry(request, "page") ? requiredInt(request, "page") : 0;
    if (page < 0 || !std::in_range<int>(page))
        throw RequestError("page index out of range");
    addImageStamp(pdf, static_cast<int>(page), image, rect, opacity);
}

// The edit stays in memory until an editorSave writes it out. The empty map still becomes a
// success reply, which is the caller's sign that the edit was made.
EngineMap mutate(LaneJob& job, const EngineMap& request, HandleTable& handles)
{
    QPDF& pdf = editorOf(request, handles);
    const std::string operation = text(request, "editOp");
    if (operation == "selectPages")
        selectPages(pdf, request);
    else if (operation == "addImageStamp")
        addStamp(job, pdf, request);
    else
        throw RequestError("unknown editOp \"" + operation + "\"");
    return {};
}

// Failures are reworded so that the caller does not mistake them for trouble with the document
// being saved: a wrong template password must not read as a wrong document password. The
// RequestError thrown inside the try passes both handlers, as it is neither of their types.
std::unique_ptr<QPDF> openProtectionTemplate(const EngineMap& request)
{
    const EngineValue* value = findEntry(request, "protectionTemplate");
    const auto* bytes = value ? value->get<codec::Bytes>() : nullptr;
    if (!bytes || bytes->empty())
        throw RequestError("request needs a protection template");
    auto source = std::make_shared<BufferInputSource>("protection template", std::string(bytes->begin(), bytes->end()));
    try {
        auto pdf = openDocument(source, text(request, "protectionPassword"));
        if (!pdf->isEncrypted())
            throw RequestError("the protection template is not protected");
        return pdf;
    } catch (const PasswordError&) {
        throw RequestError("the protection template does not open with its password");
    } catch (const QPDFExc&) {
        throw RequestError("unreadable protection template");
    }
}

// Stream data the source already filters is copied as it is (never inflated and deflated again);
// "compress" deflates only streams that have no filter, and packs objects into object streams. Without
// it the file has a classic cross-reference table and no object streams. qpdf writes only the objects the
// document reaches, whatever "garbageCollect" says: keeping unreachable objects would only cost time.
EngineMap save(LaneJob& job, QPDF& pdf, const EngineMap& request)
{
    // The options are checked before the writer is set up, so a bad one fails while the sink is
    // still untouched.
    if (findEntry(request, "saveMode") && requiredInt(request, "saveMode") != 0)
        throw RequestError("unsupported saveMode");
    const bool compress = flag(request, "compress");
    // Mode 0, the default, writes without encryption, 2 encrypts with the passwords in this
    // request, and 3 copies the protection of a template.
    const std::int64_t encryptMode = findEntry(request, "encryptMode") ? requiredInt(request, "encryptMode") : 0;
    if (encryptMode != 0 && encryptMode != 2 && encryptMode != 3)
        throw RequestError("unsupported encryptMode");
    std::optional<SaveEncryption> encryption;
    if (encryptMode == 2) {
        const std::int64_t algorithm = requiredInt(request, "encryptAlgo");
        // The bounds are the lowest and highest codes of EncryptionAlgorithm, which makes the cast
        // below yield one of its named values.
        if (algorithm < 1 || algorithm > 4)
            throw RequestError("unsupported encryptAlgo");
        encryption = SaveEncryption{static_cast<EncryptionAlgorithm>(algorithm), text(request, "encryptUserPw"),
                                    text(request, "encryptOwnerPw"),
                                    checkedNarrow<std::int32_t>(requiredInt(request, "encryptPermissions"))};
    }
    // Mode 3 copies the protection of an opened source, unlocked with the password that opened it.
    std::unique_ptr<QPDF> protectionSource;
    if (encryptMode == 3)
        protectionSource = openProtectionTemplate(request);
    // A save of some pages writes only those and leaves the editor's page list as it was.
    std::optional<TemporaryPageSelection> selection;
    if (const auto* pages = pageList(request)) {
        if (flag(request, "flattenForms"))
            throw RequestError("a save of some pages cannot flatten forms");
        // Declared ahead of the writer, so it is destroyed after it: the full page list comes back
        // only once writing has ended, also when it ended with an exception.
        selection.emplace(pdf, *pages);
    }
    // Works on the editor's own document and is not undone after the save. That is why it is not
    // combined with a selection of pages, which is meant to leave the editor as it was.
    if (flag(request, "flattenForms"))
        flattenFormFields(pdf);

    const WriteChannelRef& sink = sinkChannel(job);
    // Must outlive the writer, which keeps only a pointer to it, hence the order of these two
    // declarations.
    ChannelPipeline output(sink.buffer, sink.callback);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&output);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(compress);
    writer.setObjectStreamMode(compress ? qpdf_o_generate : qpdf_o_disable);
    // qpdf would otherwise carry the source's encryption over into the output. With this off, the
    // file is protected only by what the next two branches set, and at most one of them runs, as
    // each belongs to its own mode.
    writer.setPreserveEncryption(false);
    if (encryption)
        applyEncryption(writer, *encryption);
    if (protectionSource)
        writer.copyEncryptionParameters(*protectionSource);
    // The writer's progress reports are where a failed hand-over or a cancel ends the save: the pipeline
    // itself never throws.
    writer.registerProgressReporter(std::make_shared<QPDFWriter::FunctionProgressReporter>([&output](int) {
        output.throwIfFailed();
        throwIfCancelled();
    }));
    writer.write();
    // Runs before the success reply is made, so that the caller is not told of a finished save
    // while output is still held in the pipeline.
    output.flush();
    return {};
}

// Hands back the handle as well as its QPDF, because stampAndSave also needs the stamp objects
// kept beside the document. An editor's id is refused here.
QPDF& documentOf(const EngineMap& request, HandleTable& handles, EngineHandle*& handle)
{
    handle = handles.find(requiredHandle(request), HandleKind::document);
    if (!handle)
        throw RequestError("unknown document handle");
    return *handle->pdf;
}

// A kept document stamped and saved in one request: the stamp form is drawn on every page for the save
// (with the save's options) and taken off again whatever the save's outcome, so that the document is as
// it was opened for the next stamp. The stamp's planes come in the request itself.
EngineMap stampAndSave(LaneJob& job, const EngineMap& request, HandleTable& handles)
{
    EngineHandle* handle = nullptr;
    QPDF& pdf = documentOf(request, handles, handle);
    const EngineValue* planesValue = findEntry(request, "planes");
    const auto* planes = planesValue ? planesValue->get<codec::Bytes>() : nullptr;
    const EngineValue* matricesValue = findEntry(request, "matrices");
    const auto* matrices = matricesValue ? matricesValue->get<std::vector<std::string>>() : nullptr;
    // Both entries are checked before the document is touched.
    if (!planes || !matrices)
        throw RequestError("stampAndSave needs the stamp planes and one matrix per page");
    const ImagePlanes image = splitPlanes(*planes, requiredInt(request, "planeWidth"), requiredInt(request, "planeHeight"),
                                          requiredInt(request, "alphaLength"));
    // Made once for each document and filled anew by every later stamp, so repeated saves go on
    // using the same stamp objects.
    if (!handle->keptStamp)
        handle->keptStamp = std::make_shared<KeptStampObjects>();
    fillStampForm(pdf, handle->keptStamp->form, image, requiredReal(request, "width"), requiredReal(request, "height"),
                  1.0);
    // Needs its name: an unnamed temporary would be destroyed at the end of this statement, taking
    // the stamp off before the save. As a local it lives until save has returned or thrown, and so
    // until a page selection made inside save has been undone.
    const PagesWithStampForm stamped(pdf, *handle->keptStamp, *matrices, text(request, "formName"));
    return save(job, pdf, request);
}

// The kind has to match, so a docDispose cannot remove an editor. Disposing the same id twice
// makes the second request fail.
EngineMap dispose(const EngineMap& request, HandleTable& handles, HandleKind kind)
{
    if (!handles.dispose(requiredHandle(request), kind))
        throw RequestError(kind == HandleKind::editor ? "unknown editor handle" : "unknown document handle");
    return {};
}

} // namespace

// Reads only the operation's name and leaves the entries undecoded. A request whose name cannot be
// read is not a dispose.
bool isDisposeRequest(const std::vector<std::uint8_t>& request)
{
    const auto name = codec::readRequestOpName(request);
    return name && (*name == "docDispose" || *name == "editorDispose");
}

// Both opens share one function; the kind decides whether the reply has the page list and the
// protection template. The reply is encoded only after the operation has finished, so an exception
// on the way produces no success reply.
std::vector<std::uint8_t> runRequest(LaneJob& job, HandleTable& handles)
{
    const codec::DecodedRequest request = codec::decodeEngineRequest(job.request.data(), job.request.size());
    const std::string& op = request.operation;
    const EngineMap& entries = request.entries;
    EngineMap reply;
    if (op == "open")
        reply = open(job, entries, handles, HandleKind::document);
    else if (op == "editorOpen")
        reply = open(job, entries, handles, HandleKind::editor);
    else if (op == "editorGetMetadata")
        reply = describe(editorOf(entries, handles), std::nullopt, false);
    else if (op == "editorPageMediaBox")
        reply = pageMediaBox(entries, handles);
    else if (op == "editorMutate")
        reply = mutate(job, entries, handles);
    else if (op == "editorSave")
        reply = save(job, editorOf(entries, handles), entries);
    else if (op == "stampAndSave")
        reply = stampAndSave(job, entries, handles);
    else if (op == "docDispose")
        reply = dispose(entries, handles, HandleKind::document);
    else if (op == "editorDispose")
        reply = dispose(entries, handles, HandleKind::editor);
    else
        throw RequestError("unknown operation \"" + op + "\"");
    return codec::encodeSuccessReply(reply);
}

// Every QPDFExc is reported as damage whatever its error code; password failures do not arrive as
// one from an open, since openDocument has turned them into a PasswordError. A detail of "unable
// to find trailer dictionary" gives "damaged PDF: unable to find trailer dictionary".
std::string engineErrorText(const std::exception& error)
{
    if (const auto* pdfError = dynamic_cast<const QPDFExc*>(&error)) {
        // qpdf prefixes its messages with the input's name; the caller needs only the message.
        const std::string message = pdfError->getMessageDetail();
        return message.empty() ? std::string("damaged PDF") : "damaged PDF: " + message;
    }
    return error.what();
}

} // namespace folioforge

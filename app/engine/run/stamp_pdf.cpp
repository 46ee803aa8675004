#include "engine/run/stamp_pdf.h"

#include "common/async.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/worker.h"
#include "engine/pdf/watermark_stamp_patch.h"
#include "engine/pdf_editor.h"
#include "engine/pdf_errors.h"
#include "engine/run/engine_handles.h"
#include "engine/run/owner_password.h"
#include "engine/stamp/stamp_image_renderer.h"
#include "engine/stamp_placement.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <vector>

namespace dorvalink::engine {
namespace {

// Per-page growth the stamp form patch may add, and its fixed part.
constexpr std::int64_t kPatchBytesPerPage = 4096;
constexpr std::int64_t kPatchBytesFixed = 8192;

template <typename T>
using StageStep = std::function<QCoro::Task<T>()>;

// The source's own protection and the password that opened it, kept past the working editor's disposal.
struct SourceProtection {
    std::optional<QByteArray> protection;
    std::optional<QString> password;
};

// A failure of the source's document open where the page rotations decide the placement: it reaches the
// caller as it is, not as a failed open of the working editor.
struct RotationReadFailure {
    std::exception_ptr error;
};

// A failure of the stamp's preparation: limits and stops stay as they are, anything else is a font failure.
[[noreturn]] void rethrowAsFontFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfLimitException&) {
        throw;
    } catch (const JobCancelledException&) {
        throw;
    } catch (...) {
        throw PdfStageException(pdf_stage::loadFonts, std::current_exception());
    }
}

// Sorting of the failures from the composite save to the final save.
[[noreturn]] void rethrowAsSaveFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfLimitException&) {
        throw;
    } catch (const JobCancelledException&) {
        throw;
    } catch (...) {
        if (isOutOfSpaceError(std::current_exception()))
            throw DiskFullException();
        throw PdfStageException(pdf_stage::secureAndSave, std::current_exception());
    }
}

// A failure of the engine's open: a password problem becomes its own type, the rest a failed open.
[[noreturn]] void rethrowAsOpenFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfPasswordRequiredException&) {
        throw;
    } catch (const PdfWrongPasswordException&) {
        throw;
    } catch (const JobCancelledException&) {
        throw;
    } catch (...) {
    }
    mapEnginePasswordError(error);
    throw PdfStageException(pdf_stage::openSource, error);
}

// A limit met anywhere in the run names the source it was met in, so that the user knows which file to
// change; everything else passes as it is.
[[noreturn]] void rethrowNamingTheSource(std::exception_ptr error, const QString& sourcePath)
{
    try {
        std::rethrow_exception(error);
    } catch (const PdfLimitException& limit) {
        if (limit.sourcePath())
            throw;
        throw PdfLimitException(limit.reason(), sourcePath, limit.pageNumber());
    }
}

EditorSaveOptions intermediateSave(bool garbageCollect)
{
    EditorSaveOptions options;
    options.compress = false;
    options.garbageCollect = garbageCollect;
    // The app's own reader works on these saves and refuses encrypted input; the final save decides
    // what protection the output gets.
    options.withoutSourceEncryption = true;
    return options;
}

QCoro::Task<std::shared_ptr<DataSource>> openStampInput(std::shared_ptr<PdfInputCache> cache, QString path)
{
    if (!cache)
        co_return std::make_shared<FileDataSource>(path);
    QCoro::Task<std::shared_ptr<DataSource>> reading = readThroughInputCache(*cache, path);
    co_return co_await std::move(reading);
}

// The engine as one stamp run uses it: every operation the run starts is watched by the run's cancel group
// (when it has one), so that a stop cancels the engine job in flight instead of waiting for it to end.
// Disposals are not watched: they must run after a stop too.
struct RunEngine {
    PdfEngineClient* client;
    EngineCancelGroupPtr cancel;

    template <typename T>
    EngineOperation<T> watch(EngineOperation<T> operation) const
    {
        return watchedBy(cancel, std::move(operation));
    }
};

bool placementIgnoresRotation(const StampSettings& settings)
{
    return settings.anchor == WatermarkAnchor::center && settings.offsetX == 0 && settings.offsetY == 0;
}

// The working editor, opened as openPdfEditor does: the source's document first, whose page list gives
// the page boxes and rotations, then the editor. Where the rotations decide the placement, a failure of
// the document's open is that of reading the rotations and passes unwrapped (password failures typed).
QCoro::Task<PdfEditorPtr> openWorkingEditor(RunEngine engine, std::shared_ptr<DataSource> source,
                                            std::optional<QString> password, bool rotationsDecide)
{
    PdfEngineClient& client = *engine.client;
    if (!rotationsDecide) {
        EngineOperation<PdfEditorPtr> opening = engine.watch(openPdfEditor(client, source, password));
        co_return co_await opening;
    }
    EngineDocumentPtr document;
    try {
        QCoro::Task<EngineDocumentPtr> opening = openDocumentWithTypedPasswordErrors(client, source, password, engine.cancel);
        document = co_await std::move(opening);
    } catch (...) {
        throw RotationReadFailure{std::current_exception()};
    }
    EngineOperation<PdfEditorPtr> opening = engine.watch(openPdfEditorForDocument(client, source, password, document));
    co_return co_await opening;
}

void checkPageIndex(int page, int count)
{
    if (page < 0 || page >= count)
        throw RangeError(QStringLiteral("Invalid page index %1: not in range 0..%2").arg(page).arg(count - 1));
}

// A save of `editor` (of `onlyPages` when given) opened again as a new editor, so that the later saves and
// the stamp patch handle the saved pages' objects only.
QCoro::Task<PdfEditorPtr> reopenSaved(RunEngine engine, PdfEditorPtr editor, PdfMemoryBudget budget,
                                      std::optional<QList<int>> onlyPages)
{
    auto sink = std::make_shared<BoundedBytesSink>(budget.maxPdfBytes);
    EditorSaveOptions options = intermediateSave(true);
    options.onlyPages = std::move(onlyPages);
    const EngineOperation<void> saving = engine.watch(savePdfEditor(*engine.client, editor, sink, options));
    co_await saving;
    auto saved = std::make_shared<BytesDataSource>(sink->takeSinkBytes());
    const EngineOperation<PdfEditorPtr> reopening = engine.watch(openPdfEditor(*engine.client, saved, std::nullopt));
    co_return co_await reopening;
}

// Keeps only one page of the working editor: the page index, or the first page for a preview. The
// selection is saved and opened again as the new working editor (the previous one goes only once the new
// one is open).
QCoro::Task<void> selectPages(RunEngine engine, PdfEditorPtr& working, PdfMemoryBudget budget,
                              std::optional<int> pageIndex, bool firstPageOnly)
{
    if (!pageIndex && !firstPageOnly)
        co_return;
    PdfEngineClient& client = *engine.client;
    const EngineOperation<int> counting = engine.watch(readEditorPageCount(client, working));
    const int count = co_await counting;
    const int page = pageIndex.value_or(0);
    checkPageIndex(page, count);
    const QList<int> kept{page};
    const EngineOperation<void> selecting = engine.watch(selectEditorPages(client, working, kept));
    co_await selecting;
    QCoro::Task<PdfEditorPtr> reopening = reopenSaved(engine, working, budget, std::nullopt);
    PdfEditorPtr reopened = co_await std::move(reopening);
    PdfEditorPtr previous = std::exchange(working, reopened);
    QCoro::Task<void> disposing = disposePdfEditor(client, previous);
    co_await std::move(disposing);
}

// Page `page` of the viewer's kept parse as the working editor, written out of the kept editor, which
// stays whole for the viewer's next page. A kept editor the engine failed on (not a stop) is let go, so
// that the next page parses the source again.
QCoro::Task<PdfEditorPtr> openKeptPage(RunEngine engine, ViewerSourceKeeperPtr keeper, KeptViewerSource kept,
                                       PdfMemoryBudget budget, int page)
{
    checkPageIndex(page, int(kept.pages.size()));
    const QList<int> onlyPage{page};
    try {
        QCoro::Task<PdfEditorPtr> reopening = reopenSaved(engine, kept.editor, budget, onlyPage);
        co_return co_await std::move(reopening);
    } catch (...) {
        if (!engine.cancel || !engine.cancel->isCancelled())
            keeper->release();
        throw;
    }
}

// Reads and parses the source as the working editor (the input stages of the run's report), its failures
// sorted as the open's.
QCoro::Task<PdfEditorPtr> openSourceEditor(RunEngine engine, std::shared_ptr<PdfInputCache> inputCache, QString path,
                                           std::optional<QString> password, bool rotationsDecide,
                                           std::shared_ptr<StageRecorder> recorder)
{
    const StageStep<std::shared_ptr<DataSource>> read = [&] { return openStampInput(inputCache, path); };
    QCoro::Task<std::shared_ptr<DataSource>> reading =
        runOptionalStage<std::shared_ptr<DataSource>>(recorder.get(), PdfExportStage::inputRead, read);
    const std::shared_ptr<DataSource> source = co_await std::move(reading);
    try {
        const StageStep<PdfEditorPtr> open = [&] { return openWorkingEditor(engine, source, password, rotationsDecide); };
        QCoro::Task<PdfEditorPtr> opening = runOptionalStage<PdfEditorPtr>(recorder.get(), PdfExportStage::inputParse, open);
        co_return co_await std::move(opening);
    } catch (const RotationReadFailure& failure) {
        std::rethrow_exception(failure.error);
    } catch (...) {
        rethrowAsOpenFailure(std::current_exception());
    }
}

// The viewer's kept parse of the source, made now when the keeper has none that is current. The source's
// engine document goes at once, so that the source is held parsed once.
QCoro::Task<KeptViewerSource> keptViewerSource(RunEngine engine, ViewerSourceKeeperPtr keeper, QString path,
                                               std::optional<QString> password, bool rotationsDecide)
{
    if (std::optional<KeptViewerSource> kept = keeper->current(path, password))
        co_return KeptViewerSource(*kept);
    const SourceFileStatus status = sourceFileStatusOf(path);
    QCoro::Task<PdfEditorPtr> opening =
        openSourceEditor(engine, std::make_shared<PdfInputCache>(), path, password, rotationsDecide, nullptr);
    const PdfEditorPtr editor = co_await std::move(opening);
    const KeptViewerSource parsed{editor, editor->document->pages, editor->document->sourceProtection};
    std::exception_ptr failure;
    try {
        co_await disposeEngineDocument(*engine.client, editor->document);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QCoro::Task<void> disposing = disposeEditorOnExit(*engine.client, editor, failure);
        co_await std::move(disposing);
    }
    keeper->keep(*engine.client, path, password, status, parsed);
    co_return KeptViewerSource(parsed);
}

// The media box and rotation of the source's page `sourcePage`, from the source's page list, or asked of
// the working editor (its page `page`) when the list does not have it.
QCoro::Task<EnginePageInfo> pageOfSource(RunEngine engine, PdfEditorPtr working, QList<EnginePageInfo> sourcePages,
                                         qsizetype sourcePage, int page)
{
    if (sourcePage < sourcePages.size())
        co_return sourcePages[sourcePage];
    const EngineOperation<EnginePageBox> reading = engine.watch(readPageMediaBox(*engine.client, working, page));
    const EnginePageBox box = co_await reading;
    co_return EnginePageInfo{box.width, box.height, 0, box.x, box.y};
}

StampPlacement placementOnPage(const EnginePageInfo& info, const StampImage& stamp, const StampSettings& settings)
{
    const PdfBox box{info.x, info.y, info.width, info.height};
    // The stamp turns with the page, so that it reads on every page as on an upright one.
    const int rotation = info.rotation;
    // A stamp is never enlarged and never covers more than 90 % of either side of the page as shown.
    const bool quarter = isQuarterTurn(rotation);
    const double shownWidth = quarter ? box.height : box.width;
    const double shownHeight = quarter ? box.width : box.height;
    const double scale = std::min({1.0, 0.9 * shownWidth / stamp.width, 0.9 * shownHeight / stamp.height});
    return computeStampPlacement(rotation, settings, box, stamp.width * scale, stamp.height * scale);
}

// One placement per page of the working editor, then the stamp image as one annotation on the first page.
// `sourcePages` is the source's page list, so a page's box and rotation come without a request per page.
QCoro::Task<std::vector<StampPlacement>> placeStamp(RunEngine engine, PdfEditorPtr working, int pages,
                                                    StampImage stamp, StampSettings settings,
                                                    QList<EnginePageInfo> sourcePages, std::optional<int> pageIndex,
                                                    CancellationCheck isCancelled,
                                                    std::shared_ptr<StageRecorder> recorder)
{
    std::vector<StampPlacement> placements;
    placements.reserve(size_t(std::max(pages, 0)));
    for (int page = 0; page < pages; ++page) {
        co_await yieldToEventLoop();
        throwIfCancelled(isCancelled);
        QCoro::Task<EnginePageInfo> reading =
            pageOfSource(engine, working, sourcePages, pageIndex.value_or(0) + qsizetype(page), page);
        const EnginePageInfo info = co_await std::move(reading);
        placements.push_back(placementOnPage(info, stamp, settings));
    }
    const StageStep<void> embed = [&] {
        return engineTask(engine.watch(
            addEditorImageStamp(*engine.client, working, stamp.planes, EnginePageBox{0, 0, stamp.width, stamp.height})));
    };
    QCoro::Task<void> embedding = runOptionalStage<void>(recorder.get(), PdfExportStage::stampEmbed, embed);
    co_await std::move(embedding);
    co_return placements;
}

// The stamp form patch on a worker: a whole-document parse has no place on the UI thread.
QCoro::Task<QByteArray> patchOnWorker(QByteArray composite, int pages, std::vector<StampPlacement> placements,
                                      std::int64_t maxPdfBytes)
{
    QCoro::Task<QByteArray> patching =
        onWorker([composite = std::move(composite), pages, placements = std::move(placements)]() mutable {
            return flattenWatermarkStamp(std::move(composite), pages, placements);
        });
    QByteArray patched = co_await std::move(patching);
    if (patched.size() > maxPdfBytes)
        throw PdfLimitException(PdfLimitReason::pdfBytes);
    co_return patched;
}

EditorSaveOptions finalSaveOptions(const StampSettings& settings, bool singlePage, const SourceProtection& source)
{
    EditorSaveOptions options;
    options.compress = true;
    options.garbageCollect = true;
    // Previews and viewer pages are never protected: they stay in memory and are only shown.
    if (singlePage)
        return options;
    if (settings.protectPdf) {
        PdfPermissions permissions;
        permissions.print = settings.allowPrinting;
        permissions.highQualityPrint = settings.allowPrinting;
        permissions.modify = settings.allowEditing;
        permissions.copy = settings.allowCopying;
        permissions.annotate = settings.allowEditing;
        permissions.fillForms = settings.allowEditing;
        permissions.extractForAccessibility = true;
        permissions.assemble = settings.allowEditing;
        const QString userPassword =
            settings.requireOpenPassword && !settings.openPassword.isEmpty() ? settings.openPassword : QString();
        options.encryption = EncryptWith{newOwnerPassword(), userPassword, PdfEncryptionAlgorithm::aes128, permissions};
    } else if (source.protection) {
        // The recipe does not protect the output, but the source was protected: its protection is carried
        // over as it is, so the output opens exactly as the source did, with the source's own user and owner
        // passwords and permissions, whichever of the two passwords the source was opened with.
        options.encryption = CopyProtection{*source.protection, source.password.value_or(QString())};
    }
    return options;
}

// Steps from the final open to the output bytes; the final editor goes on every path, and before the
// output is gathered into one buffer, so that its parsed document and source bytes are freed first.
QCoro::Task<QByteArray> saveOutput(RunEngine engine, QByteArray document, EditorSaveOptions options,
                                   PdfMemoryBudget budget, CancellationCheck isCancelled,
                                   std::shared_ptr<StageRecorder> recorder)
{
    auto source = std::make_shared<BytesDataSource>(std::move(document));
    PdfEngineClient& client = *engine.client;
    const StageStep<PdfEditorPtr> open = [&] { return engineTask(engine.watch(openPdfEditor(client, source, std::nullopt))); };
    QCoro::Task<PdfEditorPtr> opening = runOptionalStage<PdfEditorPtr>(recorder.get(), PdfExportStage::finalOpen, open);
    PdfEditorPtr finalEditor = co_await std::move(opening);
    source.reset();
    std::exception_ptr failure;
    auto sink = std::make_shared<BoundedBytesSink>(budget.maxPdfBytes);
    try {
        const StageStep<void> save = [&] { return engineTask(engine.watch(savePdfEditor(client, finalEditor, sink, options))); };
        QCoro::Task<void> saving = runOptionalStage<void>(recorder.get(), PdfExportStage::finalCompressEncrypt, save);
        co_await std::move(saving);
        throwIfCancelled(isCancelled);
    } catch (...) {
        failure = std::current_exception();
    }
    QCoro::Task<void> disposing = disposeEditorOnExit(client, finalEditor, failure);
    co_await std::move(disposing);
    co_return sink->takeSinkBytes();
}

bool wasStopped(const RunEngine& engine, const CancellationCheck& isCancelled)
{
    return (engine.cancel && engine.cancel->isCancelled()) || (isCancelled && isCancelled());
}

// The parse the run keeps of `path`, opened now (read through the input cache) when none is kept for the
// file as it is; none when the file is not kept or does not open for keeping.
QCoro::Task<EngineDocumentPtr> keptDocumentOf(RunEngine engine, KeptStampSource& kept,
                                              std::shared_ptr<PdfInputCache> inputCache, QString path,
                                              std::optional<QString> password, PdfMemoryBudget budget,
                                              CancellationCheck isCancelled, std::shared_ptr<StageRecorder> recorder)
{
    std::optional<SourceFileStatus> status;
    try {
        status = sourceFileStatusOf(path);
    } catch (const FileSystemError&) {
    }
    if (!status || !status->regular || !isKeepableSourceSize(status->size, budget) || kept.isRefused(path, password, *status))
        co_return EngineDocumentPtr();
    if (EngineDocumentPtr document = kept.documentFor(path, password, *status))
        co_return EngineDocumentPtr(document);
    // A parse kept of another source or of an older version of this file goes before the new one is made.
    kept.drop();
    try {
        const StageStep<std::shared_ptr<DataSource>> read = [&] { return openStampInput(inputCache, path); };
        QCoro::Task<std::shared_ptr<DataSource>> reading =
            runOptionalStage<std::shared_ptr<DataSource>>(recorder.get(), PdfExportStage::inputRead, read);
        const std::shared_ptr<DataSource> source = co_await std::move(reading);
        const StageStep<EngineDocumentPtr> open = [&] {
            return engineTask(engine.watch(openEngineDocument(*engine.client, source, password)));
        };
        QCoro::Task<EngineDocumentPtr> opening =
            runOptionalStage<EngineDocumentPtr>(recorder.get(), PdfExportStage::inputParse, open);
        EngineDocumentPtr document = co_await std::move(opening);
        kept.keep(*engine.client, path, password, *status, document);
        co_return EngineDocumentPtr(document);
    } catch (const JobCancelledException&) {
        throw;
    } catch (...) {
        if (wasStopped(engine, isCancelled))
            throw;
    }
    // The usual road opens the file again and reports its failure as it always has.
    kept.refuse(path, password, *status);
    co_return EngineDocumentPtr();
}

// What the stamp on a kept document draws on each page: the form's box as the engine writes it and one
// matrix per page. None when a page has no drawable placement (the usual road reports that).
std::optional<DocumentStamp> documentStampOf(const EngineDocument& document, const StampImage& stamp,
                                             const StampSettings& settings)
{
    DocumentStamp drawn;
    drawn.planes = stamp.planes;
    drawn.width = stamp.width;
    drawn.height = stamp.height;
    drawn.formName = kWatermarkFormName;
    const double boxWidth = watermarkFormSideAsWritten(stamp.width);
    const double boxHeight = watermarkFormSideAsWritten(stamp.height);
    if (document.pages.size() != qsizetype(document.pageCount) || document.pageCount <= 0 || !(boxWidth > 0) || !(boxHeight > 0))
        return std::nullopt;
    drawn.matrices.reserve(std::size_t(document.pageCount));
    for (const EnginePageInfo& page : document.pages) {
        const StampPlacement placement = placementOnPage(page, stamp, settings);
        if (!isDrawableWatermarkPlacement(placement))
            return std::nullopt;
        drawn.matrices.push_back(watermarkPlacementMatrix(placement, boxWidth, boxHeight));
    }
    return drawn;
}

// The output of a source the run keeps parsed: the stamp drawn, the document saved and the stamp taken
// off again in one engine request. None when the source is not kept or its request failed: the caller then
// takes the usual road, which gives the same output or reports the failure as it always has. A failed
// request leaves the kept document as it was for the next output.
QCoro::Task<std::optional<QByteArray>> stampKeptSource(RunEngine engine, std::shared_ptr<KeptStampSource> kept,
                                                       std::shared_ptr<PdfInputCache> inputCache, QString path,
                                                       StampSettings settings, std::optional<QString> password,
                                                       StampImage stamp, PdfMemoryBudget budget,
                                                       CancellationCheck isCancelled,
                                                       std::shared_ptr<StageRecorder> recorder)
{
    QCoro::Task<EngineDocumentPtr> finding =
        keptDocumentOf(engine, *kept, inputCache, path, password, budget, isCancelled, recorder);
    const EngineDocumentPtr document = co_await std::move(finding);
    if (!document)
        co_return std::optional<QByteArray>();
    throwIfCancelled(isCancelled);
    std::optional<DocumentStamp> drawn;
    try {
        drawn = documentStampOf(*document, stamp, settings);
    } catch (const ArgumentError&) {
    }
    if (!drawn)
        co_return std::optional<QByteArray>();
    if (recorder)
        recorder->addPagesSeen(document->pageCount);

    const SourceProtection protection{document->sourceProtection, password};
    auto sink = std::make_shared<BoundedBytesSink>(budget.maxPdfBytes);
    try {
        const StageStep<void> save = [&] {
            return engineTask(engine.watch(stampAndSaveDocument(*engine.client, document, std::move(*drawn), sink,
                                                                finalSaveOptions(settings, false, protection))));
        };
        QCoro::Task<void> saving = runOptionalStage<void>(recorder.get(), PdfExportStage::finalCompressEncrypt, save);
        co_await std::move(saving);
    } catch (const JobCancelledException&) {
        throw;
    } catch (...) {
        if (wasStopped(engine, isCancelled))
            throw;
        co_return std::optional<QByteArray>();
    }
    throwIfCancelled(isCancelled);
    co_return std::optional<QByteArray>(sink->takeSinkBytes());
}

// The run's stamp image, from the process's cache when it was drawn before (or is being drawn).
QCoro::Task<StampImage> prepareRunStampImage(const QString& text, const StampSettings& settings,
                                             const StampPdfOptions& options)
{
    StampFontInputs fonts{options.preparedFonts, options.primaryFontBytes, options.fallbackFontBytes,
                          options.primaryCoverage};
    return prepareStampImage(processStampImageCaches(), text, stampImageStyleOf(settings), std::move(fonts),
                             StampImageForm::planes);
}

QCoro::Task<QByteArray> runStampSteps(PdfStampEngine engine, std::shared_ptr<PdfInputCache> inputCache, QString path,
                                      StampSettings settings, CancellationCheck isCancelled,
                                      std::optional<QString> sourcePassword, QString text, StampPdfOptions options)
{
    PdfEngineClient& client = engine.engineClient();
    const RunEngine run{&client, options.engineCancel};
    const std::shared_ptr<StageRecorder> recorder = options.recorder;

    throwIfCancelled(isCancelled);
    if (trimText(text).isEmpty())
        throw PdfStageException(pdf_stage::drawWatermark, QStringLiteral("워터마크 문구가 비어 있습니다."));
    const QFileInfo file(path);
    if (!file.exists())
        throw PdfStageException(pdf_stage::readSource, QStringLiteral("파일을 찾을 수 없습니다: ") + path);
    if (file.size() < 0 || file.size() > engine.budget.maxPdfBytes)
        throw PdfLimitException(PdfLimitReason::pdfBytes);

    StampImage stamp;
    try {
        const StageStep<StampImage> prepare = [&] { return prepareRunStampImage(text, settings, options); };
        QCoro::Task<StampImage> preparing = runOptionalStage<StampImage>(recorder.get(), PdfExportStage::stampPrepare, prepare);
        stamp = co_await std::move(preparing);
    } catch (...) {
        rethrowAsFontFailure(std::current_exception());
    }
    throwIfCancelled(isCancelled);

    const bool singlePage = options.firstPageOnly || options.pageIndex.has_value();
    if (options.keptSource && !singlePage && !settings.rasterizePages) {
        QCoro::Task<std::optional<QByteArray>> stamping =
            stampKeptSource(run, options.keptSource, inputCache, path, settings, sourcePassword, stamp, engine.budget,
                            isCancelled, recorder);
        std::optional<QByteArray> output = co_await std::move(stamping);
        if (output)
            co_return std::move(*output);
    }

    // The page rotations come from the working editor's own open of the source's document: no open of its
    // own. The stamp turns with every page; where the anchor is the centre without offsets the placement
    // itself does not depend on them, and a failed open is then the editor's.
    const bool rotationsDecide = !placementIgnoresRotation(settings);
    // The viewer's pages come out of the parse its keeper holds; every other run parses the source itself.
    std::optional<KeptViewerSource> kept;
    PdfEditorPtr working;
    QList<EnginePageInfo> sourcePages;
    SourceProtection protection;
    if (options.viewerSource && options.pageIndex) {
        QCoro::Task<KeptViewerSource> keeping =
            keptViewerSource(run, options.viewerSource, path, sourcePassword, rotationsDecide);
        kept = co_await std::move(keeping);
        sourcePages = kept->pages;
        protection = SourceProtection{kept->protection, kept->editor->password};
    } else {
        QCoro::Task<PdfEditorPtr> opening = openSourceEditor(run, inputCache, path, sourcePassword, rotationsDecide, recorder);
        working = co_await std::move(opening);
        sourcePages = working->document->pages;
        protection = SourceProtection{working->document->sourceProtection, working->password};
    }

    // The working editor lives until its composite is saved; every failure on the way disposes it.
    std::exception_ptr failure;
    int pages = 0;
    std::vector<StampPlacement> placements;
    auto composite = std::make_shared<BoundedBytesSink>(engine.budget.maxPdfBytes);
    try {
        if (kept) {
            QCoro::Task<PdfEditorPtr> opening =
                openKeptPage(run, options.viewerSource, *kept, engine.budget, *options.pageIndex);
            working = co_await std::move(opening);
        } else {
            // What the run needs of the source's document is taken: its engine copy goes now rather than
            // with the editor, so that the source is held parsed once, not twice.
            QCoro::Task<void> disposingDocument = disposeEngineDocument(client, working->document);
            co_await std::move(disposingDocument);
            QCoro::Task<void> selecting = selectPages(run, working, engine.budget, options.pageIndex, options.firstPageOnly);
            co_await std::move(selecting);
        }
        const EngineOperation<int> counting = run.watch(readEditorPageCount(client, working));
        pages = co_await counting;
        if (recorder)
            recorder->addPagesSeen(pages);

        try {
            QCoro::Task<std::vector<StampPlacement>> placing =
                placeStamp(run, working, pages, stamp, settings, sourcePages, options.pageIndex, isCancelled, recorder);
            placements = co_await std::move(placing);
        } catch (const JobCancelledException&) {
            throw;
        } catch (...) {
            throw PdfStageException(pdf_stage::drawWatermark, std::current_exception());
        }

        try {
            const StageStep<void> save = [&] {
                return engineTask(run.watch(savePdfEditor(client, working, composite, intermediateSave(false))));
            };
            QCoro::Task<void> saving = runOptionalStage<void>(recorder.get(), PdfExportStage::compositeSave, save);
            co_await std::move(saving);
            throwIfCancelled(isCancelled);
            if (composite->total() + std::int64_t(pages) * kPatchBytesPerPage + kPatchBytesFixed > engine.budget.maxPdfBytes)
                throw PdfLimitException(PdfLimitReason::pdfBytes);
        } catch (...) {
            rethrowAsSaveFailure(std::current_exception());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        QCoro::Task<void> disposing = disposeEditorOnExit(client, working, failure);
        co_await std::move(disposing);
    } catch (...) {
        if (failure)
            throw;
        rethrowAsSaveFailure(std::current_exception());
    }

    try {
        // The composite is gathered into one buffer once its editor is gone, with room for the patch to
        // append its update in place.
        QByteArray bytes = composite->takeSinkBytes(qsizetype(pages) * kPatchBytesPerPage + kPatchBytesFixed);
        composite.reset();
        const StageStep<QByteArray> patch = [&] {
            return patchOnWorker(std::move(bytes), pages, std::move(placements), engine.budget.maxPdfBytes);
        };
        QCoro::Task<QByteArray> patching = runOptionalStage<QByteArray>(recorder.get(), PdfExportStage::compositePatch, patch);
        QByteArray patched = co_await std::move(patching);

        if (settings.rasterizePages) {
            QCoro::Task<QByteArray> rasterizing = rasterizePdfPages(engine, std::move(patched), settings.rasterDpi, recorder,
                                                                    options.rasterProgress, isCancelled, run.cancel);
            patched = co_await std::move(rasterizing);
        }
        throwIfCancelled(isCancelled);
        QCoro::Task<QByteArray> saving = saveOutput(run, std::move(patched), finalSaveOptions(settings, singlePage, protection),
                                                    engine.budget, isCancelled, recorder);
        co_return co_await std::move(saving);
    } catch (...) {
        rethrowAsSaveFailure(std::current_exception());
    }
}

} // namespace

void drawStampImageAhead(QString text, const StampSettings& settings, const StampPdfOptions& options)
{
    // The cache keeps the drawing under its key from the start; the task itself is not awaited here.
    QCoro::Task<StampImage> drawing = prepareRunStampImage(text, settings, options);
    Q_UNUSED(drawing);
}

QCoro::Task<QByteArray> stampPdf(PdfStampEngine engine, std::shared_ptr<PdfInputCache> inputCache, QString path,
                                 StampSettings settings, CancellationCheck isCancelled,
                                 std::optional<QString> sourcePassword, QString text, StampPdfOptions options)
{
    const EngineCancelGroupPtr engineCancel = options.engineCancel;
    const QString sourcePath = path;
    QCoro::Task<QByteArray> running = runStampSteps(std::move(engine), std::move(inputCache), std::move(path),
                                                    std::move(settings), isCancelled, std::move(sourcePassword),
                                                    std::move(text), std::move(options));
    try {
        co_return co_await std::move(running);
    } catch (...) {
        // A step that failed because the run was stopped (an engine job cancelled where it stood, its
        // failure then sorted as that step's) ends as the stop it is.
        if ((engineCancel && engineCancel->isCancelled()) || (isCancelled && isCancelled()))
            throw JobCancelledException();
        rethrowNamingTheSource(std::current_exception(), sourcePath);
    }
}

} // namespace dorvalink::engine

#include "engine/run/stamp_pdf.h"

#include "common/async.h"
#include "common/errors.h"
#include "common/text.h"
#include "engine/pdf/watermark_stamp_patch.h"
#include "engine/pdf_editor.h"
#include "engine/pdf_errors.h"
#include "engine/run/engine_handles.h"
#include "engine/run/owner_password.h"
#include "engine/stamp/stamp_image_renderer.h"
#include "engine/stamp_placement.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace dorvalink::engine {
namespace {

// Per-page growth the stamp form patch may add, and its fixed part.
constexpr std::int64_t kPatchBytesPerPage = 4096;
constexpr std::int64_t kPatchBytesFixed = 8192;

// What the working editor knows about the source's own protection, kept past its disposal.
struct SourceProtection {
    std::optional<PdfEncryptionAlgorithm> algorithm;
    std::optional<PdfPermissions> permissions;
    std::optional<QString> password;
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

QCoro::Task<std::shared_ptr<DataSource>> openStampInput(PdfInputCache* cache, QString path)
{
    if (cache)
        co_return co_await readThroughInputCache(*cache, path);
    co_return std::make_shared<FileDataSource>(path);
}

bool placementIgnoresRotation(const StampSettings& settings)
{
    return settings.anchor == WatermarkAnchor::center && settings.offsetX == 0 && settings.offsetY == 0;
}

// The rotation of every page of the source, in page order.
QCoro::Task<std::vector<int>> readPageRotations(PdfEngineClient& client, std::shared_ptr<DataSource> source,
                                                std::optional<QString> password)
{
    // A password that is missing or wrong is reported as one, whichever open meets it first.
    const EngineDocumentPtr document = co_await openDocumentWithTypedPasswordErrors(client, source, password);
    std::vector<int> rotations;
    for (const EnginePageInfo& page : document->pages)
        rotations.push_back(page.rotation);
    co_await disposeDocumentOnExit(client, document, nullptr);
    co_return rotations;
}

// Keeps only one page of the working editor: the page index, or the first page for a preview. The
// selection is saved without the pages left out and opened again as the new working editor (the previous
// one goes only once the new one is open), so that the later saves and the stamp patch handle one page's
// objects instead of the whole document's.
QCoro::Task<void> selectPages(PdfEngineClient& client, PdfEditorPtr& working, const PdfMemoryBudget& budget,
                              std::optional<int> pageIndex, bool firstPageOnly)
{
    if (!pageIndex && !firstPageOnly)
        co_return;
    const int count = co_await readEditorPageCount(client, working);
    const int page = pageIndex.value_or(0);
    if (page < 0 || page >= count)
        throw RangeError(QStringLiteral("Invalid page index %1: not in range 0..%2").arg(page).arg(count - 1));
    const QList<int> kept{page};
    co_await selectEditorPages(client, working, kept);
    auto sink = std::make_shared<BoundedBytesSink>(budget.maxPdfBytes);
    co_await savePdfEditor(client, working, sink, intermediateSave(true));
    auto selection = std::make_shared<BytesDataSource>(sink->takeSinkBytes());
    PdfEditorPtr reopened = co_await openPdfEditor(client, selection, std::nullopt);
    PdfEditorPtr previous = std::exchange(working, reopened);
    co_await disposePdfEditor(client, previous);
}

// One placement per page of the working editor, then the stamp image as one annotation on the first page.
QCoro::Task<std::vector<StampPlacement>> placeStamp(PdfEngineClient& client, const PdfEditorPtr& working, int pages,
                                                    const StampImage& stamp, const StampSettings& settings,
                                                    const std::vector<int>& rotations, std::optional<int> pageIndex,
                                                    const CancellationCheck& isCancelled,
                                                    StageRecorder* recorder)
{
    std::vector<StampPlacement> placements;
    placements.reserve(size_t(std::max(pages, 0)));
    for (int page = 0; page < pages; ++page) {
        co_await yieldToEventLoop();
        throwIfCancelled(isCancelled);
        const EnginePageBox box = co_await readPageMediaBox(client, working, page);
        // A stamp is never enlarged and never covers more than 90 % of either side of the page.
        const double scale = std::min({1.0, 0.9 * box.width / stamp.width, 0.9 * box.height / stamp.height});
        const size_t sourcePage = size_t(pageIndex.value_or(0) + page);
        const int rotation = sourcePage < rotations.size() ? rotations[sourcePage] : 0;
        placements.push_back(computeStampPlacement(rotation, settings, box,
                                                   stamp.width * scale, stamp.height * scale));
    }
    co_await runOptionalStage<void>(recorder, PdfExportStage::stampEmbed, [&] {
        return engineTask(addEditorImageStamp(client, working, stamp.pngBytes, EnginePageBox{0, 0, stamp.width, stamp.height}));
    });
    co_return placements;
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
    } else if (source.algorithm) {
        // The recipe does not protect the output, but the source was protected: its protection is carried
        // over, opening with the password it opened with. The owner password is a fresh random one, so
        // the source's permissions still bind (an empty owner password would grant everything).
        options.encryption = EncryptWith{newOwnerPassword(), source.password.value_or(QString()), *source.algorithm,
                                         source.permissions.value_or(PdfPermissions::all())};
    }
    return options;
}

// Steps from the final open to the output bytes; the final editor goes on every path.
QCoro::Task<QByteArray> saveOutput(PdfEngineClient& client, QByteArray document, EditorSaveOptions options,
                                   const PdfMemoryBudget& budget, const CancellationCheck& isCancelled,
                                   StageRecorder* recorder)
{
    auto source = std::make_shared<BytesDataSource>(std::move(document));
    PdfEditorPtr finalEditor = co_await runOptionalStage<PdfEditorPtr>(recorder, PdfExportStage::finalOpen, [&] {
        return engineTask(openPdfEditor(client, source, std::nullopt));
    });
    source.reset();
    std::exception_ptr failure;
    QByteArray output;
    try {
        auto sink = std::make_shared<BoundedBytesSink>(budget.maxPdfBytes);
        co_await runOptionalStage<void>(recorder, PdfExportStage::finalCompressEncrypt, [&] {
            return engineTask(savePdfEditor(client, finalEditor, sink, options));
        });
        throwIfCancelled(isCancelled);
        output = sink->takeSinkBytes();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await disposeEditorOnExit(client, finalEditor, failure);
    co_return output;
}

} // namespace

QCoro::Task<QByteArray> stampPdf(PdfStampEngine engine, PdfInputCache* inputCache, QString path,
                                 StampSettings settings, CancellationCheck isCancelled,
                                 std::optional<QString> sourcePassword, QString text, StampPdfOptions options)
{
    PdfEngineClient& client = engine.engineClient();
    StageRecorder* recorder = options.recorder;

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
        stamp = co_await runOptionalStage<StampImage>(recorder, PdfExportStage::stampPrepare, [&] {
            StampFontInputs fonts{options.preparedFonts, options.primaryFontBytes, options.fallbackFontBytes,
                                  options.primaryCoverage};
            return prepareStampImage(processStampImageCaches(), text, stampImageStyleOf(settings), std::move(fonts));
        });
    } catch (...) {
        rethrowAsFontFailure(std::current_exception());
    }
    throwIfCancelled(isCancelled);

    const std::shared_ptr<DataSource> source = co_await runOptionalStage<std::shared_ptr<DataSource>>(
        recorder, PdfExportStage::inputRead, [&] { return openStampInput(inputCache, path); });

    std::vector<int> rotations;
    if (!placementIgnoresRotation(settings))
        rotations = co_await readPageRotations(client, source, sourcePassword);

    PdfEditorPtr working;
    try {
        working = co_await runOptionalStage<PdfEditorPtr>(recorder, PdfExportStage::inputParse, [&] {
            return engineTask(openPdfEditor(client, source, sourcePassword));
        });
    } catch (...) {
        rethrowAsOpenFailure(std::current_exception());
    }

    // The working editor lives until the stamp form is patched in; every failure on the way disposes it.
    const SourceProtection protection{working->sourceAlgorithm, working->sourcePermissions, working->password};
    std::exception_ptr failure;
    QByteArray patched;
    try {
        co_await selectPages(client, working, engine.budget, options.pageIndex, options.firstPageOnly);
        const int pages = co_await readEditorPageCount(client, working);
        if (recorder)
            recorder->addPagesSeen(pages);

        std::vector<StampPlacement> placements;
        try {
            placements = co_await placeStamp(client, working, pages, stamp, settings, rotations, options.pageIndex,
                                             isCancelled, recorder);
        } catch (const JobCancelledException&) {
            throw;
        } catch (...) {
            throw PdfStageException(pdf_stage::drawWatermark, std::current_exception());
        }

        try {
            auto sink = std::make_shared<BoundedBytesSink>(engine.budget.maxPdfBytes);
            co_await runOptionalStage<void>(recorder, PdfExportStage::compositeSave, [&] {
                return engineTask(savePdfEditor(client, working, sink, intermediateSave(false)));
            });
            throwIfCancelled(isCancelled);
            if (sink->total() + std::int64_t(pages) * kPatchBytesPerPage + kPatchBytesFixed > engine.budget.maxPdfBytes)
                throw PdfLimitException(PdfLimitReason::pdfBytes);
            patched = runOptionalStageSync(recorder, PdfExportStage::compositePatch, [&] {
                QByteArray result = flattenWatermarkStamp(sink->takeSinkBytes(), pages, placements);
                if (result.size() > engine.budget.maxPdfBytes)
                    throw PdfLimitException(PdfLimitReason::pdfBytes);
                return result;
            });
        } catch (...) {
            rethrowAsSaveFailure(std::current_exception());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await disposeEditorOnExit(client, working, failure);
    } catch (...) {
        if (failure)
            throw;
        rethrowAsSaveFailure(std::current_exception());
    }

    try {
        if (settings.rasterizePages)
            patched = co_await rasterizePdfPages(engine, std::move(patched), settings.rasterDpi, recorder,
                                                 options.rasterProgress, isCancelled);
        throwIfCancelled(isCancelled);
        const bool singlePage = options.firstPageOnly || options.pageIndex.has_value();
        co_return co_await saveOutput(client, std::move(patched), finalSaveOptions(settings, singlePage, protection),
                                      engine.budget, isCancelled, recorder);
    } catch (...) {
        rethrowAsSaveFailure(std::current_exception());
    }
}

} // namespace dorvalink::engine

// Stamps one PDF the way an export stamps each output: the same stamp run with an input cache, a stage
// recorder and prepared fonts, and the export's atomic write (temporary sibling, no-replace rename).

#include "event_loop_stall_probe.h"
#include "stamp_arguments.h"

#include "common/errors.h"
#include "common/json.h"
#include "export/atomic_write.h"
#include "export/describe_error.h"
#include "export/export_stage_recorder.h"
#include "engine/fonts/font_fallback.h"
#include "engine/fonts/font_file_reader.h"
#include "engine/run/pdf_input_cache.h"
#include "engine/run/stamp_pdf.h"
#include "engine/stamp_settings.h"
#include "platform/page_memory_reuse.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace dorvalink;

namespace {

// The recipe's font through the app's guarded reader: a FIFO, a device or anything else that is not a
// regular font file is refused instead of read without end.
std::optional<QByteArray> readRecipeFont(const std::optional<QString>& path)
{
    // A recipe without a font path is not an error: the caller goes on with no primary font and no
    // coverage.
    if (!path)
        return std::nullopt;
    const std::optional<engine::FontFileBytes> font = engine::readFontFile(*path);
    if (!font)
        throw FileSystemError(QStringLiteral("Not a usable font file (a regular .ttf, .otf or .ttc file of at most "
                                             "256 MiB), path = '%1'").arg(*path));
    return font->bytes;
}

// Loads the font, finds a fallback, stamps and writes, each step finished before the next starts.
// A failure in one of them is printed and ends in exit code 1, but the cache clearing and the
// reports after the try block still run. The arguments come by value, so they live in the
// coroutine frame across suspensions.
QCoro::Task<int> runStamp(tools::StampArguments arguments)
{
    // Shared by the stamp options, the stall probe's callback and the final report. The dpi is 0
    // unless pages are rasterized, and the stage callback does nothing.
    const auto recorder = std::make_shared<exporting::ExportStageRecorder>(
        arguments.recipe.rasterizePages ? arguments.recipe.rasterDpi : 0, [](exporting::PdfExportStage) {});
    const auto inputCache = std::make_shared<engine::PdfInputCache>();
    // Constructing the probe starts its timer, so it is built only on request. It asks the
    // recorder for the last stage whenever a gap sets a new record.
    std::optional<tools::EventLoopStallProbe> stallProbe;
    if (arguments.probeStalls)
        stallProbe.emplace([recorder] { return QString::fromStdString(recorder->stageReport()["last_stage"].get<std::string>()); });
    bool succeeded = false;
    try {
        const std::optional<QByteArray> primary = readRecipeFont(arguments.recipe.fontPath);
        std::optional<engine::FontCoverage> coverage;
        if (primary)
            coverage = engine::loadFontCoverage(*primary);
        const engine::FontFallbackSources fontSources;
        QCoro::Task<engine::LoadedFontBytes> findingFallback =
            engine::findFallbackFontForText(fontSources, coverage, arguments.recipe.fontPath, arguments.text);
        const engine::LoadedFontBytes fallback = co_await std::move(findingFallback);

        engine::StampPdfOptions options;
        options.recorder = recorder;
        options.preparedFonts = engine::PreparedFonts(primary, fallback.bytes);
        const engine::StampSettings settings = engine::exportStampSettings(arguments.recipe, arguments.openPassword);
        const engine::CancellationCheck never = [] { return false; };
        QCoro::Task<QByteArray> stamping = engine::stampPdf(engine::PdfStampEngine{}, inputCache, arguments.input, settings,
                                                            never, arguments.sourcePassword, arguments.text,
                                                            std::move(options));
        const QByteArray output = co_await std::move(stamping);
        const exporting::AtomicWriteOptions writeOptions;
        QCoro::Task<void> writing = exporting::writeFileAtomically(writeOptions, output, arguments.output);
        co_await std::move(writing);
        // Reached only after the write has finished, so a file that was stamped but not saved
        // counts as failed.
        succeeded = true;
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(exporting::describeError(std::current_exception())));
    }
    engine::clearInputCache(*inputCache);
    if (stallProbe)
        std::fprintf(stderr, "longest event-loop stall: %lld ms (last stage event: %s)\n",
                     static_cast<long long>(stallProbe->longestStallMs()), qPrintable(stallProbe->longestStallWhere()));
    // Success passes 1 and 0 as the first two numbers, failure 0 and 1. The report goes to
    // standard output, the error and stall lines to standard error, so they can be redirected
    // apart.
    if (arguments.printStages)
        std::printf("%s\n", qPrintable(dumpJson(recorder->finishReport(succeeded ? 1 : 0, succeeded ? 0 : 1, 1, 0))));
    co_return succeeded ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageBuffersForReuse();
    // Qt picks its platform plugin while the application object is constructed, so the default has
    // to be set before that; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    tools::StampArguments arguments;
    try {
        arguments = tools::parseStampArguments(app.arguments().mid(1));
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        // 2 marks a bad command line, 1 a run that failed.
        return 2;
    }

    int exitCode = 1;
    // The zero timer starts the work once exec is running; an exit call made before that would not
    // end the loop.
    QTimer::singleShot(0, [&] {
        // The lambda captures nothing and takes its data as parameters, which are kept in the
        // coroutine frame; captures would be gone with the lambda object after the first
        // suspension.
        [](tools::StampArguments arguments, int* exitCode) -> QCoro::Task<void> {
            *exitCode = co_await runStamp(std::move(arguments));
            QCoreApplication::exit(*exitCode);
        }(arguments, &exitCode);
    });
    app.exec();
    return exitCode;
}

// Stamps one PDF the way an export stamps each output: the same stamp run with an input cache, a stage
// recorder and prepared fonts, and the export's atomic write (temporary sibling, no-replace rename).

#include "stamp_arguments.h"

#include "common/errors.h"
#include "common/json.h"
#include "export/atomic_write.h"
#include "export/describe_error.h"
#include "export/export_stage_recorder.h"
#include "engine/fonts/font_fallback.h"
#include "engine/run/pdf_input_cache.h"
#include "engine/run/stamp_pdf.h"
#include "engine/stamp_settings.h"
#include "platform/page_memory_reuse.h"

#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace dorvalink;

namespace {

std::optional<QByteArray> readFontFile(const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read font file, path = '%1'").arg(*path));
    return file.readAll();
}

QCoro::Task<int> runStamp(tools::StampArguments arguments)
{
    exporting::ExportStageRecorder recorder(arguments.recipe.rasterizePages ? arguments.recipe.rasterDpi : 0,
                                            [](exporting::PdfExportStage) {});
    engine::PdfInputCache inputCache;
    bool succeeded = false;
    try {
        const std::optional<QByteArray> primary = readFontFile(arguments.recipe.fontPath);
        std::optional<engine::FontCoverage> coverage;
        if (primary)
            coverage = engine::loadFontCoverage(*primary);
        const engine::FontFallbackSources fontSources;
        const engine::LoadedFontBytes fallback =
            co_await engine::findFallbackFontForText(fontSources, coverage, arguments.recipe.fontPath, arguments.text);

        engine::StampPdfOptions options;
        options.recorder = &recorder;
        options.preparedFonts = engine::PreparedFonts(primary, fallback.bytes);
        const engine::StampSettings settings = engine::exportStampSettings(arguments.recipe, arguments.openPassword);
        const engine::CancellationCheck never = [] { return false; };
        const QByteArray output = co_await engine::stampPdf(engine::PdfStampEngine{}, &inputCache, arguments.input,
                                                            settings, never, arguments.sourcePassword, arguments.text,
                                                            std::move(options));
        const exporting::AtomicWriteOptions writeOptions;
        co_await exporting::writeFileAtomically(writeOptions, output, arguments.output);
        succeeded = true;
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(exporting::describeError(std::current_exception())));
    }
    engine::clearInputCache(inputCache);
    if (arguments.printStages)
        std::printf("%s\n", qPrintable(dumpJson(recorder.finishReport(succeeded ? 1 : 0, succeeded ? 0 : 1, 1, 0))));
    co_return succeeded ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageBuffersForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    tools::StampArguments arguments;
    try {
        arguments = tools::parseStampArguments(app.arguments().mid(1));
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }

    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        [](tools::StampArguments arguments, int* exitCode) -> QCoro::Task<void> {
            *exitCode = co_await runStamp(std::move(arguments));
            QCoreApplication::exit(*exitCode);
        }(arguments, &exitCode);
    });
    app.exec();
    return exitCode;
}

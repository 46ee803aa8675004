#include "export/export_one_output.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "export/output_names.h"
#include "platform/file_entries.h"

#include <filesystem>
#include <system_error>

namespace dorvalink::exporting {
namespace {

QCoro::Task<void> runAsStage(const StageRunner& runner, StageStep step)
{
    if (runner)
        co_await runner(std::move(step));
    else
        co_await step();
}

void throwWhenStopRequested(const ExportOutputContext& context)
{
    if (context.isStopRequested && context.isStopRequested())
        throw engine::JobCancelledException();
}

void createFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(platform::nativePath(folder).toStdString(), error);
    if (error)
        throw FileSystemError(QStringLiteral("Create folder, path = '%1'").arg(folder), error.value());
}

} // namespace

QCoro::Task<void> finalizeOutputFile(const ExportOutputContext& context, QString target, QByteArray bytes)
{
    AtomicWriteOptions options = context.writeOptions;
    options.writer = {};
    // The steps only start coroutines whose arguments are copied into their own frames, so nothing depends
    // on how long a stage runner keeps the step object.
    co_await runAsStage(context.runDiskWriteStage, [options, bytes, target] {
        return writeFileAtomically(options, bytes, target);
    });
}

QCoro::Task<void> exportOneOutput(ExportOutputContext context, QString watermarkText, QString textFolder,
                                  QString sourcePath, QString sourceFileName)
{
    RasterProgress rasterProgress = context.beginOutput ? context.beginOutput(sourceFileName) : RasterProgress{};
    throwWhenStopRequested(context);

    OutputStampRequest request{sourcePath, watermarkText, std::move(rasterProgress)};
    const QByteArray bytes = co_await context.stamp(std::move(request));
    throwWhenStopRequested(context);

    createFolder(textFolder);
    const QString target = uniqueOutputFile(textFolder, outputFileNameFor(sourceFileName, watermarkText));
    co_await runAsStage(context.runOutputFinalizeStage, [&context, target, bytes] {
        return finalizeOutputFile(context, target, bytes);
    });
    if (context.onSaved)
        context.onSaved();
}

} // namespace dorvalink::exporting

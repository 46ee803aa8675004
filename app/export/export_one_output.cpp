#include "export/export_one_output.h"

#include "common/errors.h"
#include "engine/pdf_errors.h"
#include "export/output_names.h"
#include "platform/file_entries.h"

#include <filesystem>
#include <system_error>

namespace dorvalink::exporting {
namespace {

// Tasks are made in a statement of their own and then awaited: g++ 12 ends the life of non-trivial
// temporaries inside a co_await operand at the wrong time (a use after free under ASan), so no call whose
// arguments are copied runs inside one.
QCoro::Task<void> runAsStage(const StageRunner& runner, StageStep step)
{
    QCoro::Task<void> task = runner ? runner(std::move(step)) : step();
    co_await std::move(task);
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
    // The step only starts a coroutine whose arguments are copied into its own frame, so nothing depends on
    // how long a stage runner keeps the step object.
    StageStep write = [options, bytes, target] { return writeFileAtomically(options, bytes, target); };
    QCoro::Task<void> stage = runAsStage(context.runDiskWriteStage, std::move(write));
    co_await std::move(stage);
}

QCoro::Task<ExportJobSave> makeOneOutput(ExportOutputContext context, QString watermarkText, QString textFolder,
                                         QString sourcePath, QString sourceFileName)
{
    RasterProgress rasterProgress = context.beginOutput ? context.beginOutput(sourceFileName) : RasterProgress{};
    throwWhenStopRequested(context);

    QCoro::Task<QByteArray> stamping =
        context.stamp(OutputStampRequest{sourcePath, watermarkText, std::move(rasterProgress)});
    QByteArray bytes = co_await std::move(stamping);
    throwWhenStopRequested(context);
    co_return [context = std::move(context), textFolder, fileName = outputFileNameFor(sourceFileName, watermarkText),
               bytes = std::move(bytes)] { return saveOneOutput(context, textFolder, fileName, bytes); };
}

QCoro::Task<void> saveOneOutput(ExportOutputContext context, QString textFolder, QString fileName, QByteArray bytes)
{
    createFolder(textFolder);
    const QString target = uniqueOutputFile(textFolder, fileName);
    StageStep finalize = [&context, target, bytes] { return finalizeOutputFile(context, target, bytes); };
    QCoro::Task<void> stage = runAsStage(context.runOutputFinalizeStage, std::move(finalize));
    co_await std::move(stage);
    if (context.onSaved)
        context.onSaved();
}

QCoro::Task<void> exportOneOutput(ExportOutputContext context, QString watermarkText, QString textFolder,
                                  QString sourcePath, QString sourceFileName)
{
    QCoro::Task<ExportJobSave> making =
        makeOneOutput(std::move(context), std::move(watermarkText), std::move(textFolder), std::move(sourcePath),
                      std::move(sourceFileName));
    const ExportJobSave save = co_await std::move(making);
    QCoro::Task<void> saving = save();
    co_await std::move(saving);
}

} // namespace dorvalink::exporting

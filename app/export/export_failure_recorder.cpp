/*
 * Turns a failed job's exception into text in the shared run values, from which progress snapshots
 * copy their failure lines and limit advice.
 */
#include "export/export_failure_recorder.h"

#include "engine/pdf_errors.h"
#include "export/describe_error.h"
#include "export/export_texts.h"

#include <QLoggingCategory>

namespace dorvalink::exporting {
namespace {

Q_LOGGING_CATEGORY(exportLog, "dorvalink.export")

} // namespace

void recordExportFailure(ExportRunValues& values, const ExportJob& job, const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined, so it is skipped. Errors other than a
    // processing limit leave earlier advice in place.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const engine::PdfLimitException& limit) {
            values.limitAdvice = limitStopAdvice(limit, values.dpi);
        } catch (...) {
        }
    }
    const auto label = values.jobLabels.find(&job);
    const QString jobLabel = label != values.jobLabels.end() ? label->second : QString();
    values.failureLines.append(jobLabel + QStringLiteral(": ") + describeError(error));
    qCWarning(exportLog, "PDF export failed");
}

} // namespace dorvalink::exporting

/*
 * Composes the status texts of a finished run from its counts, its duration or an error
 * description. Each text is built from Korean fragments that already hold their numbers, and
 * optional lines are appended only when their count is above zero.
 */
#include "export/export_summary.h"

#include "localization/korean_translation.h"

namespace dorvalink::exporting {

using shell::translateForState;

QString formatElapsed(std::chrono::microseconds elapsed)
{
    const qint64 micros = elapsed.count();
    // Whole minutes choose the format: 12,345,678 µs gives 0 minutes and "12.3초", while 61,500,000
    // µs gives 1 minute and 61 % 60 = 1 second.
    const qint64 minutes = micros / 60'000'000;
    if (minutes <= 0) {
        const double seconds = double(micros / 1000) / 1000.0;
        return translateForState(QString::number(seconds, 'f', 1) + QStringLiteral("초"));
    }
    return translateForState(QStringLiteral("%1분 %2초").arg(minutes).arg((micros / 1'000'000) % 60));
}

QString savedSummaryStatus(int saved, int failureCount, std::chrono::microseconds elapsed)
{
    QString status = translateForState(QStringLiteral("%1개의 PDF를 워터마크별 폴더에 저장했습니다.").arg(saved));
    // The fragment brings its own line break, so leaving it out leaves no blank line.
    if (failureCount > 0)
        status += translateForState(QStringLiteral("\n%1개는 만들지 못했습니다.").arg(failureCount));
    status += translateForState(QStringLiteral("\n소요 시간: ") + formatElapsed(elapsed));
    return status;
}

QString outOfSpaceText()
{
    return QStringLiteral("저장 공간이 부족하여 작업을 중단했습니다. 이미 저장된 PDF는 유지됩니다.");
}

QString diskFullStatus(int completed, int failed, int notAttempted)
{
    // The headline is translated here because outOfSpaceText returns it in Korean.
    return translateForState(outOfSpaceText())
           + QLatin1Char('\n')
           + translateForState(
               QStringLiteral("완료 %1개 · 실패 %2개 · 미시도 %3개").arg(completed).arg(failed).arg(notAttempted));
}

QString runErrorStatus(const QString& describedError, int saved)
{
    QString status = translateForState(QStringLiteral("PDF를 만드는 중 문제가 생겼습니다: ") + describedError);
    if (saved > 0)
        status += translateForState(QStringLiteral("\n이미 저장된 %1개 파일은 유지됩니다.").arg(saved));
    return status;
}

QString nothingSavedStatus()
{
    return translateForState(QStringLiteral("저장된 PDF가 없습니다. 아래 파일별 오류를 확인해 주세요."));
}

} // namespace dorvalink::exporting

#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace dorvalink::exporting {

// What the progress dialog's workload line tells: all pages and the largest page as shown.
struct ExportWorkload {
    int totalPages = 0;
    int largestWidthMm = 0;
    int largestHeightMm = 0;

    bool operator==(const ExportWorkload&) const = default;
};

// One page as the native PDF editing engine lists it: size in points and rotation in degrees.
struct EnginePageSize {
    double width = 0;
    double height = 0;
    int rotation = 0;
};

// Answers the password for a document that asks for one, or none.
using PasswordProvider = std::function<std::optional<QString>()>;

// Page sizes through Qt PDF (PDFium). Password trouble fails with PdfPasswordRequiredException or
// PdfWrongPasswordException; a file it cannot read with a PdfStageException.
std::vector<QSizeF> qtPdfPageSizes(const QString& sourcePath, const PasswordProvider& providePassword);

// Where the pre-flight takes its page measurements from.
struct ExportWorkloadProbe {
    // Page sizes in points as the rendering component reports them; the document is opened without a
    // password first and asks `providePassword` when it needs one. Closed before this returns.
    std::function<std::vector<QSizeF>(const QString& sourcePath, const PasswordProvider& providePassword)>
        renderedPageSizes = qtPdfPageSizes;
    // The engine's page list of the source, opened with its password (the engine document is disposed
    // before the result is given).
    std::function<QCoro::Task<std::vector<EnginePageSize>>(QString sourcePath, std::optional<QString> password)>
        enginePages;
    // The memory the rasteriser needs for a page bitmap of this many pixels.
    std::function<std::int64_t(std::int64_t pixels)> renderMemoryEstimate;
};

// A provider that answers `password` on its first call and none afterwards, so that a wrong stored
// password is tried once.
PasswordProvider providePasswordOnce(std::optional<QString> password);

// Whether a page of this size (points) rasterised at `dpi` stays inside the bitmap limits: each side from
// 1 to 40,000,000 pixels, at most 40,000,000 pixels, and a render memory estimate within 192 MiB.
bool pageFitsRasterLimits(QSizeF pagePoints, int dpi, const std::function<std::int64_t(std::int64_t)>& renderMemoryEstimate);

// Measures the sources before a run. Refuses (PdfLimitException with the source, and for a page also its
// number) a source larger than 128 MiB or missing and, when `dpi` is given, a page whose bitmap would break
// the limits; counts the pages and finds the largest page through the engine. `isCancelled` is checked
// before each source and each page (JobCancelledException).
QCoro::Task<ExportWorkload> analyzeExportWorkload(ExportWorkloadProbe probe, QStringList sources,
                                                  QHash<QString, QString> passwords, std::optional<int> dpi,
                                                  std::function<bool()> isCancelled);

} // namespace dorvalink::exporting

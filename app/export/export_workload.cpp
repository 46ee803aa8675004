/*
 * Measures the sources of a run before it starts and stops at the first one that breaks a limit.
 * For each source the file size is checked first, then, if pages will be rasterised, the bitmap
 * size of each page, and last the engine's page list is read for the page count and the largest
 * page. Page sizes for the bitmap check come from the probe's renderer, those for the summary from
 * its engine. Cancelling and limits both surface as exceptions, so a workload is returned only
 * when every source passed.
 */
#include "export/export_workload.h"

#include "common/async.h"
#include "engine/pdf_errors.h"
#include "engine/pdf_memory_budget.h"
#include "export/output_names.h"
#include "platform/file_entries.h"

#include <QPdfDocument>

#include <cmath>
#include <sys/stat.h>

namespace dorvalink::exporting {
namespace {

using engine::PdfLimitException;
using engine::PdfLimitReason;

// A missing file gives -1, which keeps it apart from an empty file of size 0.
std::int64_t fileSizeOrMinusOne(const QString& path)
{
    struct stat status {};
    if (::stat(platform::nativePath(path).constData(), &status) != 0)
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

// Pixels along one side: the ceiling of points × dpi / 72, or none when it is not a usable size.
std::optional<std::int64_t> pixelsAlong(double points, int dpi)
{
    // For example, 595 points at 150 dpi are 1239.58 pixels, which round up to 1240.
    const double pixels = std::ceil(points * dpi / 72.0);
    // Checked before the cast, because converting a NaN or an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(pixels) || pixels < 1 || pixels > static_cast<double>(engine::kMaxBitmapPixels))
        return std::nullopt;
    return static_cast<std::int64_t>(pixels);
}

// An empty function means the work cannot be cancelled.
void throwWhenCancelled(const std::function<bool()>& isCancelled)
{
    if (isCancelled && isCancelled())
        throw engine::JobCancelledException();
}

int millimetres(double points) { return static_cast<int>(std::lround(points * 25.4 / 72.0)); }

bool isQuarterTurn(int rotation)
{
    // The remainder of a negative number is negative in C++, so a turn is added first: -90 becomes
    // 270.
    const int normalised = ((rotation % 360) + 360) % 360;
    return normalised == 90 || normalised == 270;
}

} // namespace

std::vector<QSizeF> qtPdfPageSizes(const QString& sourcePath, const PasswordProvider& providePassword)
{
    QPdfDocument document;
    auto error = document.load(sourcePath);
    bool passwordGiven = false;
    if (error == QPdfDocument::Error::IncorrectPassword) {
        if (const std::optional<QString> password = providePassword ? providePassword() : std::nullopt) {
            // An empty password counts as none given, so a failure is then reported as password
            // required, not as wrong.
            passwordGiven = !password->isEmpty();
            document.setPassword(*password);
            // The password takes effect only through a new load; there is no third try.
            error = document.load(sourcePath);
        }
    }
    if (error == QPdfDocument::Error::IncorrectPassword) {
        if (passwordGiven)
            throw engine::PdfWrongPasswordException();
        throw engine::PdfPasswordRequiredException();
    }
    if (error != QPdfDocument::Error::None)
        throw engine::PdfStageException(engine::pdf_stage::openSource,
                                        QStringLiteral("Qt PDF could not open %1 (error %2)")
                                            .arg(sourceFileNameOf(sourcePath))
                                            .arg(static_cast<int>(error)));
    std::vector<QSizeF> sizes;
    sizes.reserve(static_cast<std::size_t>(std::max(0, document.pageCount())));
    for (int page = 0; page < document.pageCount(); ++page)
        sizes.push_back(document.pagePointSize(page));
    document.close();
    return sizes;
}

PasswordProvider providePasswordOnce(std::optional<QString> password)
{
    // Copying a std::function copies its captures, so the flag is shared to keep the single answer
    // across copies.
    auto asked = std::make_shared<bool>(false);
    return [asked, password]() -> std::optional<QString> {
        if (*asked)
            return std::nullopt;
        *asked = true;
        return password;
    };
}

bool pageFitsRasterLimits(QSizeF pagePoints, int dpi, const std::function<std::int64_t(std::int64_t)>& renderMemoryEstimate)
{
    const auto width = pixelsAlong(pagePoints.width(), dpi);
    const auto height = pixelsAlong(pagePoints.height(), dpi);
    if (!width || !height)
        return false;
    // Both sides are at most 40,000,000, so the product fits in 64 bits.
    const std::int64_t pixels = *width * *height;
    // The memory estimate is asked only once the pixel count fits. A page of 595 × 842 points at
    // 150 dpi gives 1240 × 1755 = 2,176,200 pixels.
    return pixels <= engine::kMaxBitmapPixels
        && renderMemoryEstimate(pixels) <= engine::kPdfMemoryBudget.maxPageRenderBytes;
}

// The parameters are taken by value because the coroutine suspends and may outlive the caller's
// own variables.
QCoro::Task<ExportWorkload> analyzeExportWorkload(ExportWorkloadProbe probe, QStringList sources,
                                                  QHash<QString, QString> passwords, std::optional<int> dpi,
                                                  std::function<bool()> isCancelled)
{
    ExportWorkload workload;
    // Starting below zero lets even a page of zero area count as the largest, and still being
    // negative at the end means no page was seen.
    double largestArea = -1;
    double shownWidth = 0;
    double shownHeight = 0;

    for (const QString& source : sources) {
        throwWhenCancelled(isCancelled);
        const std::int64_t size = fileSizeOrMinusOne(source);
        if (size < 0 || size > engine::kPdfMemoryBudget.maxPdfBytes)
            throw PdfLimitException(PdfLimitReason::pdfBytes, source);

        // Looked up with contains, so that a stored empty password stays different from no
        // password.
        const std::optional<QString> password =
            passwords.contains(source) ? std::optional<QString>(passwords.value(source)) : std::nullopt;

        if (dpi) {
            const std::vector<QSizeF> pages = probe.renderedPageSizes(source, providePasswordOnce(password));
            for (std::size_t index = 0; index < pages.size(); ++index) {
                // Gives the event loop a turn, so that a cancel request can arrive before the
                // check that follows.
                co_await yieldToEventLoop();
                throwWhenCancelled(isCancelled);
                if (!pageFitsRasterLimits(pages[index], *dpi, probe.renderMemoryEstimate))
                    throw PdfLimitException(PdfLimitReason::pagePixels, source, static_cast<int>(index) + 1);
            }
        }

        QCoro::Task<std::vector<EnginePageSize>> listing = probe.enginePages(source, password);
        const std::vector<EnginePageSize> pages = co_await std::move(listing);
        for (const EnginePageSize& page : pages) {
            co_await yieldToEventLoop();
            throwWhenCancelled(isCancelled);
            const double area = page.width * page.height;
            // On equal areas the earlier page stays the largest.
            if (area > largestArea) {
                largestArea = area;
                const bool turned = isQuarterTurn(page.rotation);
                // A quarter turn swaps the sides: 595 × 842 points at 90 degrees are shown as 842
                // × 595, which is 297 × 210 mm.
                shownWidth = turned ? page.height : page.width;
                shownHeight = turned ? page.width : page.height;
            }
        }
        workload.totalPages += static_cast<int>(pages.size());
    }

    if (largestArea >= 0) {
        workload.largestWidthMm = millimetres(shownWidth);
        workload.largestHeightMm = millimetres(shownHeight);
    }
    co_return workload;
}

} // namespace dorvalink::exporting

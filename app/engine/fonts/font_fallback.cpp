/*
 * Supplies font bytes for a text: the selected file's own, or those of the first candidate file
 * whose coverage spans what is needed. The file reads go through readOnWorker, so disk reads and
 * coverage parsing stay off the awaiting thread, while the two shared caches are touched only
 * outside the worker. searchFallbackFont walks the candidates in order and skips a file whose
 * remembered coverage falls short without reading it. loadSelectedFontBytes and
 * findFallbackFontForText build on that search and pair the bytes with a notice update for the
 * screen.
 */
#include "engine/fonts/font_fallback.h"

#include "common/errors.h"
#include "engine/fonts/font_file_reader.h"
#include "engine/fonts/font_names.h"
#include "localization/korean_translation.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <memory>

namespace dorvalink::engine {
namespace {

// A file read on a worker, with the summary of what it covers.
struct ReadCandidate {
    std::optional<FontFileBytes> file;
    std::shared_ptr<const CodePointCoverage> coverage;
    std::exception_ptr error;
};

// Reads the file (or takes its bytes from the cache when it is unchanged) on a worker, and summarises its
// coverage when asked.
QCoro::Task<ReadCandidate> readOnWorker(QString path, bool summarise, std::shared_ptr<FontBytesCache> bytesCache)
{
    std::optional<FontFileBytes> known;
    if (bytesCache) {
        if (const auto stamp = usableFontFileStamp(path)) {
            if (auto bytes = bytesCache->find(path, *stamp))
                known = FontFileBytes{*bytes, *stamp};
        }
    }
    // With the bytes known and no summary wanted the worker has nothing to do, so the thread hop
    // is skipped.
    if (known && !summarise)
        co_return ReadCandidate{known, nullptr, nullptr};
    // The lambda captures values and leaves the cache out, so the worker shares no mutable state
    // with the thread that awaits it.
    QFuture<ReadCandidate> reading = QtConcurrent::run([path, summarise, known] {
        ReadCandidate result;
        try {
            result.file = known ? known : readFontFile(path);
            if (result.file && summarise)
                result.coverage = std::make_shared<const CodePointCoverage>(
                    CodePointCoverage::of(loadFontCoverageOfOwnedBytes(result.file->bytes)));
        } catch (...) {
            // The exception travels inside the result and is rethrown after the await, so the
            // caller sees its original type instead of the wrapper Qt Concurrent puts around
            // foreign exceptions.
            result.error = std::current_exception();
        }
        return result;
    });
    ReadCandidate result = co_await reading;
    if (result.error)
        std::rethrow_exception(result.error);
    // Bytes that came from the cache are not stored again. Fresh ones go in under the stamp taken
    // from the opened file, not the one the path gave earlier.
    if (bytesCache && result.file && !known)
        bytesCache->store(path, *result.file);
    co_return result;
}

QString translated(const FontFallbackSources& sources, const QString& text)
{
    return sources.translateForState ? sources.translateForState(text) : text;
}

// The bytes of a candidate known (from the cache) to cover the text. The file may have changed since it was
// summarised; then its fresh bytes are checked instead.
QCoro::Task<std::optional<QByteArray>> readCoveringCandidate(QString path, FontFileStamp knownStamp, QString text,
                                                             std::shared_ptr<FontBytesCache> bytesCache)
{
    const ReadCandidate read = co_await readOnWorker(path, false, bytesCache);
    if (!read.file)
        co_return std::nullopt;
    // An equal stamp means the remembered coverage still describes these bytes, so the parse is
    // skipped. With a different stamp that answer is void and the bytes are checked against the
    // text.
    if (read.file->stamp == knownStamp || fontBytesCoverText(read.file->bytes, text))
        co_return read.file->bytes;
    co_return std::nullopt;
}

} // namespace

QString defaultTranslateForState(const QString& text) { return shell::translateForState(text); }

QStringList fixedFallbackFontFiles()
{
    return {QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")};
}

QCoro::Task<FoundFallbackFont> searchFallbackFont(FontFallbackSources sources, QString text)
{
    QStringList candidates = sources.fixedCandidates;
    for (const SystemFontEntry& entry : sources.fontChoices)
        candidates.append(entry.path);

    // The first covering file wins, so the order of the candidates is the order of preference. A
    // fixed file that is also in the font list comes up twice.
    for (const QString& path : candidates) {
        const auto stamp = usableFontFileStamp(path);
        if (!stamp)
            continue;
        const auto cached = sources.coverageCache ? sources.coverageCache->find(path, *stamp) : nullptr;
        if (cached) {
            if (!cached->coversWholeText(text))
                continue;
            if (auto bytes = co_await readCoveringCandidate(path, *stamp, text, sources.bytesCache))
                co_return FoundFallbackFont{*bytes, fontFileNameOfPath(path)};
            // The file went away or changed into one that no longer covers the text, so the walk
            // goes on with the next candidate.
            continue;
        }
        const ReadCandidate read = co_await readOnWorker(path, true, sources.bytesCache);
        if (!read.file)
            continue;
        // Stored before the text is checked, so a file that fails this text can be ruled out
        // unread in a later search.
        if (sources.coverageCache)
            sources.coverageCache->store(path, read.file->stamp, read.coverage);
        // The coverage is set here: readOnWorker was asked to summarise, it returned a file, and a
        // failure would have been thrown.
        if (read.coverage->coversWholeText(text))
            co_return FoundFallbackFont{read.file->bytes, fontFileNameOfPath(path)};
    }
    throw StateError(translated(sources, QStringLiteral("워터마크 문구 전체를 지원하는 대체 글꼴을 찾지 못했습니다. 설치된 글꼴을 확인해주세요.")));
}

QCoro::Task<LoadedFontBytes> loadSelectedFontBytes(FontFallbackSources sources, std::optional<QString> fontPath,
                                                   QString text)
{
    if (!fontPath)
        co_return LoadedFontBytes{std::nullopt, FontNoticeUpdate::clear()};
    const ReadCandidate read = co_await readOnWorker(*fontPath, false, sources.bytesCache);
    if (read.file) {
        // A file that lacks characters is still returned, but the notice is then left as it is,
        // because findFallbackFontForText sets the one about missing characters.
        const bool covers = fontBytesCoverText(read.file->bytes, text);
        co_return LoadedFontBytes{read.file->bytes, covers ? FontNoticeUpdate::clear() : FontNoticeUpdate::keep()};
    }
    const FoundFallbackFont standIn = co_await searchFallbackFont(std::move(sources), text);
    co_return LoadedFontBytes{standIn.bytes,
                              FontNoticeUpdate::set(QStringLiteral("선택한 글꼴 파일을 찾지 못해 ") + standIn.fileName
                                                    + QStringLiteral(" 파일을 사용합니다."))};
}

QCoro::Task<LoadedFontBytes> findFallbackFontForText(FontFallbackSources sources, std::optional<FontCoverage> coverage,
                                                     std::optional<QString> fontPath, QString text)
{
    if (!fontPath || !coverage)
        co_return LoadedFontBytes{};
    QString missing;
    // Collects the printable characters the font lacks, in text order and with repeats: if only
    // "B" is missing, "ABCB" gives "BB". A code point outside the basic plane spans two QChars,
    // hence the copy by index and length.
    forEachCodePoint(text, [&](char32_t codePoint, qsizetype index, qsizetype length) {
        if (isPrintableCodePoint(codePoint) && !fontCoversCodePoint(*coverage, codePoint))
            missing += QStringView(text).mid(index, length);
        return true;
    });
    if (missing.isEmpty())
        co_return LoadedFontBytes{};
    // Only the missing characters are searched for, so the fallback need not cover the rest of the
    // text.
    const FoundFallbackFont fallback = co_await searchFallbackFont(std::move(sources), missing);
    co_return LoadedFontBytes{fallback.bytes,
                              FontNoticeUpdate::set(QStringLiteral("선택 글꼴에 없는 문자는 ") + fallback.fileName
                                                    + QStringLiteral(" 파일로 표시합니다."))};
}

} // namespace dorvalink::engine

/*
 * Keeps at most one parsed source and hands it back while path, password and file status all match
 * the request. A request that does not match drops the parse on the way. Replacing, dropping and
 * destroying go through release(), which empties the slot and leaves the disposal to run
 * unwatched.
 */
#include "engine/run/viewer_source_keeper.h"

#include <QCoro/QCoroTask>
#include <QDebug>

#include <utility>

namespace dorvalink::engine {
namespace {

// Runs on after its caller let go of the task: nobody waits for a disposal of a parse nobody uses.
QCoro::Task<void> disposeUnwatched(PdfEngineClient* client, PdfEditorPtr editor)
{
    try {
        co_await disposePdfEditor(*client, editor);
    } catch (const std::exception& error) {
        qWarning() << "The page viewer's kept source did not go:" << error.what();
    }
}

// A FileSystemError while reading the status counts as a change, so current() drops the parse
// instead of throwing.
bool fileUnchanged(const QString& path, const SourceFileStatus& parsed)
{
    try {
        return sourceFileStatusOf(path) == parsed;
    } catch (const FileSystemError&) {
        return false;
    }
}

} // namespace

ViewerSourceKeeper::~ViewerSourceKeeper() { release(); }

std::optional<KeptViewerSource> ViewerSourceKeeper::current(const QString& path, const std::optional<QString>& password)
{
    if (!m_kept)
        return std::nullopt;
    if (m_kept->path == path && m_kept->password == password && fileUnchanged(path, m_kept->status))
        return m_kept->source;
    release();
    return std::nullopt;
}

void ViewerSourceKeeper::keep(PdfEngineClient& client, QString path, std::optional<QString> password,
                              SourceFileStatus status, KeptViewerSource source)
{
    release();
    m_kept = Kept{&client, std::move(path), std::move(password), status, std::move(source)};
}

void ViewerSourceKeeper::release()
{
    if (!m_kept)
        return;
    // The slot is empty before the disposal begins, so current() cannot hand out an editor that is
    // going. The client is a plain pointer and must outlive that disposal.
    const Kept kept = *std::exchange(m_kept, std::nullopt);
    disposeUnwatched(kept.client, kept.source.editor);
}

} // namespace dorvalink::engine

/*
 * Holds one parsed source for reuse, matched by path, password and file status together. Replacing
 * or dropping it starts a disposal whose task is stored, so callers need not wait; release() later
 * awaits the stored tasks. A refused version is remembered separately and survives a drop.
 */
#include "engine/run/kept_stamp_source.h"

#include <QtGlobal>

namespace dorvalink::engine {
namespace {

constexpr std::int64_t kParsedBytesPerFileByte = 16;

// A failed dispose is only logged: nothing can be done about it but go on.
QCoro::Task<void> disposeLogged(PdfEngineClient* client, EngineDocumentPtr document)
{
    try {
        QCoro::Task<void> disposing = disposeEngineDocument(*client, std::move(document));
        co_await std::move(disposing);
    } catch (const std::exception& error) {
        qWarning("Kept source not disposed: %s", error.what());
    } catch (...) {
        qWarning("Kept source not disposed");
    }
}

} // namespace

bool isKeepableSourceSize(std::int64_t bytes, const PdfMemoryBudget& budget)
{
    // The cap is tested first, so the product is formed only for bounded sizes. A 10 MB file
    // counts as 160 MB.
    return bytes >= 0 && bytes <= PdfInputCache::kMaxFileBytes && bytes * kParsedBytesPerFileByte <= budget.maxPdfBytes;
}

KeptStampSource::~KeptStampSource() { drop(); }

EngineDocumentPtr KeptStampSource::documentFor(const QString& path, const std::optional<QString>& password,
                                               const SourceFileStatus& status) const
{
    // A document disposed elsewhere counts as not kept.
    if (!m_document || m_document->disposed || m_keptVersion != Version{path, password, status})
        return nullptr;
    return m_document;
}

void KeptStampSource::keep(PdfEngineClient& client, const QString& path, const std::optional<QString>& password,
                           const SourceFileStatus& status, EngineDocumentPtr document)
{
    // Must come before m_client changes, since the old document is disposed through its own
    // client.
    drop();
    m_client = &client;
    m_keptVersion = Version{path, password, status};
    m_document = std::move(document);
}

void KeptStampSource::refuse(const QString& path, const std::optional<QString>& password, const SourceFileStatus& status)
{
    m_refusedVersion = Version{path, password, status};
}

bool KeptStampSource::isRefused(const QString& path, const std::optional<QString>& password,
                                const SourceFileStatus& status) const
{
    return m_refusedVersion == Version{path, password, status};
}

void KeptStampSource::drop()
{
    m_keptVersion.reset();
    if (!m_document)
        return;
    // The exchange empties m_document, so a second drop() starts no second disposal.
    m_disposals.push_back(disposeLogged(m_client, std::exchange(m_document, nullptr)));
}

QCoro::Task<void> KeptStampSource::release()
{
    drop();
    // Moved to a local first, because a drop() during an await may append to m_disposals and would
    // invalidate the loop's iterators.
    std::vector<QCoro::Task<void>> disposals = std::exchange(m_disposals, {});
    for (QCoro::Task<void>& disposal : disposals)
        co_await std::move(disposal);
}

} // namespace dorvalink::engine

#pragma once

// The source PDF an export run keeps parsed in the engine, one at a time: every output of that source is
// then one engine request (draw the stamp, save, take the stamp off again) instead of opening and saving
// the source anew. The run owns it, never the input cache, whose entries hold bytes only. A kept parse
// goes when another source comes, when its file changes on disk, and with the run, each time without
// waiting for the engine.

#include "engine/pdf_editor.h"
#include "engine/pdf_memory_budget.h"
#include "engine/run/pdf_input_cache.h"
#include "engine/run/source_file_status.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace dorvalink::engine {

// Whether a source file of `bytes` is kept parsed: it fits the input cache's per-file cap, and its parse,
// estimated at 16 times the file, fits the budget's largest PDF held in memory.
bool isKeepableSourceSize(std::int64_t bytes, const PdfMemoryBudget& budget);

class KeptStampSource {
public:
    KeptStampSource() = default;
    // Lets the engine drop the kept parse, without waiting.
    ~KeptStampSource();
    KeptStampSource(const KeptStampSource&) = delete;
    KeptStampSource& operator=(const KeptStampSource&) = delete;

    // The parse kept for the file at `path` as it was at `status`, opened with `password`; none when
    // another source, another version of the file or nothing is kept.
    EngineDocumentPtr documentFor(const QString& path, const std::optional<QString>& password,
                                  const SourceFileStatus& status) const;
    // Keeps `document`, the parse of `path` at `status`, and lets go of the one kept before.
    void keep(PdfEngineClient& client, const QString& path, const std::optional<QString>& password,
              const SourceFileStatus& status, EngineDocumentPtr document);
    // Remembers that this version of the file did not open for keeping, so that its other outputs do not
    // try again.
    void refuse(const QString& path, const std::optional<QString>& password, const SourceFileStatus& status);
    bool isRefused(const QString& path, const std::optional<QString>& password, const SourceFileStatus& status) const;

    // Lets go of the kept parse, without waiting.
    void drop();
    // Lets go of the kept parse and waits until the engine has disposed of it and of every parse dropped
    // before (a dispose that fails is only logged): the end of a run.
    QCoro::Task<void> release();

private:
    struct Version {
        QString path;
        std::optional<QString> password;
        SourceFileStatus status;
        bool operator==(const Version&) const = default;
    };

    PdfEngineClient* m_client = nullptr;
    std::optional<Version> m_keptVersion;
    EngineDocumentPtr m_document;
    std::optional<Version> m_refusedVersion;
    // The disposals under way; one still running when this goes finishes on its own.
    std::vector<QCoro::Task<void>> m_disposals;
};

} // namespace dorvalink::engine

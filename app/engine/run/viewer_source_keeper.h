#pragma once

// The page viewer's one parse of its source. The viewer's first page parses the source as the stamp run
// always does and leaves the parse here; every later page of the same viewer is written out of it instead
// of reading and parsing the file again. The parse is let go when another source or password is asked
// for, when the file's size or modification time changed, and when the keeper goes (the viewer closed).
// One viewer renders one page at a time, so the kept parse has one user at a time.

#include "engine/pdf_editor.h"
#include "engine/run/source_file_status.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::engine {

// The whole source, parsed once: its editor (its engine document already let go), the page boxes and
// rotations the document reported, and its own protection.
struct KeptViewerSource {
    PdfEditorPtr editor;
    QList<EnginePageInfo> pages;
    std::optional<QByteArray> protection;
};

class ViewerSourceKeeper {
public:
    ViewerSourceKeeper() = default;
    ~ViewerSourceKeeper();
    ViewerSourceKeeper(const ViewerSourceKeeper&) = delete;
    ViewerSourceKeeper& operator=(const ViewerSourceKeeper&) = delete;

    // The kept parse of `path` opened with `password` while the file is still the one parsed; none
    // otherwise, and a parse that no longer fits is let go.
    std::optional<KeptViewerSource> current(const QString& path, const std::optional<QString>& password);
    // Keeps `source`, parsed through `client` from `path` as the file was at `status`, in place of any other.
    void keep(PdfEngineClient& client, QString path, std::optional<QString> password, SourceFileStatus status,
              KeptViewerSource source);
    // Lets go of the kept parse; its disposal finishes on its own.
    void release();
    bool holdsParse() const { return m_kept.has_value(); }

private:
    struct Kept {
        PdfEngineClient* client;
        QString path;
        std::optional<QString> password;
        SourceFileStatus status;
        KeptViewerSource source;
    };
    std::optional<Kept> m_kept;
};

using ViewerSourceKeeperPtr = std::shared_ptr<ViewerSourceKeeper>;

} // namespace dorvalink::engine

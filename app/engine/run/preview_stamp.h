#pragma once

// The pictures of the live preview and the page viewer: a real stamp run restricted to one page, never
// protected and never written to disk, rendered to PNG; and the page count the viewer pages through.
// The main screen supplies what it holds (the editor's text, the recipe, the stored password, its font
// list) as a request; the preview loop that decides what to preview belongs to the screen.

#include "engine/engine_cancel_group.h"
#include "engine/fonts/font_fallback.h"
#include "engine/run/cancellation.h"
#include "engine/run/pdf_stamp_engine.h"
#include "engine/run/viewer_source_keeper.h"
#include "data/watermark_settings.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::engine {

// A rendered page, or the text of what went wrong: exactly one of the two is set.
struct PreviewResult {
    std::optional<QByteArray> pngBytes;
    double aspectRatio = 0; // pixel width ÷ pixel height
    std::optional<QString> errorText;
    // What the run's font loading says about the font notice, in order. The screen applies them only when
    // it keeps the result: a result dropped as stale may name a font that is no longer chosen.
    QList<FontNoticeUpdate> fontNotices;
    // The PNG decoded for display, once, by whoever shows the result (none until then).
    std::shared_ptr<const QImage> picture;
};

// What one preview reads from the main screen.
struct PreviewStampRequest {
    QString text;                // the watermark editor's text, as typed
    data::WatermarkSettings recipe; // the recipe on screen (its font path, none for the system font)
    std::optional<QString> sourcePassword; // the stored open password of the source
    FontFallbackSources fontSources;
};

// The first page (no page index) or one page of the source stamped as the export would, without
// protection. Never fails: a failure, cancellation included, becomes the result's error text; the font
// notices gathered before a failure come back with it. The screen
// cancels `engineCancel` when a newer preview supersedes this one, so its engine job stops where it is.
QCoro::Task<PreviewResult> runPreviewStamp(PdfStampEngine engine, PreviewStampRequest request, QString path,
                                           CancellationCheck isCancelled, std::optional<int> pageIndex = std::nullopt,
                                           EngineCancelGroupPtr engineCancel = nullptr);

// The page viewer's picture of page `pageIndex` of the stamped source, written out of the parse that
// `viewerSource` keeps for the viewer (made by this render when it has none that is current); without a
// keeper the render parses the source itself. The picture is the same either way.
QCoro::Task<PreviewResult> renderViewerPage(PdfStampEngine engine, PreviewStampRequest request, QString path,
                                            int pageIndex, CancellationCheck isCancelled,
                                            EngineCancelGroupPtr engineCancel = nullptr,
                                            ViewerSourceKeeperPtr viewerSource = nullptr);

// The number of pages of the source; its failures (a missing or wrong password among them) pass on.
QCoro::Task<int> countPdfPages(PdfStampEngine engine, QString path, std::optional<QString> password);

} // namespace dorvalink::engine

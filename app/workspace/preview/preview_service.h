#pragma once

// The one way the preview grid and the page viewer reach the stamping engine: a first-page preview, a
// page of the viewer and the page count. The screen holds one service; tests hand in a fake whose runs
// they hold open and finish at will.

#include "engine/engine_cancel_group.h"
#include "engine/run/cancellation.h"
#include "engine/run/pdf_stamp_engine.h"
#include "engine/run/preview_stamp.h"
#include "engine/run/viewer_source_keeper.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::workspace {

class PreviewService {
public:
    virtual ~PreviewService() = default;

    // The first page of the source as the export would stamp it. Never fails: a failure, cancellation
    // included, is the result's error text.
    virtual QCoro::Task<engine::PreviewResult> stampFirstPage(engine::PreviewStampRequest request, QString path,
                                                              engine::CancellationCheck isCancelled,
                                                              engine::EngineCancelGroupPtr engineCancel) = 0;
    // Page `pageIndex` of the stamped source, for the page viewer; never fails either. Every page of one
    // viewer comes with the viewer's own keeper, which holds the source parsed while the viewer is open.
    virtual QCoro::Task<engine::PreviewResult> renderViewerPage(engine::PreviewStampRequest request, QString path,
                                                                int pageIndex, engine::CancellationCheck isCancelled,
                                                                engine::EngineCancelGroupPtr engineCancel,
                                                                engine::ViewerSourceKeeperPtr viewerSource) = 0;
    // The number of pages of the source; open failures (a missing or wrong password among them) pass on.
    virtual QCoro::Task<int> countPdfPages(QString path, std::optional<QString> password) = 0;
};

// The service over the stamping engine (runPreviewStamp, renderViewerPage, countPdfPages).
std::shared_ptr<PreviewService> makeEnginePreviewService(engine::PdfStampEngine engine);

} // namespace dorvalink::workspace

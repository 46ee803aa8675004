#pragma once

// The previews of the grid and the page viewer's lane. The grid side is told, through its inputs, which
// (path, key) pairs are wanted now, in grid order; it makes the first one not yet made, one at a time,
// keeps each result under its key (the 60 newest) and each path's last good picture (the 60 newest), and
// says which path's picture arrived. A workspace change supersedes the job in flight and cancels its engine
// work; results are kept only while their key is still the path's. Changes and typing in the quick input
// hold the grid back for a short pause on an injected timer. The page viewer queues its page loads in the
// scheduler's viewer lane, apart from the grid, so neither ever cancels the other's work.

#include "common/insertion_ordered_map.h"
#include "engine/engine_cancel_group.h"
#include "engine/run/preview_stamp.h"
#include "workspace/control/preview_lane.h"
#include "workspace/preview/preview_service.h"
#include "workspace/services/controller_timer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

// How long a workspace change or a keystroke in the quick input holds the preview back.
inline constexpr std::chrono::milliseconds kPreviewPause{180};
// Both grid caches keep at most this many results, the oldest inserted leaving first.
inline constexpr int kPreviewCacheLimit = 60;

// A grid cell wanted now: the listed PDF and the key its preview is made under.
struct PreviewWant {
    QString path;
    QString key;
};

struct PreviewSchedulerInputs {
    std::function<std::shared_ptr<PreviewService>()> service;
    ControllerTimerFactory timers;
    // The cells wanted now, in grid order; none while no preview can be made (no text, no shown contact,
    // the page viewer open).
    std::function<QList<PreviewWant>()> wanted;
    // Whether `path` is still listed, and the key its preview is made under now.
    std::function<bool(const QString& path)> isListed;
    std::function<QString(const QString& path)> keyOf;
    std::function<engine::PreviewStampRequest(const QString& path)> stampRequestOf;
    // False while previews wait (the screen not shown, an export running, the window quitting).
    std::function<bool()> mayRun;
    // The font notices of a result the grid keeps.
    std::function<void(const engine::FontNoticeUpdate& notice)> applyFontNotice;
};

class PreviewScheduler : public QObject {
    Q_OBJECT

public:
    explicit PreviewScheduler(PreviewSchedulerInputs inputs, QObject* parent = nullptr);
    ~PreviewScheduler() override;

    // Starts making the wanted previews unless a run, a pause or a gate holds them.
    void refresh();
    // The workspace changed: the job in flight is superseded and, when `hasSources`, the pause starts over.
    void workspaceChanged(bool hasSources);
    // A keystroke in the focused quick input: previews wait for a pause in the typing.
    void typed();
    // The typed text was taken: the typing no longer holds previews (a pause still armed runs out).
    void endTypingPause();
    // The quick input lost the focus: the typing pause ends at once.
    void typingLeft();
    // Forgets the previews of `path`: its last good picture and every result under its key prefix.
    void forgetPath(const QString& path);
    // Forgets every result, and with `lastGood` every last good picture too.
    void forgetResults(bool lastGood);
    // The screen ends: the pause stops and the job in flight is cancelled.
    void stop();

    // Counts workspace changes; the page viewer's revision key carries it.
    int changeCount() const { return m_changeCount; }
    bool isRunning() const { return m_isRunning; }
    bool isPaused() const { return m_pause->isActive(); }
    bool isTypingPaused() const { return m_isTypingPause; }
    // Results kept since the start.
    int keptCount() const { return m_keptCount; }
    bool hasResult(const QString& key) const { return m_results.contains(key); }
    // What the cell of `path` shows: the result under `key`, else its last good picture, else none.
    std::optional<engine::PreviewResult> shownPreview(const QString& path, const QString& key) const;
    // The cell shows its last good picture because the one under `key` is still to be made.
    bool isShowingStale(const QString& path, const QString& key) const;
    // The same under the key the preview of `path` is made under now.
    std::optional<engine::PreviewResult> shownPreview(const QString& path) const;
    bool isShowingStale(const QString& path) const;
    // The lane every page viewer of the screen loads its pages in.
    const std::shared_ptr<PreviewLane>& viewerLane() const { return m_viewerLane; }

Q_SIGNALS:
    // The grid kept a result for `path` (a picture or a failure).
    void pictureArrived(const QString& path);

private:
    QCoro::Task<void> run();
    QCoro::Task<void> runSteps(QSet<QString>& keptKeys);
    std::optional<PreviewWant> nextWanted(const QSet<QString>& keptKeys) const;
    bool isStillWanted(const PreviewWant& want, PreviewLane::Turn turn) const;
    void keep(const PreviewWant& want, const engine::PreviewResult& result);
    void cancelInFlight();
    void restartPause(bool endsTypingPause);

    PreviewSchedulerInputs m_inputs;
    std::unique_ptr<ControllerTimer> m_pause;
    PreviewLane m_gridLane;
    std::shared_ptr<PreviewLane> m_viewerLane = std::make_shared<PreviewLane>();
    InsertionOrderedMap<QString, engine::PreviewResult> m_results;
    InsertionOrderedMap<QString, engine::PreviewResult> m_lastGood;
    engine::EngineCancelGroupPtr m_inFlight;
    int m_changeCount = 0;
    int m_keptCount = 0;
    bool m_isRunning = false;
    bool m_isTypingPause = false;
    // The armed pause was started by typing: its end ends the typing pause.
    bool m_pauseEndsTyping = false;
};

} // namespace dorvalink::workspace

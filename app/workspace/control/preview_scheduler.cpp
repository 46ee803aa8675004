/*
 * Makes first-page previews one at a time and caches them by key. `refresh` starts `run` unless a
 * run, a pause or a gate holds it; `runSteps` then takes the first wanted cell without a result,
 * has it stamped and decoded, and hands it to `keep`. The workspace may change during each wait,
 * so a result counts only while its turn is the newest and its key is still the path's.
 */
#include "workspace/control/preview_scheduler.h"

#include "workspace/preview/preview_cache_key.h"
#include "workspace/preview/preview_picture.h"

#include <QLoggingCategory>
#include <QPointer>

namespace dorvalink::workspace {

namespace {

Q_LOGGING_CATEGORY(previewLog, "dorvalink.preview")

} // namespace

PreviewScheduler::PreviewScheduler(PreviewSchedulerInputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_pause(m_inputs.timers(TimerKind::singleShot))
{
    // A pause armed by a workspace change leaves the typing flag alone, and `refresh` then still
    // returns early if typing holds the previews.
    m_pause->onTimeout = [this] {
        if (m_pauseEndsTyping)
            m_isTypingPause = false;
        m_pauseEndsTyping = false;
        refresh();
    };
}

PreviewScheduler::~PreviewScheduler()
{
    stop();
}

void PreviewScheduler::refresh()
{
    if (m_isRunning || m_isTypingPause || m_pause->isActive() || !m_inputs.mayRun())
        return;
    // Runs on its own; the run ends itself and catches its own failure.
    QCoro::Task<void> running = run();
    Q_UNUSED(running);
}

void PreviewScheduler::workspaceChanged(bool hasSources)
{
    ++m_changeCount;
    cancelInFlight();
    m_pause->stop();
    m_pauseEndsTyping = false;
    if (hasSources)
        m_pause->start(kPreviewPause);
}

void PreviewScheduler::typed()
{
    // The job in flight goes on and may still be kept; the loop only stops before taking the next
    // cell.
    m_isTypingPause = true;
    restartPause(true);
}

void PreviewScheduler::endTypingPause()
{
    m_isTypingPause = false;
}

void PreviewScheduler::typingLeft()
{
    m_isTypingPause = false;
    // This also drops a pause armed by a workspace change, which would otherwise make `refresh`
    // return at once.
    m_pause->stop();
    m_pauseEndsTyping = false;
    refresh();
}

void PreviewScheduler::forgetPath(const QString& path)
{
    m_lastGood.remove(path);
    const QString prefix = previewKeyPathPrefix(path);
    m_results.removeIf([&prefix](const QString& key) { return key.startsWith(prefix); });
}

void PreviewScheduler::forgetResults(bool lastGood)
{
    m_results.clear();
    if (lastGood)
        m_lastGood.clear();
}

void PreviewScheduler::stop()
{
    m_pause->stop();
    m_pauseEndsTyping = false;
    cancelInFlight();
}

std::optional<engine::PreviewResult> PreviewScheduler::shownPreview(const QString& path, const QString& key) const
{
    // A failure kept under the current key comes before an older good picture, and
    // `isShowingStale` likewise counts it as a result.
    if (const engine::PreviewResult* current = m_results.find(key))
        return *current;
    if (const engine::PreviewResult* last = m_lastGood.find(path))
        return *last;
    return std::nullopt;
}

bool PreviewScheduler::isShowingStale(const QString& path, const QString& key) const
{
    return m_lastGood.contains(path) && !m_results.contains(key);
}

std::optional<engine::PreviewResult> PreviewScheduler::shownPreview(const QString& path) const
{
    return shownPreview(path, m_inputs.keyOf(path));
}

bool PreviewScheduler::isShowingStale(const QString& path) const
{
    return isShowingStale(path, m_inputs.keyOf(path));
}

QCoro::Task<void> PreviewScheduler::run()
{
    const QPointer<PreviewScheduler> self(this);
    // Set before the first wait, so a `refresh` during the run cannot start a second one.
    m_isRunning = true;
    // Each key is made at most once per run: with more cells wanted than the cache holds, a kept result
    // pushes another wanted one out, and making that again would go round for ever.
    QSet<QString> keptKeys;
    bool failed = false;
    try {
        QCoro::Task<void> steps = runSteps(keptKeys);
        co_await std::move(steps);
    } catch (const std::exception& error) {
        failed = true;
        qCWarning(previewLog, "The preview loop stopped: %s", error.what());
    } catch (...) {
        failed = true;
        qCWarning(previewLog, "The preview loop stopped on an unknown failure");
    }
    if (!self)
        co_return;
    // Lowered before `refresh`, which would otherwise return at once. That call picks up a cell
    // that became wanted while the loop was ending; if a pause is armed, the timeout starts the
    // next run instead.
    m_isRunning = false;
    // A failure waits for the next trigger, so a fault that repeats cannot spin.
    if (!failed && nextWanted(keptKeys))
        refresh();
}

QCoro::Task<void> PreviewScheduler::runSteps(QSet<QString>& keptKeys)
{
    const QPointer<PreviewScheduler> self(this);
    while (self && m_inputs.mayRun() && !m_isTypingPause && !m_pause->isActive()) {
        const std::optional<PreviewWant> want = nextWanted(keptKeys);
        if (!want)
            co_return;

        const PreviewLane::Turn turn = m_gridLane.take();
        // Each job gets its own group, so cancelling one does not reach the next.
        const auto engineCancel = std::make_shared<engine::EngineCancelGroup>();
        m_inFlight = engineCancel;
        const std::function<bool()> superseded = m_gridLane.cancelCheckFor(turn);
        const engine::CancellationCheck isCancelled = [self, superseded] {
            return !self || superseded() || !self->m_inputs.mayRun();
        };
        const std::shared_ptr<PreviewService> service = m_inputs.service();
        QCoro::Task<engine::PreviewResult> stamping =
            service->stampFirstPage(m_inputs.stampRequestOf(want->path), want->path, isCancelled, engineCancel);
        engine::PreviewResult result = co_await std::move(stamping);
        if (!self)
            co_return;
        if (m_inFlight == engineCancel)
            m_inFlight.reset();
        // The workspace may have moved on during the stamping. `continue` looks up the first
        // wanted cell afresh instead of repeating this one.
        if (!isStillWanted(*want, turn))
            continue;
        QCoro::Task<engine::PreviewResult> decoding = withDecodedPicture(std::move(result));
        const engine::PreviewResult decoded = co_await std::move(decoding);
        if (!self)
            co_return;
        // Asked again because the decoding was another wait.
        if (!isStillWanted(*want, turn))
            continue;
        keep(*want, decoded);
        keptKeys.insert(want->key);
    }
}

std::optional<PreviewWant> PreviewScheduler::nextWanted(const QSet<QString>& keptKeys) const
{
    for (const PreviewWant& want : m_inputs.wanted()) {
        if (!m_results.contains(want.key) && !keptKeys.contains(want.key))
            return want;
    }
    return std::nullopt;
}

bool PreviewScheduler::isStillWanted(const PreviewWant& want, PreviewLane::Turn turn) const
{
    return m_gridLane.isNewest(turn) && m_inputs.mayRun() && m_inputs.isListed(want.path) &&
           m_inputs.keyOf(want.path) == want.key;
}

void PreviewScheduler::keep(const PreviewWant& want, const engine::PreviewResult& result)
{
    // At 60 results a new key first drops the oldest, so the count stays at 60; a key already
    // present drops nothing.
    if (m_results.size() >= kPreviewCacheLimit && !m_results.contains(want.key))
        m_results.removeOldest();
    // A failure is kept as well, so `nextWanted` does not ask for the same key again while it
    // stays cached. The path's last good picture is left as it was.
    m_results.insert(want.key, result);
    if (!result.errorText)
        m_lastGood.insert(want.path, result);
    // Paths no longer listed leave before the limit is applied, so they do not cost a listed path
    // its picture.
    m_lastGood.removeIf([this](const QString& listed) { return !m_inputs.isListed(listed); });
    while (m_lastGood.size() > kPreviewCacheLimit)
        m_lastGood.removeOldest();
    for (const engine::FontNoticeUpdate& notice : result.fontNotices)
        m_inputs.applyFontNotice(notice);
    ++m_keptCount;
    Q_EMIT pictureArrived(want.path);
}

void PreviewScheduler::cancelInFlight()
{
    // The turn is outdated along with the cancel, so a job that finishes all the same is dropped
    // by `isStillWanted`.
    m_gridLane.supersede();
    if (m_inFlight)
        m_inFlight->cancel();
    m_inFlight.reset();
}

void PreviewScheduler::restartPause(bool endsTypingPause)
{
    m_pause->stop();
    m_pauseEndsTyping = endsTypingPause;
    m_pause->start(kPreviewPause);
}

} // namespace dorvalink::workspace

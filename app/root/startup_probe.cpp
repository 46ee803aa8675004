/*
 * Times two paints for a benchmark. Each probe function creates a PaintReporter owned by the
 * watched widget, which filters that widget's events, prints one line after the next paint and
 * deletes itself. Without the environment variable no reporter is created.
 */
#include "root/startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace dorvalink::root {

namespace {

constexpr auto kProbeVariable = "DORVALINK_STARTUP_PROBE";

long long realTimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Widened before multiplying, so the product is computed in long long: 2 s and 5 ns give
    // 2000000005.
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Reports the watched widget's next paint once, then goes.
class PaintReporter : public QObject {
public:
    PaintReporter(QWidget* watched, const char* name, bool quitAfter)
        : QObject(watched), m_name(name), m_quitAfter(quitAfter)
    {
        watched->installEventFilter(this);
        // Requests a repaint, so a visible widget that has already painted still gets reported.
        watched->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            // Set at once, so a second paint before the timer fires does not queue a second
            // report.
            m_reported = true;
            // The paint event is delivered before the widget draws: report once it has drawn.
            QTimer::singleShot(0, this, [this, watched] {
                std::fprintf(stderr, "startup-probe %s %lld\n", m_name, realTimeNs());
                std::fflush(stderr);
                watched->removeEventFilter(this);
                if (m_quitAfter)
                    QCoreApplication::exit(0); // quit() asks the windows first, and the workspace refuses
                deleteLater();
            });
        }
        return false;
    }

private:
    // Not copied, so it must outlive the reporter; both callers pass string literals.
    const char* m_name;
    bool m_quitAfter;
    bool m_reported = false;
};

} // namespace

bool startupProbeEnabled()
{
    return qEnvironmentVariableIsSet(kProbeVariable);
}

void probeFirstFrame(QWidget* window)
{
    if (startupProbeEnabled())
        new PaintReporter(window, "first-frame", false);
}

void probeWorkspacePainted(QWidget* screen)
{
    if (startupProbeEnabled())
        new PaintReporter(screen, "workspace-painted", qEnvironmentVariable(kProbeVariable) == u"exit");
}

} // namespace dorvalink::root

/*
 * Wraps the root widget, publishes its catalog for other help entries and drives the introduction.
 * The first show event starts the guide's load and queues the dialog; once that closes, the
 * dismissal is stored and onboardingDone is emitted.
 */
#include "shell/help/tutorial_host.h"

#include "shell/help/tutorial_flags.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace dorvalink::shell {

TutorialHost::TutorialHost(QWidget* root, std::shared_ptr<platform::PreferencesStore> store, HelpUrlOpener opener,
                           platform::NetworkAccessFactory makeNetwork, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_opener(std::move(opener)),
      m_catalog(new HelpVideoCatalog(std::move(makeNetwork), this))
{
    setObjectName(QStringLiteral("tutorial-host"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    installHelpVideoCatalog(m_catalog);
}

TutorialHost::~TutorialHost()
{
    // Withdraws only its own catalog, as another host may have installed a newer one. The catalog
    // is a child object and is deleted after this body, so no dangling pointer stays installed.
    if (installedHelpVideoCatalog() == m_catalog)
        installHelpVideoCatalog(nullptr);
}

void TutorialHost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the window is hidden and shown.
    if (m_started)
        return;
    m_started = true;
    m_catalog->loadOnce();
    // After the first frame, so that the introduction shows over whatever the root shows first.
    QTimer::singleShot(0, this, [this] { showOnboardingIfNeeded(); });
}

QCoro::Task<void> TutorialHost::showOnboardingIfNeeded()
{
    const QPointer<TutorialHost> self(this);
    try {
        if (isOnboardingPending(*m_store)) {
            const std::shared_ptr<platform::PreferencesStore> store = m_store;
            QCoro::Task<void> shown = showHelpVideoDialog(window(), m_catalog, m_opener);
            co_await std::move(shown);
            // Closed by any means: seen. Quitting while it shows leaves it due for the next start.
            if (!self || QCoreApplication::closingDown())
                co_return;
            QCoro::Task<void> dismissed = markOnboardingDismissed(store);
            co_await std::move(dismissed);
        }
    } catch (...) {
    }
    // Errors from the dialog or the store are swallowed above, so whoever waits for this signal
    // still gets it.
    if (self)
        Q_EMIT self->onboardingDone();
}

} // namespace dorvalink::shell

#pragma once

// The view around the root once the settings are in and the language is known. It owns the help video
// catalog (loaded once, reused by the settings menu's help entry) and, after its first frame, shows the
// introduction once per installation; the introduction counts as seen once its dialog has closed.

#include "platform/preferences_store.h"
#include "shell/help/onboarding_video_dialog.h"

#include <QWidget>

#include <memory>

namespace dorvalink::shell {

class TutorialHost : public QWidget {
    Q_OBJECT
public:
    TutorialHost(QWidget* root, std::shared_ptr<platform::PreferencesStore> store, HelpUrlOpener opener,
                 platform::NetworkAccessFactory makeNetwork = platform::makeSystemNetworkAccess,
                 QWidget* parent = nullptr);
    ~TutorialHost() override;

    HelpVideoCatalog& catalog() { return *m_catalog; }

Q_SIGNALS:
    // The introduction has closed (or was not due).
    void onboardingDone();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> showOnboardingIfNeeded();

    std::shared_ptr<platform::PreferencesStore> m_store;
    HelpUrlOpener m_opener;
    HelpVideoCatalog* m_catalog;
    bool m_started = false;
};

} // namespace dorvalink::shell

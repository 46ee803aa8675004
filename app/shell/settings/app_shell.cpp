/*
 * Start-up runs as a small sequence of pages in a stacked layout. The constructor creates the
 * settings objects, puts up the spinner and starts an asynchronous load; onLoaded then installs
 * the settings and the theme, and showCurrentPage picks the page. That method runs again whenever
 * the language question opens or closes, so it tolerates repeated calls: m_loaded holds it back at
 * first, and an existing m_root keeps the root from being built twice.
 */
#include "shell/settings/app_shell.h"

#include "shell/kit/app_theme.h"
#include "shell/help/tutorial_host.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/system_opener.h"
#include "shell/settings/app_settings.h"
#include "shell/settings/language_choice_screen.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace dorvalink::shell {

namespace {

QWidget* loadingPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("app-shell-loading"));
    auto* column = new QVBoxLayout(page);
    column->addWidget(new ProgressRing(26, page), 0, Qt::AlignCenter);
    return page;
}

} // namespace

AppShell::AppShell(RootBuilder buildRoot, std::shared_ptr<platform::PreferencesStore> store,
                   platform::NetworkAccessFactory makeNetwork, QWidget* parent)
    : QWidget(parent), m_buildRoot(std::move(buildRoot)), m_store(std::move(store)),
      m_makeNetwork(std::move(makeNetwork)),
      m_locale(new LocaleController(this)), m_theme(new ThemeModeController(this)),
      m_tooltips(new TooltipSettings(this))
{
    setObjectName(QStringLiteral("app-shell"));
    installAppWideTooltipGate();
    m_pages = new QStackedLayout(this);
    m_loadingPage = loadingPage(this);
    m_pages->addWidget(m_loadingPage);
    // The load itself sets this flag, so the signal can come before the scopes are installed;
    // showCurrentPage ignores it until m_loaded is true.
    connect(m_locale, &LocaleController::needsLanguageChoiceChanged, this, [this] { showCurrentPage(); });

    // The lambda captures nothing because its closure is gone after this statement, while the
    // parameters live on in the coroutine's frame. The task starts running at once, so the members
    // that onLoaded uses have to be set up before this point. The QPointer skips onLoaded if the
    // shell was destroyed meanwhile.
    [](QPointer<AppShell> shell, AppSettingsServices services,
       std::shared_ptr<platform::PreferencesStore> store) -> QCoro::Task<void> {
        QCoro::Task<void> loading = loadAppSettings(services, std::move(store));
        co_await std::move(loading);
        if (shell)
            shell->onLoaded();
    }(this, AppSettingsServices{m_locale, m_theme, m_tooltips}, m_store);
}

// Members are destroyed before the QWidget base deletes its children, so without these explicit
// deletes the views would outlive the scopes.
AppShell::~AppShell()
{
    // The views go while the settings they read are still installed.
    delete m_root;
    delete m_languagePage;
}

void AppShell::onLoaded()
{
    // The scopes precede the theme, the signal and the pages, so whatever those run finds the
    // settings installed.
    m_localeScope = std::make_unique<ScopedSettingsService<LocaleController>>(m_locale);
    m_themeScope = std::make_unique<ScopedSettingsService<ThemeModeController>>(m_theme);
    m_tooltipScope = std::make_unique<ScopedSettingsService<TooltipSettings>>(m_tooltips);
    // The dark theme is always the one in force; its text sizes follow the language from now on.
    installAppTheme(m_locale);
    // Set before the signal, so a receiver that asks isLoaded gets true.
    m_loaded = true;
    Q_EMIT loaded();
    showCurrentPage();
}

void AppShell::showCurrentPage()
{
    if (!m_loaded)
        return;
    if (m_locale->needsLanguageChoice()) {
        // Built when first needed and reused if the method runs again while the question is open.
        if (!m_languagePage) {
            m_languagePage = new LanguageChoiceScreen(m_locale, m_store, this);
            m_pages->addWidget(m_languagePage);
        }
        m_pages->setCurrentWidget(m_languagePage);
        return;
    }
    if (m_root)
        return;
    // The introduction after installation shows over whatever the root shows first.
    m_root = new TutorialHost(m_buildRoot(nullptr), m_store, openWebPage, m_makeNetwork, this);
    m_pages->addWidget(m_root);
    m_pages->setCurrentWidget(m_root);
    // Deletion is deferred because this call may be running inside an action of that very page,
    // reached through the controller's signal.
    if (m_languagePage)
        m_languagePage->deleteLater();
    // Sent last, when root() already returns the view and it is the current page.
    Q_EMIT rootShown(m_root);
}

} // namespace dorvalink::shell

// A language chosen while the workspace is open: afterwards every text the screen shows reads as on a screen
// built in that language.
#include "workspace_fixture.h"

#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "workspace/control/library_overlay_controller.h"
#include "workspace/workspace_screen.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <map>

using namespace dorvalink;
using namespace dorvalink::test;

namespace {

// Two entries, one of them in a group, both in the task: the overlay has rows and a group, the task panel rows.
std::shared_ptr<platform::InMemoryPreferencesStore> storedWorkspace()
{
    const data::ContactLibrary library(
        {contactOf(QStringLiteral("a"), QStringLiteral("Anna")), contactOf(QStringLiteral("b"), QStringLiteral("Ben"))},
        {data::ContactGroup(QStringLiteral("g"), QStringLiteral("Team"), true, {QStringLiteral("a")})});
    return std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{
        {data::kContactLibraryKey, data::libraryStorageText(library, {QStringLiteral("a"), QStringLiteral("b")})},
        {data::kSamplesInitializedKey, true}});
}

// The workspace screen on the stored workspace, shown with every part that has texts of its own: the recipe
// panel's advanced settings and open password, and the library overlay.
struct ShownScreen {
    ShownScreen() : fixture(storedWorkspace())
    {
        screen = std::make_unique<workspace::WorkspaceScreen>(std::move(fixture.state));
        screen->resize(1440, 900);
        screen->show();
        const SharedPromise<void> restored = screen->state().workspaceRestore().ended();
        const SharedPromise<void> scanned = screen->state().fonts().scanEnded();
        runTask([](SharedPromise<void> a, SharedPromise<void> b) -> QCoro::Task<void> {
            co_await a;
            co_await b;
        }(restored, scanned));
        for (const char* key : {"recipe-advanced-toggle", "pdf-security-switch", "pdf-open-password-switch"})
            QTest::mouseClick(find<QAbstractButton>(key), Qt::LeftButton);
        screen->state().libraryOverlay().setOpen(true);
        settleWidgets();
    }
    // Lets the queued widget work end: a layout shows a row it took from another parent from the event loop,
    // and rows that were replaced go.
    static void settleWidgets()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename T>
    T* find(const char* key) const
    {
        T* found = screen->findChild<T*>(QString::fromLatin1(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }

    WorkspaceFixture fixture;
    std::unique_ptr<workspace::WorkspaceScreen> screen;
};

// Where a widget sits below `root`: each step its automation key (else its class) and, among siblings of the
// same step name, its place.
QString widgetPath(const QWidget* widget, const QWidget* root)
{
    const auto stepName = [](const QObject* object) {
        return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                              : object->objectName();
    };
    QStringList steps;
    for (const QWidget* step = widget; step != root; step = step->parentWidget()) {
        const QString name = stepName(step);
        int place = 0;
        for (const QObject* sibling : step->parentWidget()->children()) {
            if (sibling == step)
                break;
            if (sibling->isWidgetType() && stepName(sibling) == name)
                ++place;
        }
        steps.prepend(place == 0 ? name : name + QLatin1Char('#') + QString::number(place));
    }
    return steps.join(QLatin1Char('/'));
}

// Every text a user can see or hear of the shown widgets of `root`, keyed by the widget's path and the kind of
// text: label and button texts, placeholders, tooltips, accessible names and list entries.
std::map<QString, QString> shownTexts(const QWidget* root)
{
    std::map<QString, QString> texts;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        const QString path = widgetPath(widget, root);
        const auto keep = [&](const char* kind, const QString& text) {
            if (!text.isEmpty())
                texts[path + QStringLiteral(" :") + QString::fromLatin1(kind)] = text;
        };
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            keep("text", label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            keep("text", button->text());
        if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            keep("placeholder", field->placeholderText());
        if (const auto* field = qobject_cast<const QPlainTextEdit*>(widget))
            keep("placeholder", field->placeholderText());
        if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            QStringList entries;
            for (int i = 0; i < box->count(); ++i)
                entries.append(box->itemText(i));
            keep("entries", entries.join(QLatin1Char('|')));
        }
        keep("toolTip", widget->toolTip());
        keep("accessibleName", widget->accessibleName());
    }
    return texts;
}

// The texts that differ between the two screens, one line each.
QStringList differences(const std::map<QString, QString>& live, const std::map<QString, QString>& fresh)
{
    QStringList lines;
    for (const auto& [key, text] : fresh) {
        const auto shown = live.find(key);
        if (shown == live.end())
            lines.append(key + QStringLiteral(": missing, a fresh screen shows \"") + text + QLatin1Char('"'));
        else if (shown->second != text)
            lines.append(key + QStringLiteral(": \"") + shown->second + QStringLiteral("\", a fresh screen shows \"")
                         + text + QLatin1Char('"'));
    }
    for (const auto& [key, text] : live) {
        if (!fresh.contains(key))
            lines.append(key + QStringLiteral(": \"") + text + QStringLiteral("\" shown, a fresh screen has none"));
    }
    return lines;
}

} // namespace

TEST(LiveLanguage, EveryShownTextFollowsALanguageChosenInTheSettingsMenu)
{
    shell::LocaleController locale;
    const shell::ScopedSettingsService<shell::LocaleController> localeScope(&locale);
    ShownScreen live;

    for (const char* tag : {"en", "ja", "zh-Hans", "zh-Hant", "ko"}) {
        SCOPED_TRACE(tag);
        QSignalSpy announced(&locale, &shell::LocaleController::localeChanged);
        live.find<QAction>((std::string("app-language-") + tag).c_str())->trigger();
        ASSERT_TRUE(!announced.isEmpty() || announced.wait());
        ShownScreen::settleWidgets();

        const ShownScreen fresh;
        const QStringList wrong = differences(shownTexts(live.screen.get()), shownTexts(fresh.screen.get()));
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    }
}

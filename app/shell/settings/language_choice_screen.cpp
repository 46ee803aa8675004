/*
 * Turns a click on a language row into an asynchronous store of that language, allowing one
 * attempt at a time. The constructor connects each row to choose(), which parses the tag and
 * starts a coroutine around setAppLocale. m_choosing locks the rows from that moment until the
 * attempt ends, well or badly. The coroutine reaches the screen only through a QPointer, so the
 * screen may be destroyed while the store is still running.
 */
#include "shell/settings/language_choice_screen.h"

#include "export/describe_error.h"
#include "localization/inline_texts.h"
#include "localization/korean_translation.h"
#include "localization/language_tags.h"
#include "shell/kit/message_dialog.h"
#include "shell/kit/text_size.h"
#include "shell/settings/app_settings.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::shell {

namespace {

constexpr int kCardWidth = 320;

} // namespace

LanguageChoiceScreen::LanguageChoiceScreen(QPointer<LocaleController> controller,
                                           std::shared_ptr<platform::PreferencesStore> store, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_store(std::move(store))
{
    setObjectName(QStringLiteral("language-choice-screen"));
    auto* page = new QVBoxLayout(this);
    auto* card = new QFrame(this);
    // The style sheet below selects by this name, so the two must change together.
    card->setObjectName(QStringLiteral("language-choice-card"));
    card->setFixedWidth(kCardWidth);
    // Palette references, resolved when the card is drawn: the theme may be installed after it was built.
    card->setStyleSheet(QStringLiteral("#language-choice-card{background:palette(base);border:1px solid palette(mid);"
                                       "border-radius:12px}"
                                       "#language-choice-card QPushButton{text-align:left;padding:10px 14px;"
                                       "border:none;border-radius:8px;color:palette(window-text);"
                                       "background:transparent}"
                                       "#language-choice-card QPushButton:hover,"
                                       "#language-choice-card QPushButton:focus{background:palette(button)}"));
    page->addWidget(card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(4);
    // The heading reads the same in every language: nobody has chosen one yet.
    auto* heading = new QLabel(QStringLiteral("Language"), card);
    heading->setObjectName(QStringLiteral("language-choice-heading"));
    setTextSize(heading, 24, QFont::Bold);
    column->addWidget(heading);
    column->addSpacing(8);
    for (const QString& tag : supportedUiLanguageTags()) {
        auto* row = new QPushButton(languageDisplayName(tag), card);
        row->setObjectName(QStringLiteral("language-choice-") + tag);
        row->setCursor(Qt::PointingHandCursor);
        setTextSize(row, 15);
        // The tag is captured by value because the loop's reference does not outlive the
        // constructor, while the click comes later.
        connect(row, &QPushButton::clicked, this, [this, tag] { choose(tag); });
        column->addWidget(row);
        // Kept only so that setChoosing() can reach the rows; the card, as their parent, owns
        // them.
        m_rows.append(row);
    }
}

void LanguageChoiceScreen::setChoosing(bool choosing)
{
    m_choosing = choosing;
    for (QPushButton* row : m_rows)
        row->setEnabled(!choosing);
}

void LanguageChoiceScreen::choose(const QString& tag)
{
    const std::optional<QLocale> locale = localeFromTag(tag);
    // An unknown tag or a choice still being stored ends here, before any state changes.
    if (m_choosing || !locale)
        return;
    setChoosing(true);
    // The values are passed as parameters, not captured: a coroutine's parameters live in its
    // frame, while a lambda's captures would die with this temporary lambda at its first
    // suspension. The returned task is dropped, and the QCoro coroutine runs on without it.
    [](QPointer<LanguageChoiceScreen> screen, QPointer<LocaleController> controller, QLocale locale,
       std::shared_ptr<platform::PreferencesStore> store) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            QCoro::Task<void> chosen = setAppLocale(controller, locale, store);
            co_await std::move(chosen);
        } catch (...) {
            // C++ allows no co_await inside a catch block, so the exception is kept and its
            // message shown further down.
            failure = std::current_exception();
        }
        if (!screen)
            co_return;
        // Unlocked before the signal, so a slot that asks isChoosing() gets false and the rows
        // accept another try after a failure.
        screen->setChoosing(false);
        Q_EMIT screen->choiceEnded();
        if (!failure)
            co_return;
        // The message reads in the language just chosen, which the app could not switch to.
        const QString message = translateForState(locale, exporting::describeError(failure));
        QCoro::Task<void> shown = showMessageDialog(screen, message);
        co_await std::move(shown);
    }(this, m_controller, *locale, m_store);
}

} // namespace dorvalink::shell

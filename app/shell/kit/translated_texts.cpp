/*
 * Each text becomes a closure that translates its Korean source and passes the result to one
 * widget setter. add runs the closure at once and stores it, and retranslate runs the stored ones
 * again in the order they were added. The named setters only choose which widget function receives
 * the text.
 */
#include "shell/kit/translated_texts.h"

#include "localization/korean_translation.h"
#include "localization/ui_language_follower.h"
#include "shell/kit/app_tooltip.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace dorvalink::shell {

TranslatedTexts::TranslatedTexts(QWidget* view) : QObject(view)
{
    followUiLanguage(this, [this] { retranslate(); });
}

void TranslatedTexts::add(QWidget* owner, const QString& korean, std::function<void(const QString&)> show)
{
    // The guard on `owner` is what lets the setters below capture raw widget pointers, because
    // each passes the same widget as owner. A `show` that touches another object needs that object
    // to live as long as the owner.
    std::function<void()> apply = [owner = QPointer<QWidget>(owner), korean, show = std::move(show)] {
        if (owner)
            show(translateForState(korean));
    };
    apply();
    // Entries are not replaced: giving one label two texts keeps both closures, and the later one
    // wins on each pass because it runs last.
    m_texts.push_back(std::move(apply));
}

void TranslatedTexts::setText(QLabel* label, const QString& korean)
{
    add(label, korean, [label](const QString& text) { label->setText(text); });
}

void TranslatedTexts::setText(QAbstractButton* button, const QString& korean)
{
    add(button, korean, [button](const QString& text) { button->setText(text); });
}

void TranslatedTexts::setPlaceholder(QLineEdit* field, const QString& korean)
{
    add(field, korean, [field](const QString& text) { field->setPlaceholderText(text); });
}

void TranslatedTexts::setPlaceholder(QPlainTextEdit* field, const QString& korean)
{
    add(field, korean, [field](const QString& text) { field->setPlaceholderText(text); });
}

void TranslatedTexts::setToolTip(QWidget* widget, const QString& korean)
{
    add(widget, korean, [widget](const QString& text) { appTooltip(widget, text); });
}

void TranslatedTexts::setAccessibleName(QWidget* widget, const QString& korean)
{
    add(widget, korean, [widget](const QString& text) { widget->setAccessibleName(text); });
}

void TranslatedTexts::retranslate() const
{
    for (const std::function<void()>& apply : m_texts)
        apply();
}

} // namespace dorvalink::shell

/*
 * Asks for a name in a modal-style dialog with one text field and hands the trimmed text back to a
 * coroutine. Enter in the field and the save button both end in submit, which closes the dialog
 * with the name; cancel closes it without one. showNamePrompt builds the dialog through a callback
 * and awaits the result.
 */
#include "workspace/recipes/name_prompt_dialog.h"

#include "common/text.h"
#include "localization/app_localizations.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/composition_tracker.h"
#include "shell/kit/key_event_scope.h"
#include "shell/kit/labeled_field.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvalink::workspace {

NamePromptDialog::NamePromptDialog(const QString& title, const QString& initialText, QWidget* parent)
    : QWidget(parent)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    setObjectName(QStringLiteral("name-prompt-dialog"));
    setMinimumWidth(360);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("name-prompt-title"));
    titleLabel->setWordWrap(true);
    shell::setTextStyle(titleLabel, shell::TextRole::titleLarge);

    m_field = new QLineEdit(initialText, this);
    m_field->setObjectName(QStringLiteral("name-prompt-field"));
    auto* labeled = new shell::LabeledField(m_field, this);
    labeled->setLabel(texts.nameLabel());

    // Enter saves; the one that ends or belongs to a composition stays with the input method.
    shell::CompositionTracker::of(m_field);
    new shell::KeyEventScope(m_field, [this](QKeyEvent* event) {
        // The keypad's Enter carries KeypadModifier, so that bit is masked out; Enter with Ctrl,
        // Shift or another modifier is left to others.
        if (!shell::isEnterKey(event) || (event->modifiers() & ~Qt::KeypadModifier))
            return shell::KeyEventResult::ignored;
        // Other event types for Enter, such as its release, are consumed without submitting.
        if (event->type() != QEvent::KeyPress)
            return shell::KeyEventResult::handled;
        // A held key repeats, and only its first press may save.
        if (shell::CompositionTracker::of(m_field)->takeEnterForInputMethod(event) || event->isAutoRepeat())
            return shell::KeyEventResult::handled;
        submit();
        return shell::KeyEventResult::handled;
    });

    QPushButton* cancel = shell::makeAppButton(texts.cancelButton(), shell::AppButtonVariant::text,
                                               QStringLiteral("name-prompt-cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { shell::closeDialog(this); });
    QPushButton* save = shell::makeAppButton(texts.saveButton(), shell::AppButtonVariant::filled,
                                             QStringLiteral("name-prompt-save"), this);
    connect(save, &QPushButton::clicked, this, &NamePromptDialog::submit);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(titleLabel);
    column->addWidget(labeled);
    column->addLayout(buttons);
}

void NamePromptDialog::submit()
{
    const QString name = trimText(m_field->text());
    // A blank name keeps the dialog open. m_submitted is set before closing, so a second Enter or
    // click cannot deliver another result.
    if (m_submitted || name.isEmpty())
        return;
    m_submitted = true;
    shell::closeDialogWith(this, name);
}

// The texts are taken by value because the coroutine's frame must keep them beyond the caller's
// temporaries; the builder holds its own copies as well.
QCoro::Task<std::optional<QString>> showNamePrompt(QWidget* parent, QString title, QString initialText)
{
    shell::AppDialogBuilder builder = [title, initialText](shell::AppDialogRoute& route) {
        auto* dialog = new NamePromptDialog(title, initialText);
        // Focus goes to the field, so typing can start at once.
        route.setInitialFocus(dialog->field());
        return dialog;
    };
    QCoro::Task<std::optional<QString>> asking = shell::showAppDialog<QString>(parent, std::move(builder), true);
    const std::optional<QString> name = co_await std::move(asking);
    co_return name;
}

} // namespace dorvalink::workspace

/*
 * Lets the user pick a group and hands its id back as a coroutine result. The texts are looked up
 * first and copied into a builder, which makes either a scrolling list of choices or a text saying
 * there are none, with a cancel button below. Clicking a row closes the dialog with that row's id,
 * and the waiting coroutine then returns it.
 */
#include "workspace/library/library_group_dialog.h"

#include "localization/app_localizations.h"
#include "localization/korean_translation.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/list_row.h"
#include "shell/kit/text_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dorvalink::workspace {

QCoro::Task<std::optional<QString>> chooseLibraryGroup(QWidget* parent, QList<LibraryGroupChoice> choices)
{
    const QString title = shell::translateForState(QStringLiteral("그룹에 추가"));
    const QString none = shell::translateForState(QStringLiteral("추가 가능한 그룹이 없습니다. 새 그룹을 만들어주세요."));
    const QString cancelText = shell::appLocalizationsOf().cancelButton();
    // Everything is captured by value because the builder is moved into showAppDialog, so it must
    // not lean on this function's local variables.
    shell::AppDialogBuilder builder = [title, none, cancelText, choices](shell::AppDialogRoute&) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("library-group-dialog"));
        content->setMinimumWidth(360);
        auto* column = new QVBoxLayout(content);
        column->setSpacing(12);
        auto* heading = new QLabel(title, content);
        shell::setTextStyle(heading, shell::TextRole::titleLarge);
        column->addWidget(heading);
        if (choices.isEmpty()) {
            auto* text = new QLabel(none, content);
            text->setObjectName(QStringLiteral("library-group-dialog-empty"));
            text->setWordWrap(true);
            shell::setTextStyle(text, shell::TextRole::bodyMedium);
            column->addWidget(text);
        } else {
            auto* scroll = new QScrollArea(content);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            // Past 360 px the rows scroll instead of making the dialog taller.
            scroll->setMaximumHeight(360);
            auto* list = new QWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(2);
            for (const LibraryGroupChoice& choice : choices) {
                auto* option = new shell::ListRow(choice.label, QStringLiteral("library-group-choice-") + choice.id, list);
                // Copied for the click handler, which runs long after the loop's reference has
                // ended. The row is also the connection's context, so the handler goes away with
                // it.
                const QString id = choice.id;
                QObject::connect(option, &shell::ListRow::clicked, option,
                                 [option, id] { shell::closeDialogWith(option, id); });
                rows->addWidget(option);
            }
            // Takes up spare height, so a few rows stay together at the top.
            rows->addStretch(1);
            scroll->setWidget(list);
            column->addWidget(scroll);
        }
        auto* buttons = new QHBoxLayout;
        // Pushes the cancel button to the far end of its line.
        buttons->addStretch(1);
        QPushButton* cancel = shell::makeAppButton(cancelText, shell::AppButtonVariant::text,
                                                   QStringLiteral("library-group-dialog-cancel"), content);
        QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { shell::closeDialog(cancel); });
        buttons->addWidget(cancel);
        column->addLayout(buttons);
        return content;
    };
    QCoro::Task<std::optional<QString>> choosing = shell::showAppDialog<QString>(parent, std::move(builder), true);
    const std::optional<QString> chosen = co_await std::move(choosing);
    co_return chosen;
}

} // namespace dorvalink::workspace

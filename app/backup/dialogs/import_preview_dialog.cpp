/*
 * Shows a backup's origin, counts and conflicts and lets the user settle how to import it. The
 * widgets' handlers write into one shared ImportChoice and then run a refresh that sets the
 * options, their ticks and the button's caption from it. Pressing the apply button closes the
 * dialog with a copy of that choice, which the awaiting coroutine returns.
 */
#include "backup/dialogs/import_preview_dialog.h"

#include "localization/app_localizations.h"
#include "shell/kit/app_checkbox.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/dialog_layout.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace dorvalink::backup {

namespace {

constexpr int kDialogWidth = 520;
const QString kSeparator = QStringLiteral(" · ");

// A radio button with its title and a muted subtitle under it.
QWidget* modeRow(QRadioButton* radio, const QString& subtitle)
{
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // The radio button spans both columns, while the subtitle sits in the second, so it starts at
    // least 24 pixels in, below the radio's title and not below its circle.
    grid->addWidget(radio, 0, 0, 1, 2);
    grid->addWidget(shell::makeMutedLabel(subtitle, row), 1, 1);
    grid->setColumnMinimumWidth(0, 24);
    grid->setColumnStretch(1, 1);
    return row;
}

// The label of a check box: a click on it counts as a click on the box.
class CheckboxLabel : public QLabel {
public:
    CheckboxLabel(const QString& text, QAbstractButton* box, QWidget* parent) : QLabel(text, parent), m_box(box)
    {
        // Keeps the label from reading markup into its text, which QLabel would otherwise detect
        // by itself.
        setTextFormat(Qt::PlainText);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Counts only when the left button is released inside the label, so a press dragged off it
        // is dropped, as with a real button. click() also does nothing while the box is disabled.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->click();
    }

private:
    QAbstractButton* m_box;
};

// A check box before its label.
QWidget* optionRow(const QString& label, bool value, const QString& automationKey, std::function<void(bool)> onChanged,
                   shell::AppCheckbox** box)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    *box = new shell::AppCheckbox(value, std::move(onChanged));
    (*box)->setObjectName(automationKey);
    (*box)->setAccessibleName(label);
    // The label needs the box to exist already, as it keeps the pointer and forwards its clicks
    // there.
    auto* text = new CheckboxLabel(label, *box, row);
    line->addWidget(*box);
    line->addWidget(text, 1);
    return row;
}

} // namespace

QString importPreviewSourceLine(const OpenedBackup& opened)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    // Any kind other than full is named as a shared backup.
    const QString kind = opened.bundle.kind == data::WorkspaceBackupKind::full ? texts.fullTransferLabel()
                                                                                : texts.sharedBackupLabel();
    const QString encryption = opened.encrypted ? texts.encryptedLabel() : texts.notEncryptedLabel();
    return kind + kSeparator + encryption + kSeparator + opened.sourcePlatform + kSeparator + opened.createdByVersion;
}

QCoro::Task<std::optional<ImportChoice>> showImportPreviewDialog(QWidget* parent, OpenedBackup opened,
                                                                 ImportPreview preview)
{
    // The backup and its preview are copied into the builder, so it does not depend on this
    // coroutine's parameters.
    const shell::AppDialogBuilder build = [opened, preview](shell::AppDialogRoute&) -> QWidget* {
        const shell::AppLocalizations texts = shell::appLocalizationsOf();
        const bool full = opened.bundle.kind == data::WorkspaceBackupKind::full;
        // Shared by the handlers below, which keep it alive after the builder has returned. The
        // starting mode is ImportChoice's own, because the merge radio is checked before its
        // handler is connected.
        auto choice = std::make_shared<ImportChoice>();
        auto* layout = new shell::AppDialogLayout(QStringLiteral("file_open"), texts.importPreviewTitle(), kDialogWidth);

        auto* source = new shell::PlainTextLine(importPreviewSourceLine(opened));
        source->setObjectName(QStringLiteral("import-preview-source"));
        layout->body()->addWidget(source);
        layout->addParagraph(texts.shareSelectionSummary(preview.incomingContacts, preview.incomingGroups,
                                                         preview.incomingPresets))
            ->setObjectName(QStringLiteral("import-preview-counts"));
        layout->addParagraph(texts.importConflictSummary(preview.exactDuplicates, preview.idConflicts,
                                                         preview.possibleDuplicateContacts, preview.recipeNameConflicts))
            ->setObjectName(QStringLiteral("import-preview-conflicts"));

        auto* merge = new QRadioButton(texts.mergeLabel());
        merge->setObjectName(QStringLiteral("import-mode-merge"));
        merge->setChecked(true);
        auto* replace = new QRadioButton(texts.replaceAllLabel());
        replace->setObjectName(QStringLiteral("import-mode-replace"));
        // A share leaves merge as the one mode that can be picked, and the row's subtitle then
        // tells why.
        replace->setEnabled(full);
        // Each radio sits in a row widget of its own, and Qt makes radios exclusive by themselves
        // only among siblings. Without the group both could be checked at once.
        auto* modes = new QButtonGroup(layout);
        modes->addButton(merge);
        modes->addButton(replace);
        layout->body()->addWidget(modeRow(merge, texts.mergeDescription()));
        layout->body()->addWidget(
            modeRow(replace, full ? texts.replaceAllDescription() : texts.sharedBackupCannotReplaceMessage()));

        auto* options = new QWidget;
        auto* optionColumn = new QVBoxLayout(options);
        // Level with the mode rows, not indented under the last one: the options belong to merge.
        optionColumn->setContentsMargins(0, 6, 0, 0);
        optionColumn->setSpacing(2);
        // The check box handlers need the refresh before the widgets it touches exist, so they
        // hold this empty function and it is filled in further down. Calling it before then would
        // throw std::bad_function_call.
        auto refreshLater = std::make_shared<std::function<void()>>();
        // optionRow fills both pointers. The refresh copies them by value, so it must be created
        // after both rows.
        shell::AppCheckbox* taskBox = nullptr;
        shell::AppCheckbox* settingsBox = nullptr;
        optionColumn->addWidget(optionRow(texts.useBackupTaskTextsLabel(), false, QStringLiteral("import-task-recipients"),
                                          [choice, refreshLater](bool value) {
                                              choice->importTaskRecipients = value;
                                              (*refreshLater)();
                                          },
                                          &taskBox));
        optionColumn->addWidget(optionRow(texts.applyBackupLastSettingsLabel(), false,
                                          QStringLiteral("import-last-settings"),
                                          [choice, refreshLater](bool value) {
                                              choice->importLastSettings = value;
                                              (*refreshLater)();
                                          },
                                          &settingsBox));
        layout->body()->addWidget(options);
        layout->addParagraph(texts.importIsSafeHint());

        layout->addCloseButton(texts.cancelButton(), QStringLiteral("import-preview-cancel"));
        QPushButton* apply =
            layout->addButton(texts.mergeLabel(), shell::AppButtonVariant::filled, QStringLiteral("apply-workspace-import"));

        *refreshLater = [=] {
            // The refresh also runs once before the layout is returned, so a share's options are
            // hidden from the start.
            const bool replacing = choice->mode == WorkspaceImportMode::replace;
            // Hiding the options leaves their flags as they are, so going from merge to replace
            // and back shows the same ticks.
            options->setVisible(full && !replacing);
            apply->setText(replacing ? texts.backUpAndReplaceButton() : texts.mergeLabel());
            taskBox->setValue(choice->importTaskRecipients);
            settingsBox->setValue(choice->importLastSettings);
        };
        // Listening to merge is enough: in an exclusive pair, picking replace unchecks merge,
        // which arrives here as false and sets the mode to replace.
        QObject::connect(merge, &QRadioButton::toggled, layout, [=](bool checked) {
            choice->mode = checked ? WorkspaceImportMode::merge : WorkspaceImportMode::replace;
            (*refreshLater)();
        });
        // The choice is copied at the moment of the press, with the mode and flags as last set.
        QObject::connect(apply, &QPushButton::clicked, layout,
                         [layout, choice] { shell::closeDialogWith(layout, QVariant::fromValue(*choice)); });
        (*refreshLater)();
        return layout;
    };
    // The result type must match what the apply button puts into the QVariant; closing without
    // that button leaves the optional empty.
    auto showing = shell::showAppDialog<ImportChoice>(parent, build, false);
    std::optional<ImportChoice> choice = co_await std::move(showing);
    co_return choice;
}

} // namespace dorvalink::backup

/*
 * Lets the user tick contacts, groups and recipes for a share file and decide whether it is
 * encrypted. The builder lambda creates one shared state object: the three checklists are given
 * its id sets, the switch handler writes its encrypt flag, and the submit handler reads them all.
 * Submitting closes the dialog only when checkShareInput finds no problem. The resulting
 * ShareSelection then travels through the dialog's result to the awaiting coroutine, which returns
 * it.
 */
#include "backup/dialogs/share_backup_dialog.h"

#include "backup/dialogs/backup_dialog_checks.h"
#include "backup/dialogs/password_fields.h"
#include "localization/app_localizations.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/checklist.h"
#include "shell/kit/dialog_layout.h"
#include "shell/kit/switch_row.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace dorvalink::backup {

namespace {

constexpr int kDialogWidth = 620;
// The dialog keeps its height whatever shows below the lists; the lists take what is left.
constexpr int kDialogHeight = 520;

// Each set sits behind its own shared_ptr so that a checklist and the submit handler work on the
// same object, not on copies. `encrypt` starts as true and has to agree with the initial value
// given to the switch row, because the switch handler does not run while the dialog is being
// built.
struct ShareDialogState {
    std::shared_ptr<QSet<QString>> contactIds = std::make_shared<QSet<QString>>();
    std::shared_ptr<QSet<QString>> groupIds = std::make_shared<QSet<QString>>();
    std::shared_ptr<QSet<QString>> presetIds = std::make_shared<QSet<QString>>();
    bool encrypt = true;
};

// Flattens the library and the recipes into pairs of id and caption, one list for each tab.
// Contacts are captioned by their watermark text, not by their name.
QTabWidget* selectionTabs(const data::ContactLibrary& library, const QList<data::WatermarkPreset>& recipes,
                          const ShareDialogState& state)
{
    const shell::AppLocalizations texts = shell::appLocalizationsOf();
    QList<QPair<QString, QString>> contacts;
    for (const data::WatermarkContact& contact : library.contacts)
        contacts.append({contact.id, contact.watermarkText});
    QList<QPair<QString, QString>> groups;
    // The ids come from the same collection that is searched, which is why the result of find is
    // dereferenced directly.
    for (const QString& id : library.groups.ids())
        groups.append({id, library.groups.find(id)->name});
    QList<QPair<QString, QString>> presets;
    for (const data::WatermarkPreset& preset : recipes)
        presets.append({preset.id, preset.name});

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("share-backup-tabs"));
    tabs->addTab(new shell::Checklist(contacts, state.contactIds, {}), texts.watermarkTextLabel());
    tabs->addTab(new shell::Checklist(groups, state.groupIds, {}), texts.groupsLabel());
    tabs->addTab(new shell::Checklist(presets, state.presetIds, {}), texts.recipesLabel());
    return tabs;
}

} // namespace

QCoro::Task<std::optional<ShareSelection>> showShareBackupDialog(QWidget* parent, data::ContactLibrary library,
                                                                 QList<data::WatermarkPreset> savedRecipes)
{
    // The builder captures its own copies of the library and the recipes, so it does not depend on
    // how long the coroutine's parameters live.
    const shell::AppDialogBuilder build = [library, savedRecipes](shell::AppDialogRoute& route) -> QWidget* {
        const shell::AppLocalizations texts = shell::appLocalizationsOf();
        auto state = std::make_shared<ShareDialogState>();
        auto* layout = new shell::AppDialogLayout(QStringLiteral("group"), texts.createShareBackupTitle(), kDialogWidth);
        layout->addParagraph(texts.groupSelectionIncludesChildrenHint());
        layout->setFixedHeight(kDialogHeight);
        // Stretch 1 gives the tabs the height the other rows leave free. Because the dialog's
        // height is fixed, hiding the password row enlarges the lists and does not shrink the
        // window.
        layout->body()->addWidget(selectionTabs(library, savedRecipes, *state), 1);

        // Both password fields share this container so that the switch can show or hide them with
        // one call.
        auto* passwords = new QWidget;
        auto* passwordRow = new QHBoxLayout(passwords);
        passwordRow->setContentsMargins(0, 0, 0, 0);
        auto* password = addPasswordField(passwordRow, texts.backupPasswordHint(), QStringLiteral("share-password"));
        auto* confirmation =
            addPasswordField(passwordRow, texts.confirmPasswordLabel(), QStringLiteral("share-password-confirmation"));
        clearFieldsWhenClosed(route, {password, confirmation});

        // The row needs its callback at construction, but the handler needs the finished row. The
        // callback therefore goes through this shared function object, which is filled in just
        // below. It must not be called before that, since calling an empty std::function throws.
        // The handler does not capture `switched` itself, so no reference cycle arises.
        auto switched = std::make_shared<std::function<void(bool)>>();
        auto* encryption = new shell::SwitchRow(texts.encryptionLabel(), texts.encryptionRecommendedHint(), true,
                                                [switched](bool on) { (*switched)(on); }, QStringLiteral("share-encryption"));
        *switched = [=](bool on) {
            state->encrypt = on;
            encryption->setValue(on);
            encryption->setTexts(texts.encryptionLabel(),
                                 on ? texts.encryptionRecommendedHint() : texts.unencryptedWarning());
            encryption->setSubtitleWarning(!on);
            passwords->setVisible(on);
            // An earlier error may concern passwords that are no longer asked for, so any change
            // of the switch removes it.
            layout->setError({});
        };
        layout->body()->addWidget(encryption);
        layout->body()->addWidget(passwords);
        layout->errorLabel();

        layout->addCloseButton(texts.cancelButton(), QStringLiteral("share-backup-cancel"));
        QPushButton* submit =
            layout->addButton(texts.exportButton(), shell::AppButtonVariant::filled, QStringLiteral("export-share-backup"));
        // Capturing by value copies the shared_ptr, which keeps the state alive for as long as
        // this connection exists.
        QObject::connect(submit, &QPushButton::clicked, layout, [=] {
            // One tick on any of the tabs is enough: a single recipe with no contacts and no
            // groups still counts as something to share.
            const bool anything = !state->contactIds->isEmpty() || !state->groupIds->isEmpty() || !state->presetIds->isEmpty();
            const std::optional<BackupInputProblem> problem =
                checkShareInput(anything, state->encrypt, password->text(), confirmation->text());
            // Without a problem this sets an empty text, which also clears the message of an
            // earlier failed attempt.
            layout->setError(problem ? backupInputProblemText(*problem) : QString());
            if (problem)
                return;
            // The password must be read before the dialog closes, because closing empties the
            // fields. Text typed before encryption was switched off stays out of the selection.
            ShareSelection selection{*state->contactIds, *state->groupIds, *state->presetIds, state->encrypt,
                                     state->encrypt ? std::optional(password->text()) : std::nullopt};
            shell::closeDialogWith(layout, QVariant::fromValue(selection));
        });
        route.setInitialFocus(submit);
        return layout;
    };
    // As in showPasswordDialog, the false argument keeps a click outside from closing the dialog.
    // ShareSelection is the type the submit handler wraps in its QVariant.
    auto showing = shell::showAppDialog<ShareSelection>(parent, build, false);
    std::optional<ShareSelection> selection = co_await std::move(showing);
    co_return selection;
}

} // namespace dorvalink::backup

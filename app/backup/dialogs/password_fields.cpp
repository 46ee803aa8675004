/*
 * Builds masked password fields with a label, empties them once their dialog finishes, and runs a
 * dialog whose result is a single string.
 */
#include "backup/dialogs/password_fields.h"

#include "shell/kit/labeled_field.h"

#include <QPointer>
#include <QBoxLayout>

namespace dorvalink::backup {

shell::MaskedPasswordField* addPasswordField(QBoxLayout* layout, const QString& label, const QString& automationKey)
{
    auto* field = new shell::MaskedPasswordField(automationKey);
    auto* labeled = new shell::LabeledField(field);
    labeled->setLabel(label);
    layout->addWidget(labeled);
    return field;
}

QCoro::Task<std::optional<QString>> showPasswordDialog(QWidget* parent, shell::AppDialogBuilder build)
{
    auto showing = shell::showAppDialog<QString>(parent, std::move(build), false);
    std::optional<QString> password = co_await std::move(showing);
    co_return password;
}

void clearFieldsWhenClosed(shell::AppDialogRoute& route, const QList<shell::MaskedPasswordField*>& fields)
{
    for (shell::MaskedPasswordField* field : fields) {
        // QDialog::finished is emitted on acceptance and on rejection, so both ways out empty the
        // field. The field is also the connection's context object, so Qt drops the connection if
        // the field is destroyed first.
        QObject::connect(&route, &QDialog::finished, field, [guarded = QPointer(field)] {
            if (guarded)
                guarded->clear();
        });
    }
}

} // namespace dorvalink::backup

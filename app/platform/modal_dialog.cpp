#include "platform/modal_dialog.h"

#include "common/async.h"

#include <QDialog>

#include <memory>

namespace dorvalink::platform {

QCoro::Task<std::optional<int>> openModalDialog(QDialog* dialog)
{
    SharedPromise<std::optional<int>> finished;
    QObject::connect(dialog, &QDialog::finished, dialog, [finished](int result) mutable { finished.resolve(result); });
    // A flag, not a QPointer: a widget announces its destruction before weak pointers to it are cleared.
    auto destroyed = std::make_shared<bool>(false);
    QObject::connect(dialog, &QObject::destroyed, [finished, destroyed]() mutable {
        *destroyed = true;
        finished.resolve(std::nullopt);
    });
    dialog->open();
    const std::optional<int> result = co_await finished;
    if (!*destroyed)
        dialog->deleteLater();
    co_return result;
}

} // namespace dorvalink::platform

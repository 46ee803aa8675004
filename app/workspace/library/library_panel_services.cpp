/*
 * Fills the panel's service struct with closures over the display helpers and the application's
 * clipboard, so that the panel state itself needs no widget.
 */
#include "workspace/library/library_panel_services.h"

#include "workspace/services/confirm_action.h"
#include "workspace/library/library_clipboard.h"
#include "workspace/library/library_group_dialog.h"
#include "workspace/library/library_popup_menu.h"
#include "workspace/library/library_text_metrics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace dorvalink::workspace {

WatermarkLibraryPanelServices libraryPanelDisplayServices(QWidget* context)
{
    // The panel state that holds these lives no longer than the widget that made it, `context` among its own.
    const QPointer<QWidget> anchor(context);
    WatermarkLibraryPanelServices services;
    services.measureLine = libraryLineMeasurer();
    // The guarded pointer becomes null once the widget is destroyed, so a late call passes a null
    // parent on instead of a dangling one; the group dialog and the popup menu below rely on the
    // same.
    services.confirm = [anchor](QString title, QString message) {
        return confirmAction(anchor.data(), std::move(title), std::move(message));
    };
    services.chooseGroup = [anchor](QList<LibraryGroupChoice> choices) {
        return chooseLibraryGroup(anchor.data(), std::move(choices));
    };
    services.popupMenu = [anchor](QPoint at, QList<LibraryMenuEntry> entries) {
        return popupLibraryMenu(anchor.data(), at, std::move(entries));
    };
    services.writeClipboard = [](const QList<data::LibraryItemRef>& items) {
        // The clipboard takes ownership of the mime data object.
        QGuiApplication::clipboard()->setMimeData(libraryClipboardMimeData(items));
    };
    services.readClipboardText = []() -> QCoro::Task<std::optional<QString>> {
        // Nothing is awaited here; the coroutine form only fits a plain value to the service's
        // asynchronous signature.
        co_return libraryClipboardTextFrom(QGuiApplication::clipboard()->mimeData());
    };
    return services;
}

} // namespace dorvalink::workspace

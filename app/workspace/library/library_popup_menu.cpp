/*
 * Builds a QMenu from the panel's entries and turns its signals into one awaited value, settled
 * through copies of a shared promise.
 */
#include "workspace/library/library_popup_menu.h"

#include "common/async.h"
#include "localization/korean_translation.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace dorvalink::workspace {

QCoro::Task<std::optional<QString>> popupLibraryMenu(QWidget* parent, QPoint globalPosition,
                                                     QList<LibraryMenuEntry> entries)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("library-context-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const LibraryMenuEntry& entry : entries) {
        if (entry.isDivider()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(shell::translateForState(entry.label));
        action->setObjectName(QStringLiteral("library-menu-") + entry.value);
        // The action carries the entry's value, which the triggered handler reads back as the
        // result.
        action->setData(entry.value);
        action->setEnabled(entry.enabled);
    }
    SharedPromise<std::optional<QString>> chosen;
    QObject::connect(menu, &QMenu::triggered, menu, [chosen](QAction* action) mutable {
        chosen.resolve(action->data().toString());
    });
    // A chosen entry is reported after the menu hides: a dismissal counts only once that had its turn.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [chosen]() mutable {
        // The timer has no context object, so it fires even when the menu has deleted itself by
        // then.
        QTimer::singleShot(0, [chosen]() mutable { chosen.resolve(std::nullopt); });
    });
    // Covers a menu that goes away with its parent: without this the coroutine below could stay
    // suspended with nobody left to resolve it.
    QObject::connect(menu, &QObject::destroyed, [chosen]() mutable { chosen.resolve(std::nullopt); });
    menu->popup(globalPosition);
    const std::optional<QString> value = co_await chosen;
    co_return value;
}

} // namespace dorvalink::workspace

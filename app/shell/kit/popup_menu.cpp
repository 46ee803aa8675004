#include "shell/kit/popup_menu.h"

#include <QMenu>

namespace dorvalink::shell {

void togglePopupMenu(QMenu* menu, QWidget* anchor, MenuAlignment alignment)
{
    if (menu->isVisible()) {
        menu->close();
        return;
    }
    // The press that closes an open menu is not passed on to the button below it, which would reopen it.
    menu->setAttribute(Qt::WA_NoMouseReplay);
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const int left = alignment == MenuAlignment::left ? below.x()
                                                      : below.x() + anchor->width() - menu->sizeHint().width();
    menu->popup(QPoint(left, below.y()));
}

} // namespace dorvalink::shell

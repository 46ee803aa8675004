#include "root/screen_slot.h"

#include "root/workspace_page.h"

#include <QVBoxLayout>

namespace dorvalink::root {

ScreenSlot::ScreenSlot(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ScreenSlot::showScreen(QWidget* screen)
{
    screen->hide();
    screen->setParent(this);
    delete m_next; // an earlier screen that never got shown
    m_next = screen;
    if (m_settling)
        return;
    if (auto* workspace = qobject_cast<WorkspacePage*>(m_current.data())) {
        m_settling = true;
        workspace->setEnabled(false);
        auto swapping = swapInAfterWrites(workspace);
        (void)swapping;
        return;
    }
    swapIn();
}

void ScreenSlot::swapIn()
{
    QWidget* const leaving = m_current;
    m_current = m_next;
    m_next = nullptr;
    if (leaving) {
        // The leaving screen may be inside its own button's handler (a sign-in or local-use action).
        layout()->removeWidget(leaving);
        leaving->hide();
        leaving->deleteLater();
    }
    if (!m_current)
        return;
    layout()->addWidget(m_current);
    m_current->show();
    Q_EMIT screenShown(m_current);
}

QCoro::Task<void> ScreenSlot::swapInAfterWrites(QPointer<WorkspacePage> leaving)
{
    const QPointer<ScreenSlot> self(this);
    try {
        if (leaving) {
            QCoro::Task<void> settling = leaving->settlePendingWrites();
            co_await std::move(settling);
        }
    } catch (...) {
        // The workspace reports its own save failures; the next screen comes all the same.
    }
    if (!self)
        co_return;
    m_settling = false;
    if (m_next)
        swapIn();
}

} // namespace dorvalink::root

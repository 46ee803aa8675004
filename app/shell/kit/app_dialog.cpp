#include "shell/kit/app_dialog.h"

#include "platform/modal_dialog.h"
#include "shell/kit/app_button.h"
#include "shell/kit/dialog_enter_rule.h"
#include "shell/kit/route_stack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace dorvalink::shell {

namespace {

const QColor kBarrierColor(0, 0, 0, 138);
// How often at most the barrier takes a new picture of a window that keeps repainting below it.
constexpr int kBackdropRefreshMs = 100;

bool isEditableMultilineEditor(const QWidget* widget)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    return false;
}

// The first push button met walking up from the focused widget; nullptr when the walk leaves the dialog.
QPushButton* focusedButtonInside(const QWidget* dialog)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !dialog->isAncestorOf(focus))
        return nullptr;
    for (QWidget* w = focus; w && w != dialog; w = w->parentWidget()) {
        if (auto* button = qobject_cast<QPushButton*>(w))
            return button;
    }
    return nullptr;
}

KeyPhase phaseOf(const QKeyEvent* event)
{
    if (event->type() == QEvent::KeyRelease)
        return KeyPhase::up;
    return event->isAutoRepeat() ? KeyPhase::repeat : KeyPhase::down;
}

} // namespace

AppDialogRoute::AppDialogRoute(QWidget* parentWindow, bool barrierDismissible)
    : QDialog(parentWindow, Qt::Dialog | Qt::FramelessWindowHint),
      m_parentWindow(parentWindow),
      m_panel(new QFrame(this)),
      m_barrierDismissible(barrierDismissible)
{
    setObjectName(QStringLiteral("app-dialog-route"));
    setFocusPolicy(Qt::ClickFocus);
    m_panel->setObjectName(QStringLiteral("app-dialog-panel"));
    m_panel->setStyleSheet(QStringLiteral("#app-dialog-panel{background:palette(base);border:1px solid palette(mid);border-radius:6px;"
                                          "color:palette(window-text)}"));
    m_panel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    new QVBoxLayout(m_panel);
    m_panel->layout()->setContentsMargins(24, 20, 24, 16);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_panel, 0, 0, Qt::AlignCenter);
    if (m_parentWindow) {
        // The barrier is opaque and shows a picture of the parent window under the dim: a translucent window
        // needs a compositor, and without one it is black where the parent window should show through.
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_backdropRefresh = new QTimer(this);
        m_backdropRefresh->setSingleShot(true);
        m_backdropRefresh->setInterval(kBackdropRefreshMs);
        connect(m_backdropRefresh, &QTimer::timeout, this, &AppDialogRoute::takeBackdrop);
        m_parentWindow->installEventFilter(this);
    } else {
        layout->setContentsMargins(0, 0, 0, 0);
    }
    connect(this, &QDialog::finished, this, [this] {
        RouteStack::instance().remove(this);
        // The keyboard goes back to the route below (another dialog or the main window).
        if (m_parentWindow && m_parentWindow->isVisible())
            m_parentWindow->activateWindow();
    });
    KeyEventRouter::instance().addHandler(this);
}

AppDialogRoute::~AppDialogRoute()
{
    KeyEventRouter::instance().removeHandler(this);
    RouteStack::instance().remove(this);
}

void AppDialogRoute::setContent(QWidget* content)
{
    if (content)
        m_panel->layout()->addWidget(content);
}

void AppDialogRoute::open()
{
    followParentGeometry();
    RouteStack::instance().push(this);
    QDialog::open();
    activateWindow();
    giveInitialFocus();
}

void AppDialogRoute::giveInitialFocus()
{
    QWidget* target = m_initialFocus;
    if (!target) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (isAutoFocusButton(button) && button->isVisibleTo(this)) {
                target = button;
                break;
            }
        }
    }
    (target ? target : this)->setFocus(Qt::OtherFocusReason);
}

void AppDialogRoute::followParentGeometry()
{
    if (m_parentWindow) {
        setGeometry(m_parentWindow->geometry());
        takeBackdrop();
        return;
    }
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = rect();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
}

void AppDialogRoute::takeBackdrop()
{
    m_backdrop = m_parentWindow->grab();
    update();
}

void AppDialogRoute::closeWith(std::optional<QVariant> value)
{
    m_value = std::move(value);
    done(m_value ? QDialog::Accepted : QDialog::Rejected);
}

KeyEventResult AppDialogRoute::handleKeyEvent(QKeyEvent* event)
{
    const DialogEnterEvent enter{event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter, phaseOf(event),
                                 event->modifiers()};
    if (!enter.isEnterKey)
        return KeyEventResult::ignored;

    const QWidget* focus = QApplication::focusWidget();
    DialogEnterState state;
    state.routeIsCurrent = isVisible() && RouteStack::instance().current() == this;
    state.pressPending = m_pressPending;
    state.focusInMultilineEditor = focus && isAncestorOf(focus) && isEditableMultilineEditor(focus);

    std::vector<QPushButton*> buttons;
    std::vector<DialogEnterButton> described;
    const QPushButton* focusedButton = focusedButtonInside(this);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(this))
            continue;
        buttons.push_back(button);
        described.push_back(
            {button == focusedButton, isAutoFocusButton(button), isFilledAppButton(button), button->isEnabled()});
    }

    const DialogEnterDecision decision = decideDialogEnter(enter, state, described);
    if (decision.pressIndex >= 0) {
        m_pressPending = true;
        QPointer<AppDialogRoute> self(this);
        // Enter presses arriving before the next turn of the event loop are swallowed.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->m_pressPending = false;
        });
        buttons[decision.pressIndex]->click();
    }
    return decision.result;
}

void AppDialogRoute::paintEvent(QPaintEvent* event)
{
    if (!m_parentWindow)
        return;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, m_backdrop);
    painter.fillRect(rect(), kBarrierColor);
}

void AppDialogRoute::mousePressEvent(QMouseEvent* event)
{
    // Presses that reach the dialog itself fell on the barrier or on the panel's own background.
    const bool onBarrier = !m_panel->geometry().contains(event->position().toPoint());
    if (onBarrier && m_barrierDismissible && event->button() == Qt::LeftButton)
        closeWith(std::nullopt);
    event->accept();
}

void AppDialogRoute::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is the keyboard's barrier click: only a dismissible dialog goes away.
        if (m_barrierDismissible)
            closeWith(std::nullopt);
        event->accept();
        return;
    }
    // Enter is the frame's (handleKeyEvent); QDialog's own default-button handling stays out.
    QWidget::keyPressEvent(event);
}

void AppDialogRoute::closeEvent(QCloseEvent* event)
{
    if (!m_barrierDismissible) {
        event->ignore();
        return;
    }
    event->accept();
    if (isVisible())
        closeWith(std::nullopt);
}

bool AppDialogRoute::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parentWindow) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            followParentGeometry();
        // The window below keeps drawing (a progress, a list that loads): the barrier's picture follows it.
        else if (event->type() == QEvent::UpdateRequest && isVisible() && !m_backdropRefresh->isActive())
            m_backdropRefresh->start();
    }
    return QDialog::eventFilter(watched, event);
}

AppDialogRoute* appDialogRouteOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<AppDialogRoute*>(w))
            return route;
    }
    return nullptr;
}

void closeDialog(QWidget* widget)
{
    if (AppDialogRoute* route = appDialogRouteOf(widget))
        route->closeWith(std::nullopt);
}

void closeDialogWith(QWidget* widget, QVariant value)
{
    if (AppDialogRoute* route = appDialogRouteOf(widget))
        route->closeWith(std::move(value));
}

QCoro::Task<std::optional<QVariant>> showAppDialogValue(QWidget* parent, AppDialogBuilder builder,
                                                        bool barrierDismissible)
{
    // A dialog opened while another is shown goes on top of it, so closing it hands the keyboard back there.
    QWidget* parentWindow = RouteStack::instance().current();
    if (!parentWindow && parent)
        parentWindow = parent->window();
    auto* route = new AppDialogRoute(parentWindow, barrierDismissible);
    try {
        route->setContent(builder(*route));
    } catch (...) {
        delete route;
        throw;
    }
    // A parent that goes away takes the dialog with it: the caller then gets no result.
    const std::optional<int> finished = co_await platform::openModalDialog(route);
    if (!finished)
        co_return std::nullopt;
    co_return route->closedValue();
}

} // namespace dorvalink::shell

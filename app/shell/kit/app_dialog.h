#pragma once

// Every modal dialog of the app is a route: a frameless modal window that covers its parent window with a
// dimming barrier and shows the dialog panel in the middle. The barrier is the parent window's picture,
// dimmed and kept up to date, so it needs no compositor. It is opened with open() and awaited through
// its finished signal; a click on the barrier closes it without a result when the dialog is dismissible.
// The frame also gives every dialog the same Enter behaviour (see dialog_enter_rule.h).

#include "shell/kit/key_event_router.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

class QFrame;
class QTimer;

namespace dorvalink::shell {

class AppDialogRoute : public QDialog, public EarlyKeyHandler {
    Q_OBJECT
public:
    AppDialogRoute(QWidget* parentWindow, bool barrierDismissible);
    ~AppDialogRoute() override;

    bool barrierDismissible() const { return m_barrierDismissible; }
    QFrame* panel() const { return m_panel; }
    void setContent(QWidget* content);
    // The widget that takes the keyboard focus when the dialog opens (default: the first button marked for
    // automatic focus, else the dialog itself, so that nothing inside is focused).
    void setInitialFocus(QWidget* widget) { m_initialFocus = widget; }

    // Closes the route with a value (the awaiting caller receives it) or, with none, without a result.
    void closeWith(std::optional<QVariant> value);
    const std::optional<QVariant>& closedValue() const { return m_value; }

    QWidget* anchorWidget() const override { return const_cast<AppDialogRoute*>(this); }
    KeyEventResult handleKeyEvent(QKeyEvent* event) override;

    void open() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followParentGeometry();
    void takeBackdrop();
    void giveInitialFocus();

    QPointer<QWidget> m_parentWindow;
    QFrame* m_panel;
    QPixmap m_backdrop;
    QTimer* m_backdropRefresh = nullptr;
    QPointer<QWidget> m_initialFocus;
    bool m_barrierDismissible;
    bool m_pressPending = false;
    std::optional<QVariant> m_value;
};

// The route the widget lives in, if any.
AppDialogRoute* appDialogRouteOf(QWidget* widget);

// Closes the dialog that holds `widget` without a result (the shared cancel action).
void closeDialog(QWidget* widget);
// Closes the dialog that holds `widget` with a value.
void closeDialogWith(QWidget* widget, QVariant value);

using AppDialogBuilder = std::function<QWidget*(AppDialogRoute& route)>;

// Opens the dialog and gives the value it closed with; none when dismissed or closed without a result.
QCoro::Task<std::optional<QVariant>> showAppDialogValue(QWidget* parent, AppDialogBuilder builder,
                                                        bool barrierDismissible = true);

template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* parent, AppDialogBuilder builder, bool barrierDismissible = true)
{
    const std::optional<QVariant> value = co_await showAppDialogValue(parent, std::move(builder), barrierDismissible);
    if (!value || !value->template canConvert<T>())
        co_return std::nullopt;
    co_return value->template value<T>();
}

} // namespace dorvalink::shell

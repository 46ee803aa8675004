#pragma once

#include "shell/kit/key_event_router.h"

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>

namespace dorvalink::shell {

// A borderless multi-line field that starts at one line and grows with its text.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextEdit(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // As tall as its text, but as narrow as its column: it wraps rather than widen the panel it sits in.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeightToText();
};

// The quick input for watermark texts: Enter submits the trimmed text, Shift+Enter starts a new line,
// a held Enter submits once, and an Enter that belongs to the input method does nothing. `onSubmit` answers true when it took the text; the box then empties and keeps
// the focus for the next one.
class WatermarkTextBox : public QWidget {
    Q_OBJECT
public:
    WatermarkTextBox(const QString& fieldKey, const QString& hintText, std::function<bool(const QString&)> onSubmit,
                     QWidget* parent = nullptr);

    GrowingTextEdit* field() const { return m_field; }
    void submitWatermarkText(const QString& text);
    // Hands the field's keys to `handler` in place of the box's own Enter rule (a box that also steers a
    // list of suggestions decides every key itself).
    void setKeyHandler(std::function<KeyEventResult(QKeyEvent*)> handler) { m_keyHandler = std::move(handler); }

private:
    GrowingTextEdit* m_field;
    std::function<bool(const QString&)> m_onSubmit;
    std::function<KeyEventResult(QKeyEvent*)> m_keyHandler;
};

} // namespace dorvalink::shell

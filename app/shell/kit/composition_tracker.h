#pragma once

// Follows what an input method does in one text field. Qt keeps the text being composed (the preedit) out
// of the field's text, so the field alone cannot say whether a composition is running. The tracker watches
// the field's input-method events and knows:
// - whether a composition runs, and the range it takes at the caret (for the state's text models);
// - which Enter presses belong to the input method: one that arrives while a composition shows, and the
//   one that some input methods (the Korean engines on Linux among them) pass on right after the commit
//   that ended a composition, when no other input came between. Such an Enter must do nothing.
// Every box that acts on Enter attaches one tracker to its field and asks it before it acts.

#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QWidget;

namespace dorvalink::shell {

// Where the composing text stands, counted in the field's text as if the composing text were in it at
// the caret. Both ends are -1 when nothing is being composed.
struct CompositionRange {
    int start = -1;
    int end = -1;

    bool isActive() const { return start >= 0 && end > start; }
    bool operator==(const CompositionRange&) const = default;
};

class CompositionTracker : public QObject {
    Q_OBJECT
public:
    // The field's tracker, attached on first use; it lives as long as the field.
    static CompositionTracker* of(QWidget* field);
    // The field's tracker when one is attached.
    static const CompositionTracker* find(const QWidget* field);

    bool isComposing() const { return !m_preedit.isEmpty(); }
    const QString& preeditText() const { return m_preedit; }
    CompositionRange composingRange() const;

    // True when this Enter key press belongs to the input method and must do nothing. The Enter that
    // follows the end of a composition is taken only once.
    bool takeEnterForInputMethod(const QKeyEvent* event);

    // Sends now a change report that still waits for the event loop, when the field has a tracker. Whoever
    // acts on the field's state before that (a focus loss right after a keystroke) calls this first.
    static void flushPendingReport(QWidget* field);

Q_SIGNALS:
    // A composition started, changed or ended. Sent once the field has handled the input-method event, so
    // after the end of a composition the field already holds the composed text.
    void compositionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CompositionTracker(QWidget* field);
    void onInputMethodEvent(const QString& preedit, const QString& commit);
    void sendPendingReport();

    QPointer<QWidget> m_field;
    QString m_preedit;
    // A composition has just ended and nothing else came since: the next Enter is the input method's.
    bool m_enterAfterCommitPending = false;
    bool m_reportPending = false;
};

// The Enter keys (main and keypad).
bool isEnterKey(const QKeyEvent* event);

} // namespace dorvalink::shell

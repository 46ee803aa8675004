/*
 * Follows an input method's composition in a text field by filtering the field's events.
 * Input-method events update the stored preedit text and pass on to the field, and a queued signal
 * reports the change once the field has handled them. An Enter that belongs to the composition is
 * held back from the field, including one that arrives just after the commit. Each field has at
 * most one tracker when it is obtained through of(), stored as a named child.
 */
#include "shell/kit/composition_tracker.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace dorvalink::shell {

namespace {

// The name under which of, find and flushPendingReport look up the tracker, so it must match the
// one set in the constructor.
const char* const kTrackerName = "dorvalink-composition-tracker";

int caretPosition(const QWidget* field)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->textCursor().position();
    if (const auto* rich = qobject_cast<const QTextEdit*>(field))
        return rich->textCursor().position();
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->cursorPosition();
    // Other widgets are asked through their input-method query; an answer that is not a number
    // counts as 0.
    return field->inputMethodQuery(Qt::ImCursorPosition).toInt();
}

// Input that shows the user has moved on, so a later Enter no longer belongs to the finished
// composition.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusOut:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Being a child of the field, the tracker is deleted with it.
CompositionTracker::CompositionTracker(QWidget* field) : QObject(field), m_field(field)
{
    setObjectName(QString::fromLatin1(kTrackerName));
    field->installEventFilter(this);
}

CompositionTracker* CompositionTracker::of(QWidget* field)
{
    // Direct children only, so that the tracker of a field nested inside this one is not taken for
    // its own.
    if (auto* existing = field->findChild<CompositionTracker*>(QString::fromLatin1(kTrackerName),
                                                                Qt::FindDirectChildrenOnly))
        return existing;
    return new CompositionTracker(field);
}

const CompositionTracker* CompositionTracker::find(const QWidget* field)
{
    if (!field)
        return nullptr;
    return field->findChild<CompositionTracker*>(QString::fromLatin1(kTrackerName), Qt::FindDirectChildrenOnly);
}

CompositionRange CompositionTracker::composingRange() const
{
    if (!isComposing() || !m_field)
        return {};
    // The preedit is not yet part of the field's text, so it is counted from the caret: 3
    // characters at caret 5 give {5, 8}.
    const int start = caretPosition(m_field);
    return {start, start + int(m_preedit.size())};
}

// True means the caller must not act on this Enter. During a composition that holds for each
// press; after a commit it holds once, as the flag is used up, and the next Enter goes through.
bool CompositionTracker::takeEnterForInputMethod(const QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isEnterKey(event))
        return false;
    if (isComposing())
        return true;
    if (!m_enterAfterCommitPending)
        return false;
    m_enterAfterCommitPending = false;
    return true;
}

void CompositionTracker::onInputMethodEvent(const QString& preedit, const QString& commit)
{
    const bool wasComposing = isComposing();
    m_preedit = preedit;
    // Set only by the event that ends a composition; any other input-method event clears it.
    m_enterAfterCommitPending = wasComposing && preedit.isEmpty();
    if (!wasComposing && preedit.isEmpty() && commit.isEmpty())
        return; // nothing was composed and nothing is: a bare attribute update
    // The field handles the event after this filter; report once it has.
    if (m_reportPending)
        return;
    // Several events before the event loop runs share one report.
    m_reportPending = true;
    QMetaObject::invokeMethod(this, &CompositionTracker::sendPendingReport, Qt::QueuedConnection);
}

void CompositionTracker::sendPendingReport()
{
    // A flush may have sent the report already; the queued call then finds nothing to do and does
    // not signal twice.
    if (!m_reportPending)
        return;
    // Cleared before the signal, so that a change made by a slot can queue a new report.
    m_reportPending = false;
    Q_EMIT compositionChanged();
}

// Sends a waiting report at once instead of from the event loop; a null field or one without a
// tracker is ignored.
void CompositionTracker::flushPendingReport(QWidget* field)
{
    if (field == nullptr)
        return;
    if (auto* tracker = field->findChild<CompositionTracker*>(QString::fromLatin1(kTrackerName),
                                                              Qt::FindDirectChildrenOnly))
        tracker->sendPendingReport();
}

bool CompositionTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return false;
    if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<const QInputMethodEvent*>(event);
        onInputMethodEvent(input->preeditString(), input->commitString());
        return false;
    }
    if (event->type() == QEvent::KeyPress && takeEnterForInputMethod(static_cast<const QKeyEvent*>(event)))
        return true; // no box handled it before the field: the field must not see it either
    // After a commit, a letter typed before Enter clears the flag, and that Enter reaches the
    // field as usual.
    if (isUserInput(event->type()))
        m_enterAfterCommitPending = false;
    return false;
}

} // namespace dorvalink::shell

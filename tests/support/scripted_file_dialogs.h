#pragma once

// File dialogs for tests: each dialog that opens takes the next scripted answer (the paths a user
// accepted; an empty list is a cancel; or a failure to open), after letting the event loop run once as a
// real dialog would.
// Every request is recorded; `onShown` runs while a dialog is open (a test may close the window then).

#include "common/async.h"
#include "common/errors.h"
#include "platform/file_dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

namespace dorvalink::test {

class ScriptedFileDialogs final : public platform::FileDialogs {
public:
    void answer(QStringList paths) { m_answers << std::move(paths); }
    void cancel() { m_answers << QStringList{}; }
    // The next dialog fails to open (raises a FileSystemError).
    void failNext() { m_failNext = true; }

    const QList<platform::FileDialogRequest>& requests() const { return m_requests; }
    std::function<void(const platform::FileDialogRequest&)> onShown;

protected:
    QCoro::Task<QStringList> showDialog(platform::FileDialogRequest request) override
    {
        m_requests << request;
        if (onShown)
            onShown(request);
        co_await yieldToEventLoop();
        if (std::exchange(m_failNext, false))
            throw FileSystemError(QStringLiteral("The file dialog could not be shown."));
        // A dialog nobody scripted is cancelled.
        co_return m_answers.isEmpty() ? QStringList{} : m_answers.takeFirst();
    }

private:
    QList<QStringList> m_answers;
    QList<platform::FileDialogRequest> m_requests;
    bool m_failNext = false;
};

} // namespace dorvalink::test

/*
 * Paths travel through a chain of coroutines: pick() feeds add(), add() awaits checkOne() for one
 * path at a time, and listChecked() appends what passed in a single call. A suspended coroutine
 * can outlast the controller or the screen, so those that use members after an await first test
 * alive() on a guard taken at their start. The selection is stored as a path rather than a row
 * number, so it stays valid when rows shift. List edits report through the input callbacks only
 * after both the list and the selection are up to date.
 */
#include "workspace/control/source_pdf_controller.h"

#include "data/workspace_preference_keys.h"
#include "engine/pdf_errors.h"
#include "export/describe_error.h"
#include "localization/korean_translation.h"
#include "platform/folder_picker.h"
#include "shell/kit/focused_text_field.h"
#include "workspace/document/source_pdfs.h"
#include "workspace/services/workspace_dialogs.h"
#include "workspace/sources/source_pdf_check.h"

#include <QFileInfo>
#include <QKeyEvent>

#include <algorithm>
#include <exception>

namespace dorvalink::workspace {

namespace {

// The scroll offset that brings a row of the list to its top: rows are 46 px apart by 2 px.
constexpr double kSourceRowPitch = 48.0;

} // namespace

SourcePdfController::SourcePdfController(SourcePdfControllerInputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
}

// Static, so it can be asked after the controller is destroyed; the guard is tested first because
// m_inputs belongs to that object.
bool SourcePdfController::alive(const QPointer<SourcePdfController>& guard)
{
    return guard && guard->m_inputs.isMounted();
}

QCoro::Task<void> SourcePdfController::pick()
{
    const QPointer<SourcePdfController> guard = self();
    const platform::FolderPicker picker(m_inputs.channels);
    QStringList picked;
    // The failure is held back so that the lifetime check runs before either outcome is handled;
    // one that arrives after the screen has ended is dropped without a message.
    std::exception_ptr failure;
    try {
        QCoro::Task<QStringList> choosing =
            picker.choosePdfFiles(shell::translateForState(QStringLiteral("PDF 추가")), m_lastPdfDirectory);
        picked = co_await std::move(choosing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive(guard))
        co_return;
    if (failure) {
        m_inputs.showMessage(QStringLiteral("PDF 선택 창을 열지 못했습니다: ") + exporting::describeError(failure));
        co_return;
    }
    if (picked.isEmpty())
        co_return;

    // The first file decides the folder: "/docs/a.pdf" stores "/docs". This happens before the
    // checks, so the folder is kept even if no file ends up listed.
    QCoro::Task<void> remembering = rememberFolder(QFileInfo(picked.first()).absolutePath());
    co_await std::move(remembering);
    if (!alive(guard))
        co_return;
    QCoro::Task<void> adding = add(picked);
    co_await std::move(adding);
}

void SourcePdfController::startPick()
{
    m_inputs.runDetached(pick());
}

void SourcePdfController::startAdd(const QStringList& paths)
{
    m_inputs.runDetached(add(paths));
}

// Takes the folder by value so the coroutine frame owns it while suspended. No member is used
// after the await, which is why there is no alive() test here.
QCoro::Task<void> SourcePdfController::rememberFolder(QString folder)
{
    setLastPdfDirectory(folder);
    const std::shared_ptr<platform::PreferencesStore> store = m_inputs.preferences();
    if (!store)
        co_return;
    // A folder the store refuses stays remembered while the app runs; the pick goes on either way.
    QCoro::Task<bool> storing = store->setString(QString(data::kLastPdfDirectoryKey), folder);
    try {
        co_await std::move(storing);
    } catch (...) {
    }
}

QCoro::Task<void> SourcePdfController::add(QStringList paths)
{
    const QPointer<SourcePdfController> guard = self();
    // Results gather in locals until the loop ends, so a screen that ends halfway through gets
    // none of them.
    QStringList accepted;
    QMap<QString, QString> passwords;
    for (const QString& path : std::as_const(paths)) {
        if (!hasPdfExtension(path) || m_inputs.sources->contains(path))
            continue;
        QCoro::Task<std::optional<QString>> checking = checkOne(path);
        const std::optional<QString> password = co_await std::move(checking);
        if (!alive(guard))
            co_return;
        // No value means the file was left out, and the loop goes on with the next path; an empty
        // string means it opened without a password and gets no entry in the map.
        if (!password)
            continue;
        accepted.append(path);
        if (!password->isEmpty())
            passwords.insert(path, *password);
    }
    if (!accepted.isEmpty())
        listChecked(accepted, passwords);
}

QCoro::Task<std::optional<QString>> SourcePdfController::checkOne(QString path)
{
    const QPointer<SourcePdfController> guard = self();
    std::optional<QString> password;
    bool asked = false;
    while (true) {
        // A handler cannot contain co_await, so the exception is carried out of it and sorted
        // below, where the password question can be awaited. It starts empty on each round.
        std::exception_ptr failure;
        try {
            QCoro::Task<void> checking = checkSourcePdf(m_inputs.engine(), path, password);
            co_await std::move(checking);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive(guard))
            co_return std::nullopt;
        if (!failure)
            co_return password.value_or(QString());
        // The first try has no password, so a "required" failure asks plainly. After one answer
        // `asked` is true, and a second "required" failure counts as a wrong password, as does the
        // engine's own wrong-password exception.
        bool wrongPassword = false;
        try {
            std::rethrow_exception(failure);
        } catch (const engine::PdfPasswordRequiredException&) {
            wrongPassword = asked;
        } catch (const engine::PdfWrongPasswordException&) {
            wrongPassword = true;
        } catch (...) {
            m_inputs.showMessage(lastPathSegment(path) + QStringLiteral(" 파일을 열 수 없습니다: ")
                                 + exporting::describeError(failure));
            co_return std::nullopt;
        }
        asked = true;
        // The local shared_ptr keeps the dialogs object alive while the question is open, whatever
        // happens to the controller.
        const std::shared_ptr<WorkspaceDialogs> dialogs = m_inputs.dialogs;
        QCoro::Task<std::optional<QString>> asking = dialogs->askSourcePdfPassword(lastPathSegment(path), wrongPassword);
        const std::optional<QString> answer = co_await std::move(asking);
        if (!alive(guard) || !answer)
            co_return std::nullopt;
        password = answer;
    }
}

void SourcePdfController::listChecked(const QStringList& paths, const QMap<QString, QString>& passwords)
{
    // Another add may have listed some of these paths while this one was checking.
    if (!m_inputs.sources->append(paths, passwords))
        return;
    // An existing selection stays where it is; only a list without one gets its first row
    // selected.
    if (!m_selected)
        selectFirstRow();
    m_inputs.sourcesAdded();
}

void SourcePdfController::select(const QString& path)
{
    if (m_selected == path)
        return;
    setSelected(path);
    // Only this path reports selectionMoved(); selections moved by adding, removing or clearing
    // just emit selectionChanged() through setSelected().
    m_inputs.selectionMoved();
}

void SourcePdfController::remove(int row)
{
    if (row < 0 || row >= m_inputs.sources->count())
        return;
    // Copied before the row goes, because the path is still needed for the selection test and the
    // callback.
    const QString path = m_inputs.sources->paths().at(row);
    m_inputs.sources->removeAt(row);
    if (m_selected == path)
        selectFirstRow();
    m_inputs.sourceRemoved(path);
}

void SourcePdfController::clear()
{
    if (m_inputs.sources->isEmpty() || m_inputs.isExportRunning())
        return;
    m_inputs.sources->clear();
    setSelected(std::nullopt);
    m_inputs.sourcesCleared();
}

void SourcePdfController::keepSelectionListed()
{
    // Also gives a selection to a list that had none, as selectFirstRow() handles both cases and
    // an empty list.
    if (!m_selected || !m_inputs.sources->contains(*m_selected))
        selectFirstRow();
}

void SourcePdfController::setDropHovering(bool hovering)
{
    if (m_dropHovering == hovering)
        return;
    m_dropHovering = hovering;
    Q_EMIT dropHoverChanged();
}

bool SourcePdfController::handleListKey(const QKeyEvent& event)
{
    const QStringList& paths = m_inputs.sources->paths();
    // The empty test also protects the clamp below, whose upper bound would otherwise be -1, under
    // its lower bound.
    if (!m_listFocus.hasFocus() || shell::isTextFieldFocused() || event.type() != QEvent::KeyPress || paths.isEmpty())
        return false;
    if (event.key() != Qt::Key_Up && event.key() != Qt::Key_Down)
        return false;
    // With no selection the index is -1, so Down gives 0 and Up gives -2, clamped to 0. At row 2
    // of three rows, Down gives 3, clamped back to 2, and the key still counts as used.
    const qsizetype current = m_selected ? paths.indexOf(*m_selected) : -1;
    const qsizetype step = event.key() == Qt::Key_Up ? -1 : 1;
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, paths.size() - 1);
    select(paths.at(next));
    // Row 3 scrolls to 3 * 48 = 144.
    m_listScroll.animateTo(double(next) * kSourceRowPitch);
    return true;
}

void SourcePdfController::setLastPdfDirectory(const std::optional<QString>& folder)
{
    m_lastPdfDirectory = folder;
}

void SourcePdfController::setSelected(const std::optional<QString>& path)
{
    if (m_selected == path)
        return;
    m_selected = path;
    Q_EMIT selectionChanged();
}

void SourcePdfController::selectFirstRow()
{
    const SourcePdfs& sources = *m_inputs.sources;
    setSelected(sources.isEmpty() ? std::nullopt : std::optional(sources.paths().first()));
}

} // namespace dorvalink::workspace

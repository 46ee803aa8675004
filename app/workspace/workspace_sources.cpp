// The source PDF list: picking and dropping files, the check every file passes before it is listed (with
// the password question for protected ones), selection, removal and the list's arrow keys.

#include "workspace/workspace_screen_state.h"

#include "data/workspace_preference_keys.h"
#include "engine/pdf_errors.h"
#include "localization/korean_translation.h"
#include "platform/folder_picker.h"
#include "shell/kit/focused_text_field.h"
#include "workspace/control/preview_scheduler.h"
#include "workspace/control/preview_view_controller.h"
#include "workspace/preview/preview_cache_key.h"
#include "workspace/sources/source_pdf_check.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

// The scroll offset that brings a row of the list to its top: rows are 46 px apart by 2 px.
constexpr double kSourceRowPitch = 48.0;

} // namespace

QCoro::Task<void> WorkspaceScreenState::pickSourcePdfs()
{
    const QPointer<WorkspaceScreenState> state = self();
    const platform::FolderPicker picker(m_services.channels);
    QStringList picked;
    std::exception_ptr failure;
    try {
        QCoro::Task<QStringList> choosing =
            picker.choosePdfFiles(shell::translateForState(QStringLiteral("PDF 추가")), lastPdfDirectory);
        picked = co_await std::move(choosing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted(state))
        co_return;
    if (failure) {
        startDetached(showMessageDialog(QStringLiteral("PDF 선택 창을 열지 못했습니다: ") + describeError(failure)));
        co_return;
    }
    if (picked.isEmpty())
        co_return;

    const QString folder = QFileInfo(picked.first()).absolutePath();
    rebuild(WorkspaceConcern::sources, [&] { lastPdfDirectory = folder; });
    if (preferences) {
        // A folder the store refuses stays remembered while the app runs; the pick goes on either way.
        const std::shared_ptr<platform::PreferencesStore> store = preferences;
        QCoro::Task<bool> remembering = store->setString(QString(data::kLastPdfDirectoryKey), folder);
        try {
            co_await std::move(remembering);
        } catch (...) {
        }
        if (!mounted(state))
            co_return;
    }
    QCoro::Task<void> adding = addSourcePdfs(picked);
    co_await std::move(adding);
}

QCoro::Task<void> WorkspaceScreenState::addSourcePdfs(QStringList paths)
{
    const QPointer<WorkspaceScreenState> state = self();
    QStringList accepted;
    QMap<QString, QString> passwords;
    for (const QString& path : std::as_const(paths)) {
        if (!hasPdfExtension(path) || sourcePdfPaths.contains(path))
            continue;
        std::optional<QString> password;
        bool asked = false;
        while (mounted(state)) {
            std::exception_ptr failure;
            try {
                QCoro::Task<void> checking = checkSourcePdf(m_services.stampEngine(), path, password);
                co_await std::move(checking);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!mounted(state))
                co_return;
            if (!failure) {
                accepted.append(path);
                if (password && !password->isEmpty())
                    passwords.insert(path, *password);
                break;
            }
            bool wrongPassword = false;
            try {
                std::rethrow_exception(failure);
            } catch (const engine::PdfPasswordRequiredException&) {
                wrongPassword = asked;
            } catch (const engine::PdfWrongPasswordException&) {
                wrongPassword = true;
            } catch (...) {
                startDetached(showMessageDialog(lastPathSegment(path) + QStringLiteral(" 파일을 열 수 없습니다: ")
                                                + describeError(failure)));
                break;
            }
            asked = true;
            QCoro::Task<std::optional<QString>> asking = askSourcePdfPassword(path, wrongPassword);
            const std::optional<QString> answer = co_await std::move(asking);
            if (!mounted(state))
                co_return;
            if (!answer)
                break;
            password = answer;
        }
    }
    if (!mounted(state) || accepted.isEmpty())
        co_return;
    appendSourcePdfs(accepted, passwords);
}

void WorkspaceScreenState::appendSourcePdfs(const QStringList& paths, const QMap<QString, QString>& passwords)
{
    // Another add may have listed some of these paths while this one was checking.
    QStringList fresh;
    for (const QString& path : paths) {
        if (!sourcePdfPaths.contains(path) && !fresh.contains(path))
            fresh.append(path);
    }
    if (fresh.isEmpty())
        return;
    rebuild(WorkspaceConcern::sources | WorkspaceConcern::preview, [&] {
        for (const QString& path : std::as_const(fresh)) {
            sourcePdfPaths.append(path);
            if (passwords.contains(path))
                sourcePdfPasswords.insert(path, passwords.value(path));
        }
        if (!selectedPdfPath)
            selectedPdfPath = sourcePdfPaths.first();
    });
    onWorkspaceChanged();
    startDetached(refreshStorageEstimate());
}

QCoro::Task<std::optional<QString>> WorkspaceScreenState::askSourcePdfPassword(QString path, bool showWrongPassword)
{
    const std::shared_ptr<WorkspaceDialogs> dialogs = m_services.dialogs;
    QCoro::Task<std::optional<QString>> asking = dialogs->askSourcePdfPassword(lastPathSegment(path), showWrongPassword);
    co_return co_await std::move(asking);
}

void WorkspaceScreenState::setPdfDropHovering(bool hovering)
{
    if (isPdfDropHovering != hovering)
        rebuild(WorkspaceConcern::sources, [&] { isPdfDropHovering = hovering; });
}

bool WorkspaceScreenState::isTextFieldFocused() const
{
    return shell::isTextFieldFocused();
}

void WorkspaceScreenState::selectSourcePdf(const QString& path)
{
    if (selectedPdfPath == path)
        return;
    rebuild(WorkspaceConcern::sources | WorkspaceConcern::preview, [&] { selectedPdfPath = path; });
    m_previewScheduler->refresh();
}

void WorkspaceScreenState::removeSourcePdf(int row)
{
    if (row < 0 || row >= sourcePdfPaths.size())
        return;
    const QString path = sourcePdfPaths.at(row);
    const bool wasSelected = selectedPdfPath == path;
    rebuild(WorkspaceConcern::sources | WorkspaceConcern::preview, [&] {
        sourcePdfPaths.removeAt(row);
        sourcePdfPasswords.remove(path);
        m_previewScheduler->forgetPath(path);
        if (m_previewView->expandedPath() == path)
            m_previewView->setExpandedPath(std::nullopt);
        if (wasSelected)
            selectedPdfPath = sourcePdfPaths.isEmpty() ? std::nullopt : std::optional(sourcePdfPaths.first());
    });
    onWorkspaceChanged();
    startDetached(refreshStorageEstimate());
}

void WorkspaceScreenState::clearSourcePdfs()
{
    if (sourcePdfPaths.isEmpty() || m_exportController->isRunning())
        return;
    rebuild(WorkspaceConcern::sources | WorkspaceConcern::preview, [&] {
        sourcePdfPaths.clear();
        sourcePdfPasswords.clear();
        selectedPdfPath.reset();
        m_previewView->setExpandedPath(std::nullopt);
        m_previewScheduler->forgetResults(true);
    });
    onWorkspaceChanged();
    m_exportController->clearSourceBytes();
    startDetached(refreshStorageEstimate());
}

bool WorkspaceScreenState::handlePdfListKey(const QKeyEvent& event)
{
    if (!pdfListFocus.hasFocus() || isTextFieldFocused() || event.type() != QEvent::KeyPress
        || sourcePdfPaths.isEmpty())
        return false;
    if (event.key() != Qt::Key_Up && event.key() != Qt::Key_Down)
        return false;
    const qsizetype current = selectedPdfPath ? sourcePdfPaths.indexOf(*selectedPdfPath) : -1;
    const qsizetype step = event.key() == Qt::Key_Up ? -1 : 1;
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, sourcePdfPaths.size() - 1);
    selectSourcePdf(sourcePdfPaths.at(next));
    pdfListScroll.animateTo(double(next) * kSourceRowPitch);
    return true;
}

} // namespace dorvalink::workspace

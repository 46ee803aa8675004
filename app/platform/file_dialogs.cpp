/*
 * Asks for files and folders through one virtual step and does the rest around it. Each public
 * FileDialogs method packs its arguments into a request, awaits showDialog, and then filters the
 * paths, takes the first one or writes the bytes. QtFileDialogs fills that step with a QFileDialog
 * that configure sets up by kind. A cancelled dialog travels as an empty list through the same
 * path as an answer. The shared instance sits in one static slot that is filled on first use.
 */
#include "platform/file_dialogs.h"

#include "platform/atomic_file_replace.h"
#include "platform/modal_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace dorvalink::platform {

namespace {

// Gives a reference to the slot itself, so that the getter and the setter below work on the same
// pointer; it is null until one of them fills it.
std::shared_ptr<FileDialogs>& installedDialogs()
{
    static std::shared_ptr<FileDialogs> dialogs;
    return dialogs;
}

// A modal dialog comes first: a file dialog opened from it has to block that dialog, not the
// window already blocked beneath it.
QWidget* activeAppWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// "PDF" over a pattern that matches ".pdf" in any letter case ("*.[pP][dD][fF]"); the pattern stays hidden.
QString nameFilterFor(const QStringList& extensions)
{
    // For "ttf" and "woff2" the result is "TTF, WOFF2 (*.[tT][tT][fF] *.[wW][oO][fF][fF]2)":
    // letters become a pair in brackets, while the digit has no case and goes in as it is.
    QStringList patterns;
    for (const QString& extension : extensions) {
        QString pattern = QStringLiteral("*.");
        for (const QChar c : extension) {
            if (c.isLetter())
                pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                pattern += c;
        }
        patterns << pattern;
    }
    return extensions.join(QStringLiteral(", ")).toUpper() + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
           + QLatin1Char(')');
}

void configure(QFileDialog& dialog, const FileDialogRequest& request)
{
    switch (request.kind) {
    case FileDialogKind::openFile:
    case FileDialogKind::openFiles:
        dialog.setFileMode(request.kind == FileDialogKind::openFile ? QFileDialog::ExistingFile
                                                                     : QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilter(nameFilterFor(request.extensions));
        return;
    case FileDialogKind::chooseFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return;
    case FileDialogKind::saveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog appends this suffix to a typed name that has none. Only the part after the
        // last dot counts: "report.pdf" gives "pdf", "a.tar.gz" gives "gz", and a name without a
        // dot gives an empty suffix, so nothing is appended.
        dialog.setDefaultSuffix(QFileInfo(request.suggestedName).suffix());
        dialog.selectFile(request.suggestedName);
        return;
    }
}

std::optional<QString> firstOf(const QStringList& paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    return paths.first();
}

} // namespace

QStringList keepFilesWithExtensions(const QStringList& paths, const QStringList& extensions)
{
    QStringList kept;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        for (const QString& extension : extensions) {
            // The size test asks for at least one character before the dot: with "pdf" the limit
            // is 4, so ".pdf" (4 characters) is dropped and "a.pdf" (5) is kept.
            if (name.size() > extension.size() + 1 && name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive)) {
                kept << path;
                // Without the break, a path that matches two of the extensions, such as "gz" and
                // "tar.gz", would be listed twice.
                break;
            }
        }
    }
    return kept;
}

QCoro::Task<std::optional<QString>> FileDialogs::openFile(QStringList extensions, QString title,
                                                          QString startDirectory)
{
    // The extensions are copied into the request, not moved, because the answer is filtered with
    // them once the dialog has closed.
    FileDialogRequest request{FileDialogKind::openFile, std::move(title), std::move(startDirectory), extensions, {}};
    const QStringList chosen = co_await showDialog(std::move(request));
    co_return firstOf(keepFilesWithExtensions(chosen, extensions));
}

QCoro::Task<QStringList> FileDialogs::openPdfFiles(QString title, QString startDirectory)
{
    const QStringList extensions{QStringLiteral("pdf")};
    FileDialogRequest request{FileDialogKind::openFiles, std::move(title), std::move(startDirectory), extensions, {}};
    const QStringList chosen = co_await showDialog(std::move(request));
    co_return keepFilesWithExtensions(chosen, extensions);
}

QCoro::Task<std::optional<QString>> FileDialogs::chooseFolder(QString title, QString startDirectory)
{
    FileDialogRequest request{FileDialogKind::chooseFolder, std::move(title), std::move(startDirectory), {}, {}};
    const QStringList chosen = co_await showDialog(std::move(request));
    co_return firstOf(chosen);
}

QCoro::Task<std::optional<QString>> FileDialogs::saveFile(QString suggestedName, QByteArray bytes, QString title)
{
    FileDialogRequest request{FileDialogKind::saveFile, std::move(title), {}, {}, std::move(suggestedName)};
    const QStringList chosen = co_await showDialog(std::move(request));
    const std::optional<QString> path = firstOf(chosen);
    // Nothing is written for a cancelled dialog. An error from the write leaves through the
    // awaiting caller, so a returned path means that the bytes are stored there.
    if (path)
        replaceFileAtomically(*path, bytes);
    co_return path;
}

QtFileDialogs::QtFileDialogs(std::function<QWidget*()> parentWindow) : m_parentWindow(std::move(parentWindow)) {}

QCoro::Task<QStringList> QtFileDialogs::showDialog(FileDialogRequest request)
{
    // The parent is asked for anew at each dialog, so it is the window that fits at that moment.
    QWidget* parent = m_parentWindow ? m_parentWindow() : nullptr;
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.title.isEmpty())
        dialog->setWindowTitle(request.title);
    if (!request.startDirectory.isEmpty())
        dialog->setDirectory(request.startDirectory);
    configure(*dialog, request);
    const std::optional<int> result = co_await openModalDialog(dialog);
    // An empty result also compares unequal to Accepted, so the dialog is read only after a real
    // acceptance.
    if (result != QDialog::Accepted)
        co_return QStringList{};
    co_return dialog->selectedFiles();
}

std::shared_ptr<FileDialogs> sharedFileDialogs()
{
    auto& dialogs = installedDialogs();
    // Checking on each call, not just once, is what brings the default back after null was
    // installed. Callers that hold an earlier instance keep it alive through their own pointer.
    if (!dialogs)
        dialogs = std::make_shared<QtFileDialogs>(activeAppWindow);
    return dialogs;
}

void setSharedFileDialogs(std::shared_ptr<FileDialogs> dialogs)
{
    installedDialogs() = std::move(dialogs);
}

} // namespace dorvalink::platform

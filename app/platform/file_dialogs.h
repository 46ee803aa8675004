#pragma once

// Every place the app asks the user for a file or a folder goes through FileDialogs: one file by
// extension (fonts, backups), several PDFs, a folder, and a place to save bytes under a suggested name.
// The app shows Qt's file dialog window-modal on its window and awaits it; tests install scripted
// answers instead. Extensions are compared in any letter case, and answers hold only files with the
// extensions asked for: a user can type any name into the dialog.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace dorvalink::platform {

enum class FileDialogKind { openFile, openFiles, chooseFolder, saveFile };

// What a dialog is asked to show. Empty texts leave the choice to the dialog.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::openFile;
    QString title;
    QString startDirectory;
    QStringList extensions; // without the dot; open requests only
    QString suggestedName;  // save requests only
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // One existing file with one of the extensions; none when cancelled.
    QCoro::Task<std::optional<QString>> openFile(QStringList extensions, QString title = {},
                                                 QString startDirectory = {});
    // PDF files in the order the dialog gives them; empty when cancelled.
    QCoro::Task<QStringList> openPdfFiles(QString title = {}, QString startDirectory = {});
    // One folder; none when cancelled.
    QCoro::Task<std::optional<QString>> chooseFolder(QString title = {}, QString startDirectory = {});
    // Stores `bytes` at the place the user picks, replacing a file there whole or not at all; gives the
    // place, none when cancelled. Raises FileSystemError when the bytes cannot be written.
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QByteArray bytes, QString title = {});

protected:
    // Shows the dialog and gives the paths the user accepted, empty when cancelled.
    virtual QCoro::Task<QStringList> showDialog(FileDialogRequest request) = 0;
};

// The paths whose file name ends in "." and one of the extensions, in any letter case, in their order.
QStringList keepFilesWithExtensions(const QStringList& paths, const QStringList& extensions);

// Qt's own file dialog (its widgets wear the app's theme), window-modal on the window that `parentWindow`
// gives; without one it is application-modal.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(std::function<QWidget*()> parentWindow = {});

protected:
    QCoro::Task<QStringList> showDialog(FileDialogRequest request) override;

private:
    std::function<QWidget*()> m_parentWindow;
};

// The process's dialogs; by default Qt's, modal on the active modal dialog or else the active window.
std::shared_ptr<FileDialogs> sharedFileDialogs();
// Installs `dialogs` (tests: scripted ones); null goes back to the default.
void setSharedFileDialogs(std::shared_ptr<FileDialogs> dialogs);

} // namespace dorvalink::platform

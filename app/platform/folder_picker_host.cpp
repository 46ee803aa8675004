/*
 * Answers the folder-picker calls: handle compares the method name and either restores the
 * bookmark at once or awaits a dialog. Missing arguments are no error: the title has a default and
 * the start folder may be empty. Cancelling is a success too, with an empty list for PDF files and
 * no value for a folder. The host must outlive a running folder choice, because its bookmark is
 * used after the dialog has closed.
 */
#include "platform/folder_picker_host.h"

#include "platform/file_entries.h"
#include "platform/host_channels.h"

#include <QStandardPaths>
#include <QVariantList>
#include <QVariantMap>

#include <sys/stat.h>

namespace dorvalink::platform {

namespace {

// A text value of the argument map; an argument that is not a map, or a value that is not a text,
// counts as absent.
std::optional<QString> textArgument(const QVariant& arguments, const QString& key)
{
    if (arguments.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant value = arguments.toMap().value(key);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QString> pdfPickerStartDirectory(const std::optional<QString>& folder)
{
    if (!folder || folder->isEmpty())
        return std::nullopt;
    struct stat info {};
    if (::stat(nativePath(*folder).constData(), &info) != 0)
        return folder; // not there, or not inspectable: the dialog decides what to show
    // The mask covers the read and execute bits of owner, group and others. Mode 0200 gives 0 and
    // goes on to the documents folder; mode 0300 gives 0100 and keeps the folder. Only the mode
    // counts, not which user is asking.
    if ((info.st_mode & 0555) != 0)
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return std::nullopt;
    return documents;
}

FolderPickerHost::FolderPickerHost(std::shared_ptr<FileDialogs> dialogs, OutputDirectoryBookmark bookmark)
    : m_dialogs(std::move(dialogs)), m_bookmark(std::move(bookmark))
{
}

QCoro::Task<MethodReply> FolderPickerHost::handle(MethodCall call)
{
    if (call.method == QLatin1String(kChoosePdfFilesMethod))
        co_return co_await choosePdfFiles(std::move(call.arguments));
    if (call.method == QLatin1String(kRestoreOutputDirectoryMethod)) {
        const std::optional<QString> folder = m_bookmark.restore();
        co_return MethodReply::success(folder ? QVariant(*folder) : QVariant());
    }
    if (call.method == QLatin1String(kChooseDirectoryMethod))
        co_return co_await chooseDirectory(std::move(call.arguments));
    co_return MethodReply::notImplemented();
}

QCoro::Task<MethodReply> FolderPickerHost::choosePdfFiles(QVariant arguments)
{
    const QString title = textArgument(arguments, QStringLiteral("title")).value_or(QStringLiteral("Select PDF files"));
    const std::optional<QString> start = pdfPickerStartDirectory(textArgument(arguments, QStringLiteral("initialDirectory")));
    // This copy in the coroutine's frame keeps the dialogs alive until the chooser has answered,
    // whatever happens to m_dialogs meanwhile.
    const std::shared_ptr<FileDialogs> dialogs = m_dialogs;
    const QStringList chosen = co_await dialogs->openPdfFiles(title, start.value_or(QString()));
    co_return MethodReply::success(QVariantList(chosen.begin(), chosen.end()));
}

QCoro::Task<MethodReply> FolderPickerHost::chooseDirectory(QVariant arguments)
{
    const QString title = textArgument(arguments, QStringLiteral("title")).value_or(QStringLiteral("Select output folder"));
    // The requested folder goes to the dialog as it is, without the permission check that the PDF
    // chooser makes.
    const QString start = textArgument(arguments, QStringLiteral("initialDirectory")).value_or(QString());
    const std::shared_ptr<FileDialogs> dialogs = m_dialogs;
    const std::optional<QString> folder = co_await dialogs->chooseFolder(title, start);
    // Leaving before the save keeps the folder remembered earlier when the user cancels.
    if (!folder)
        co_return MethodReply::success();
    // A folder that cannot be remembered is still the user's choice for this run.
    co_await m_bookmark.save(*folder);
    co_return MethodReply::success(*folder);
}

} // namespace dorvalink::platform

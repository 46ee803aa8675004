/*
 * Sends the picker's requests over a method channel and turns the untyped answers into paths. Each
 * public method makes a channel on the given registry, awaits one call and passes the reply to
 * textListOf or folderOf. These drop values of the wrong type instead of failing, so callers see
 * an answer with nothing usable in it just as they see a cancelled panel.
 */
#include "platform/folder_picker.h"

#include "platform/host_channels.h"
#include "platform/method_channel.h"

#include <QVariantMap>

namespace dorvalink::platform {

namespace {

QVariantMap panelArguments(const QString& title, const std::optional<QString>& initialDirectory)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("title"), title);
    // The key is present even without a directory; its value is then an invalid QVariant, which is
    // not a text.
    arguments.insert(QStringLiteral("initialDirectory"), initialDirectory ? QVariant(*initialDirectory) : QVariant());
    return arguments;
}

// The texts of a list answer; anything else in it is no file.
QStringList textListOf(const QVariant& reply)
{
    QStringList texts;
    // A reply that cannot be turned into a list gives an empty one here, so the loop is skipped. A
    // list of "/a.pdf", 7 and "/b.pdf" gives the two texts in their order.
    for (const QVariant& item : reply.toList()) {
        if (item.typeId() == QMetaType::QString)
            texts.append(item.toString());
    }
    return texts;
}

// The folder of a text answer; none for a cancelled panel or an answer that names no folder.
std::optional<QString> folderOf(const QVariant& reply)
{
    if (reply.typeId() != QMetaType::QString || reply.toString().isEmpty())
        return std::nullopt;
    return reply.toString();
}

MethodChannel folderPickerChannel(ChannelRegistry* channels)
{
    return MethodChannel(QString::fromLatin1(kFolderPickerChannel), channels);
}

} // namespace

FolderPicker::FolderPicker(ChannelRegistry* channels) : m_channels(channels) {}

QCoro::Task<QStringList> FolderPicker::choosePdfFiles(QString title, std::optional<QString> initialDirectory) const
{
    // As a local of the coroutine, the channel lives in its frame until the reply has arrived.
    const MethodChannel channel = folderPickerChannel(m_channels);
    QCoro::Task<QVariant> call =
        channel.invokeMethod(QString::fromLatin1(kChoosePdfFilesMethod), panelArguments(title, initialDirectory));
    const QVariant reply = co_await std::move(call);
    co_return textListOf(reply);
}

QCoro::Task<std::optional<QString>> FolderPicker::chooseDirectory(QString title,
                                                                  std::optional<QString> initialDirectory) const
{
    const MethodChannel channel = folderPickerChannel(m_channels);
    QCoro::Task<QVariant> call =
        channel.invokeMethod(QString::fromLatin1(kChooseDirectoryMethod), panelArguments(title, initialDirectory));
    const QVariant reply = co_await std::move(call);
    co_return folderOf(reply);
}

QCoro::Task<std::optional<QString>> FolderPicker::restoreOutputDirectory() const
{
    const MethodChannel channel = folderPickerChannel(m_channels);
    QCoro::Task<QVariant> call = channel.invokeMethod(QString::fromLatin1(kRestoreOutputDirectoryMethod));
    const QVariant reply = co_await std::move(call);
    co_return folderOf(reply);
}

} // namespace dorvalink::platform

#pragma once

// The app's side of the host's folder-picker channel: the PDF files to add, the output folder, and the output
// folder the host opens again at start. Each call throws what the channel throws (see method_channel.h).

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::platform {

class ChannelRegistry;

class FolderPicker {
public:
    // None means the process-wide registry.
    explicit FolderPicker(ChannelRegistry* channels = nullptr);

    // The files the user picked, in order; empty when the panel was cancelled.
    QCoro::Task<QStringList> choosePdfFiles(QString title, std::optional<QString> initialDirectory) const;
    // The folder the user picked; none when the panel was cancelled.
    QCoro::Task<std::optional<QString>> chooseDirectory(QString title, std::optional<QString> initialDirectory) const;
    // The remembered output folder as the host could open it again; none when it could not.
    QCoro::Task<std::optional<QString>> restoreOutputDirectory() const;

private:
    ChannelRegistry* m_channels;
};

} // namespace dorvalink::platform

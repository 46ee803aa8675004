#pragma once

// The host's side of the folder-picker channel: the PDF chooser, the output-folder chooser (which
// remembers the chosen folder for the next start) and the restore of that remembered folder.

#include "platform/file_dialogs.h"
#include "platform/method_channel.h"
#include "platform/output_directory_bookmark.h"

#include <QString>

#include <memory>
#include <optional>

namespace dorvalink::platform {

class FolderPickerHost {
public:
    FolderPickerHost(std::shared_ptr<FileDialogs> dialogs, OutputDirectoryBookmark bookmark);

    QCoro::Task<MethodReply> handle(MethodCall call);

private:
    QCoro::Task<MethodReply> choosePdfFiles(QVariant arguments);
    QCoro::Task<MethodReply> chooseDirectory(QVariant arguments);

    std::shared_ptr<FileDialogs> m_dialogs;
    OutputDirectoryBookmark m_bookmark;
};

// Where the PDF chooser opens for a requested folder: none for no folder; the folder itself unless it
// exists without a single read or execute bit, which would show an empty list: then the user's
// documents folder (none when the system names none).
std::optional<QString> pdfPickerStartDirectory(const std::optional<QString>& folder);

} // namespace dorvalink::platform

#pragma once

// The library's clipboard form: memberships, not content. The text is the prefix
// "kestrow-line-memberships-v1:" and a compact JSON array of {"id", "group"} in selection order. Copy puts it
// on the clipboard as plain text and under the app's own type; paste prefers the app's own type and reads
// whatever it finds as untrusted text.

#include "data/library_item_ref.h"

#include <QList>
#include <QString>

#include <optional>

class QMimeData;

namespace dorvalink::workspace {

inline const QString kLibraryClipboardPrefix = QStringLiteral("kestrow-line-memberships-v1:");
inline const QString kLibraryClipboardMimeType = QStringLiteral("application/x-dorvalink-library-memberships");

// Texts longer than this are not the library's: they are refused before they are parsed.
inline constexpr qsizetype kMaxLibraryClipboardChars = 16 * 1024 * 1024;

QString libraryClipboardText(const QList<data::LibraryItemRef>& items);

// The references a clipboard text names; none when it is not a complete, well-formed library text.
std::optional<QList<data::LibraryItemRef>> parseLibraryClipboardText(const QString& text);

// The clipboard content for a copy: the text as plain text and under the app's type.
QMimeData* libraryClipboardMimeData(const QList<data::LibraryItemRef>& items);
// The text to paste from the clipboard's content: the app's own type first, else the plain text.
std::optional<QString> libraryClipboardTextFrom(const QMimeData* mime);

} // namespace dorvalink::workspace

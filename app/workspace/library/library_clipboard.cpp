/*
 * Writes library item references as prefixed JSON text into clipboard data, and on paste picks the
 * text out again and parses it, checking size and prefix before the JSON.
 */
#include "workspace/library/library_clipboard.h"

#include "common/errors.h"
#include "workspace/library/library_item_list_json.h"

#include <QMimeData>

namespace dorvalink::workspace {

QString libraryClipboardText(const QList<data::LibraryItemRef>& items)
{
    return kLibraryClipboardPrefix + dumpJson(libraryItemsToJson(items));
}

std::optional<QList<data::LibraryItemRef>> parseLibraryClipboardText(const QString& text)
{
    if (text.size() > kMaxLibraryClipboardChars || !text.startsWith(kLibraryClipboardPrefix))
        return std::nullopt;
    try {
        return libraryItemsFromJson(parseJson(text.mid(kLibraryClipboardPrefix.size())));
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

QMimeData* libraryClipboardMimeData(const QList<data::LibraryItemRef>& items)
{
    const QString text = libraryClipboardText(items);
    // Created without a parent: the caller owns it until it passes it on, for example to
    // QClipboard.
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(kLibraryClipboardMimeType, text.toUtf8());
    return mime;
}

std::optional<QString> libraryClipboardTextFrom(const QMimeData* mime)
{
    if (mime == nullptr)
        return std::nullopt;
    if (mime->hasFormat(kLibraryClipboardMimeType)) {
        const QByteArray bytes = mime->data(kLibraryClipboardMimeType);
        // UTF-8 needs at most three bytes per UTF-16 unit, so this bound refuses no permitted
        // text; the exact limit is applied when parsing. Oversized data does not fall back to the
        // plain text.
        if (bytes.size() <= kMaxLibraryClipboardChars * 4)
            return QString::fromUtf8(bytes);
        return std::nullopt;
    }
    if (mime->hasText())
        return mime->text();
    return std::nullopt;
}

} // namespace dorvalink::workspace

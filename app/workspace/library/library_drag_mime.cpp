/*
 * Writes dragged library rows as JSON under one mime type and reads them back. Encoding stamps the
 * data with this process's token. Decoding tests type and size first, then parses and checks the
 * fields, and gives none at the first mismatch instead of a partial payload.
 */
#include "workspace/library/library_drag_mime.h"

#include "common/errors.h"
#include "common/json.h"
#include "workspace/library/library_item_list_json.h"

#include <QMimeData>
#include <QRandomGenerator>

namespace dorvalink::workspace {

namespace {

// A drag of every entry of a large library stays far below this.
constexpr qsizetype kMaxPayloadBytes = 32 * 1024 * 1024;

const QString& processToken()
{
    // Drawn on first use and then kept, so encoding and decoding compare the same text: 16 random
    // bytes as 32 hex digits.
    static const QString token = [] {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    }();
    return token;
}

std::optional<data::LibraryDragPayload> payloadFromJson(const Json& json)
{
    const Json* process = jsonMember(json, "process");
    if (process == nullptr || !process->is_string() || jsonToQString(*process) != processToken())
        return std::nullopt;
    // The key must be present even without a source column: null is a valid answer, a missing key
    // is not.
    const Json* source = jsonMember(json, "sourceColumn");
    if (source == nullptr || !(source->is_null() || source->is_string()))
        return std::nullopt;
    const Json* itemsJson = jsonMember(json, "items");
    if (itemsJson == nullptr)
        return std::nullopt;
    std::optional<QList<data::LibraryItemRef>> items = libraryItemsFromJson(*itemsJson);
    // An empty list is refused as well, so a decoded payload holds at least one item.
    if (!items || items->isEmpty())
        return std::nullopt;
    data::LibraryDragPayload payload;
    payload.items = std::move(*items);
    if (source->is_string())
        payload.sourceColumn = jsonToQString(*source);
    return payload;
}

} // namespace

QMimeData* encodeLibraryDragPayload(const data::LibraryDragPayload& payload)
{
    Json json = Json::object();
    json["process"] = jsonString(processToken());
    json["sourceColumn"] = payload.sourceColumn ? jsonString(*payload.sourceColumn) : Json(nullptr);
    json["items"] = libraryItemsToJson(payload.items);
    auto* mime = new QMimeData;
    mime->setData(kLibraryDragMimeType, dumpJsonUtf8(json));
    return mime;
}

bool mayHoldLibraryDragPayload(const QMimeData* mime)
{
    return mime != nullptr && mime->hasFormat(kLibraryDragMimeType);
}

std::optional<data::LibraryDragPayload> decodeLibraryDragPayload(const QMimeData* mime)
{
    if (!mayHoldLibraryDragPayload(mime))
        return std::nullopt;
    const QByteArray bytes = mime->data(kLibraryDragMimeType);
    // Checked before parsing, so oversized data is never parsed; exactly 32 MiB still passes.
    if (bytes.isEmpty() || bytes.size() > kMaxPayloadBytes)
        return std::nullopt;
    try {
        return payloadFromJson(parseJson(bytes));
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

} // namespace dorvalink::workspace

// What library rows become on the clipboard and in a drag, and how untrusted content is read back.
#include "common/json.h"
#include "workspace/library/library_clipboard.h"
#include "workspace/library/library_drag_mime.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::workspace;
using data::LibraryItemRef;

namespace {

using Refs = QList<LibraryItemRef>;
// These hold pointers to the two factory functions: C("a") builds a reference whose JSON flag
// "group" is false, and G("a") one whose flag is true.
const auto C = LibraryItemRef::contact;
const auto G = LibraryItemRef::group;

} // namespace

// The text is compared whole, so the prefix, the key order, the missing spaces and the escaping
// are all fixed here. Parsing it must give back an equal list.
TEST(LibraryClipboard, WritesCompactJsonInSelectionOrderWithTheIdFirst)
{
    // The ids are not in alphabetical order, so sorting them would show. The second holds quotes,
    // which come out escaped, and Korean letters, which stay as they are.
    const Refs items{G("g-2"), C("대외비 \"1\""), C("a")};
    const QString text = libraryClipboardText(items);
    EXPECT_EQ(text, QStringLiteral(R"(kestrow-line-memberships-v1:[{"id":"g-2","group":true},)"
                                   R"({"id":"대외비 \"1\"","group":false},{"id":"a","group":false}])"));
    EXPECT_EQ(parseLibraryClipboardText(text), items);

    // The caller owns the returned object. It carries the same text twice, as plain text and as
    // UTF-8 bytes under the app's own type.
    const std::unique_ptr<QMimeData> mime(libraryClipboardMimeData(items));
    EXPECT_EQ(mime->text(), text);
    EXPECT_EQ(QString::fromUtf8(mime->data(kLibraryClipboardMimeType)), text);
}

TEST(LibraryClipboard, ReadsOnlyWholeWellFormedTexts)
{
    const QString prefix = kLibraryClipboardPrefix;
    // The 400 opening brackets are matched by 400 closing ones, so this text is valid JSON and
    // differs from the broken JSON case.
    QString deep = prefix + R"([{"id":"a","extra":)";
    for (int i = 0; i < 400; ++i)
        deep += '[';
    for (int i = 0; i < 400; ++i)
        deep += ']';
    deep += "}]";

    // An expected nullopt means the text is refused, while an empty list is a valid result. One
    // bad element refuses the whole text: [{"id":"a"},"b"] does not yield "a" alone. A wrong
    // "group" is milder: "true" as text, 1 or a missing key still gives a contact, and only the
    // JSON value true gives a group.
    const struct {
        const char* name;
        QString text;
        std::optional<Refs> expected;
    } cases[] = {
        {"no prefix", R"([{"id":"a","group":false}])", std::nullopt},
        {"prefix not at the start", " " + prefix + R"([{"id":"a"}])", std::nullopt},
        {"another version", R"(kestrow-line-memberships-v2:[{"id":"a"}])", std::nullopt},
        {"broken JSON", prefix + R"([{"id":"a",)", std::nullopt},
        {"trailing text", prefix + R"([{"id":"a"}] x)", std::nullopt},
        {"not an array", prefix + R"({"id":"a"})", std::nullopt},
        {"an element that is no object", prefix + R"([{"id":"a"},"b"])", std::nullopt},
        {"an id that is no text", prefix + R"([{"id":7,"group":false}])", std::nullopt},
        {"a missing id", prefix + R"([{"group":true}])", std::nullopt},
        {"deep nesting", deep, std::nullopt},
        {"empty array", prefix + "[]", Refs{}},
        {"group only when exactly true", prefix + R"([{"id":"a","group":"true"},{"id":"b","group":1},{"id":"c"},)"
                                                  R"({"id":"d","group":true}])",
         Refs{C("a"), C("b"), C("c"), G("d")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLibraryClipboardText(c.text), c.expected) << c.name;
}

TEST(LibraryClipboard, PasteReadsTheAppsOwnTypeBeforeThePlainText)
{
    QMimeData both;
    both.setText(QStringLiteral("plain"));
    // These bytes are no valid library text, yet they come back unchanged: this step only picks
    // the text and leaves checking to the parser.
    both.setData(kLibraryClipboardMimeType, QByteArrayLiteral("ours"));
    EXPECT_EQ(libraryClipboardTextFrom(&both), QStringLiteral("ours"));

    QMimeData plain;
    plain.setText(QStringLiteral("plain"));
    EXPECT_EQ(libraryClipboardTextFrom(&plain), QStringLiteral("plain"));

    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG"));
    EXPECT_EQ(libraryClipboardTextFrom(&image), std::nullopt);
    EXPECT_EQ(libraryClipboardTextFrom(nullptr), std::nullopt);
}

TEST(LibraryDragMime, APayloadOfThisProcessReadsBackWithItsSourceColumn)
{
    // The source column takes three forms: none, the constant for all contacts, and a column id.
    // Each must survive the round trip.
    const data::LibraryDragPayload payloads[] = {
        {{G("team"), G("ops")}, std::nullopt},
        {{C("a"), C("b")}, data::kAllContactsColumn},
        {{C("a"), G("ui")}, QStringLiteral("design")},
    };
    for (const data::LibraryDragPayload& payload : payloads) {
        const std::unique_ptr<QMimeData> mime(encodeLibraryDragPayload(payload));
        EXPECT_TRUE(mayHoldLibraryDragPayload(mime.get()));
        EXPECT_EQ(decodeLibraryDragPayload(mime.get()), payload);
    }
}

TEST(LibraryDragMime, RefusesForeignDamagedOrIncompleteData)
{
    // The process value is read out of a real payload, so the cases below can carry the right one
    // and be refused for their own defect instead.
    const std::unique_ptr<QMimeData> ours(encodeLibraryDragPayload({{C("a")}, std::nullopt}));
    const QByteArray genuine = ours->data(kLibraryDragMimeType);
    // QByteArray copies the characters, so it stays valid after the temporary string is gone.
    const QByteArray token = parseJson(genuine)["process"].get<std::string>().c_str();

    const auto withBody = [](const QByteArray& body) {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(kLibraryDragMimeType, body);
        return mime;
    };
    // The first row is complete apart from a foreign process value. The "cut short" row drops the
    // last two bytes of a real payload, which leaves its JSON unfinished.
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"another process", R"({"process":"0123456789abcdef0123456789abcdef","sourceColumn":null,)"
                            R"("items":[{"id":"a","group":false}]})"},
        {"no process", R"({"sourceColumn":null,"items":[{"id":"a","group":false}]})"},
        {"no source column", R"({"process":")" + token + R"(","items":[{"id":"a","group":false}]})"},
        {"source column of another type", R"({"process":")" + token + R"(","sourceColumn":3,"items":[{"id":"a"}]})"},
        {"no items", R"({"process":")" + token + R"(","sourceColumn":null,"items":[]})"},
        {"items of another type", R"({"process":")" + token + R"(","sourceColumn":null,"items":[3]})"},
        {"cut short", genuine.left(genuine.size() - 2)},
        {"not UTF-8", "{\"process\":\"\xff\xfe\"}"},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeLibraryDragPayload(withBody(c.body).get()), std::nullopt) << c.name;

    // The bytes are genuine but offered as plain text, so the MIME type alone decides the refusal.
    QMimeData text;
    text.setText(QString::fromUtf8(genuine));
    EXPECT_FALSE(mayHoldLibraryDragPayload(&text));
    EXPECT_EQ(decodeLibraryDragPayload(&text), std::nullopt);
    EXPECT_EQ(decodeLibraryDragPayload(nullptr), std::nullopt);
}

/*
 * Pins the stored JSON form of a contact library: the exact text the writer produces, and what the
 * reader accepts, repairs or refuses. Wrong types end in a TypeError, while memberships that are
 * well typed but cannot be placed are dropped silently. Most tests parse a literal, build a
 * library from it and look at groups through the fixture helpers. The last test covers the
 * references that name a contact or a group.
 */
#include "common/errors.h"
#include "common/json.h"
#include "data/contact_library_json.h"
#include "data/library_item_ref.h"
#include "library_fixture.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace dorvalink;
using namespace dorvalink::data;
using namespace dorvalink::data::test;

namespace {

ContactLibrary read(const char* text) { return contactLibraryFromJson(parseJson(QByteArray(text))); }

} // namespace

TEST(ContactLibraryJsonTest, WriterKeyOrderAndOmittedFalseFlags)
{
    // Entry a keeps its flags false and entry x sets one, so the expected text shows both forms: a
    // false flag has no key at all. The same goes for topLevel, present for g1 and absent for g2.
    WatermarkContact flagged = contact("x");
    flagged.emailAddress = "x@example.com";
    flagged.greetingUsesWatermark = true;
    const ContactLibrary library({contact("a"), flagged},
                                 {ContactGroup("g1", "One", true, {"x", "a"}, {"g2"}), ContactGroup("g2", "Two")});
    EXPECT_EQ(dumpJson(contactLibraryToJson(library)),
              QString::fromUtf8(
                  R"({"version":1,"contacts":[)"
                  R"({"id":"a","name":"이름 a","watermarkText":"text a","emailGreeting":"안녕하세요","emailAddress":""},)"
                  R"({"id":"x","name":"이름 x","watermarkText":"text x","emailGreeting":"안녕하세요",)"
                  R"("emailAddress":"x@example.com","greetingUsesWatermark":true}],"groups":[)"
                  R"({"id":"g1","name":"One","topLevel":true,"contacts":["x","a"],"children":["g2"]},)"
                  R"({"id":"g2","name":"Two","contacts":[],"children":[]}]})"));
}

TEST(ContactLibraryJsonTest, RoundTripKeepsEverything)
{
    ContactLibrary library = sampleLibrary();
    // These edits give the trip a set contact flag, a repeated contact id and a set topLevel, none
    // of which the sample has.
    library.contacts[1].nameUsesWatermark = true;
    library.contacts.append(contact("a")); // duplicate ids are kept as they are
    library.groups.find("loose")->topLevel = true;
    const ContactLibrary back = contactLibraryFromJson(parseJson(dumpJsonUtf8(contactLibraryToJson(library))));
    EXPECT_EQ(back, library);
}

TEST(ContactLibraryJsonTest, ContactFieldsAreReadStrictly)
{
    // Ids and texts are taken with their spaces. The two flags count as set only for a JSON true,
    // so the text "true" and the number 1 both read as false instead of failing.
    const WatermarkContact c = watermarkContactFromJson(parseJson(QByteArray(
        R"({"id":" a ","name":"N","watermarkText":" T ","emailGreeting":"","nameUsesWatermark":"true","greetingUsesWatermark":1})")));
    EXPECT_EQ(c.id, " a ");
    EXPECT_EQ(c.watermarkText, " T ");
    EXPECT_EQ(c.emailAddress, "");
    EXPECT_FALSE(c.nameUsesWatermark);
    EXPECT_FALSE(c.greetingUsesWatermark);

    // A missing emailAddress is read as empty above, but one of the wrong type is an error. The
    // id, watermarkText and emailGreeting must be there, and null does not count as text.
    const char* typeErrors[] = {
        R"({"name":"N","watermarkText":"T","emailGreeting":""})",
        R"({"id":null,"name":"N","watermarkText":"T","emailGreeting":""})",
        R"({"id":"a","name":"N","watermarkText":5,"emailGreeting":""})",
        R"({"id":"a","name":"N","watermarkText":"T"})",
        R"({"id":"a","name":"N","watermarkText":"T","emailGreeting":"","emailAddress":false})",
        R"(["a"])",
    };
    for (const char* text : typeErrors)
        EXPECT_THROW(watermarkContactFromJson(parseJson(QByteArray(text))), TypeError) << text;
}

TEST(ContactLibraryJsonTest, UnplaceableMembershipsAreDropped)
{
    // The input mixes an unknown contact, a repeated one, a group inside itself, an unknown child
    // and two groups that name each other. None of these throws; a null topLevel is accepted too.
    const ContactLibrary library = read(R"({"version":1,"contacts":[{"id":"a","name":"","watermarkText":"","emailGreeting":""}],
        "groups":[
          {"id":"self","name":"S","contacts":["a","ghost","a"],"children":["self","missing"]},
          {"id":"p","name":"P","contacts":[],"children":["q"]},
          {"id":"q","name":"Q","topLevel":null,"contacts":[],"children":["p","self"]}]})");
    // Of a, ghost, a only the first a is left: ghost has no contact, and a repeated member is kept
    // once.
    EXPECT_EQ(library.groups.find("self")->contacts.values(), QStringList{"a"});
    EXPECT_TRUE(childrenOf(library, "self").isEmpty());
    // Of two groups naming each other, the first in the list keeps its child.
    EXPECT_EQ(childrenOf(library, "p"), QStringList{"q"});
    // The link from q back to p would close a loop, because p already holds q. Only that link is
    // lost, and self is still added.
    EXPECT_EQ(childrenOf(library, "q"), QStringList{"self"});
}

TEST(ContactLibraryJsonTest, LaterDuplicateGroupReplacesValueAtEarlierPlace)
{
    const ContactLibrary library = read(R"({"contacts":[],"groups":[
        {"id":"g","name":"first","contacts":[],"children":[]},
        {"id":"h","name":"H","contacts":[],"children":[]},
        {"id":"g","name":"second","topLevel":true,"contacts":[],"children":["h"]}]})");
    // The second g overwrites the first one's value but not its position, so g still comes before
    // h. Its own children are used, not those of the entry it replaced.
    EXPECT_EQ(library.groups.ids(), (QStringList{"g", "h"}));
    EXPECT_EQ(library.groups.find("g")->name, "second");
    EXPECT_TRUE(library.groups.find("g")->topLevel);
    EXPECT_EQ(childrenOf(library, "g"), QStringList{"h"});
}

TEST(ContactLibraryJsonTest, WrongTypesAreTypeErrors)
{
    // Unlike an unknown id, which is dropped, a member that is not text is an error, as with the 7
    // below. For groups topLevel is strict as well: "yes" throws, whereas a contact's flag would
    // read as false.
    const char* cases[] = {
        R"({"groups":[]})",
        R"({"contacts":{},"groups":[]})",
        R"({"contacts":[1],"groups":[]})",
        R"({"contacts":[]})",
        R"({"contacts":[],"groups":[null]})",
        R"({"contacts":[],"groups":[{"id":1,"name":"N","contacts":[],"children":[]}]})",
        R"({"contacts":[],"groups":[{"id":"g","name":"N","topLevel":"yes","contacts":[],"children":[]}]})",
        R"({"contacts":[],"groups":[{"id":"g","name":"N","children":[]}]})",
        R"({"contacts":[],"groups":[{"id":"g","name":"N","contacts":[7],"children":[]}]})",
        R"({"contacts":[],"groups":[{"id":"g","name":"N","contacts":[],"children":"h"}]})",
        R"([])",
    };
    for (const char* text : cases)
        EXPECT_THROW(read(text), TypeError) << text;
}

TEST(ContactLibraryJsonTest, LongChainReadsWithoutDeepRecursion)
{
    // A stored chain of many nested groups: each step checks the whole chain below it, iteratively.
    Json groups = Json::array();
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) {
        Json children = Json::array();
        // Each group names the next one, which comes later in the list, and the last group has no
        // child.
        if (i + 1 < count)
            children.push_back(std::to_string(i + 1));
        groups.push_back({{"id", std::to_string(i)}, {"name", "n"}, {"contacts", Json::array()}, {"children", children}});
    }
    const Json json = {{"version", 1}, {"contacts", Json::array()}, {"groups", groups}};
    const ContactLibrary library = contactLibraryFromJson(json);
    // The subtree includes its starting group, so the chain 0 to 1999 gives 2000 ids. A link lost
    // while reading would make this smaller and add a second root below.
    EXPECT_EQ(collectGroupSubtree(library, "0").size(), count);
    EXPECT_EQ(rootIds(library), QStringList{"0"});
}

TEST(LibraryItemRefTest, KeysEqualityAndHash)
{
    const LibraryItemRef asContact = LibraryItemRef::contact("x");
    const LibraryItemRef asGroup = LibraryItemRef::group("x");
    // The prefix keeps a contact and a group with the same id apart.
    EXPECT_EQ(libraryItemKey(asContact), "c:x");
    EXPECT_EQ(libraryItemKey(asGroup), "g:x");
    EXPECT_NE(asContact, asGroup);
    // The third reference equals one of the first two, so the set holds two entries only if
    // equality and hash agree.
    const QSet<LibraryItemRef> refs{asContact, asGroup, LibraryItemRef{"x", false}};
    EXPECT_EQ(refs.size(), 2);
}

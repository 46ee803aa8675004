// Reading workspace.json into a bundle and validating bundles: the limits, the group graph, the task and
// the recipes, each refused with its message.

#include "backup_fixtures.h"

#include "backup/backup_manifest.h"
#include "backup/bundle_validation.h"
#include "backup/workspace_bundle_json.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorvalink::backup::test {
namespace {

using data::ContactGroup;
using data::ContactLibrary;
using data::WorkspaceBackupKind;
using data::WorkspaceBundle;

// The character is one UTF-16 unit but three UTF-8 bytes, so 200 of them pass a limit of 200
// characters while a limit counted in bytes would see 600.
QString repeated(qsizetype count) { return QString(count, QChar(u'가')); }

// The change is applied after normalizing, so the validator meets it exactly as the case wrote it
// and normalizing cannot repair it first.
QString validationError(const std::function<void(WorkspaceBundle&)>& change)
{
    WorkspaceBundle bundle = normalizeBundleForBackup(sampleBundle());
    change(bundle);
    return formatErrorOf([&] { validateWorkspaceBundle(bundle); });
}

// Replaces the sample's groups and keeps its contacts, so members may name c1, c2 or c3 and the
// sample's own group relations cannot interfere.
void setGroups(WorkspaceBundle& bundle, const QList<ContactGroup>& groups)
{
    bundle.library = ContactLibrary(bundle.library.contacts, groups);
}

// The sample's task (two ids) followed by `count` new contacts' ids, then `extra` as given.
std::function<void(WorkspaceBundle&)> lengthenedTask(int count, const QStringList& extra = {})
{
    // The values are captured by copy because the function is run later from the case table. The
    // new contacts get the ids "0", "1" and so on, which do not clash with c1 to c3; with count 18
    // the task grows from 2 to exactly 20.
    return [count, extra](WorkspaceBundle& b) {
        for (int i = 0; i < count; ++i) {
            b.library.contacts.append(contact(QString::number(i), "n"));
            b.taskRecipientIds.append(QString::number(i));
        }
        b.taskRecipientIds += extra;
    };
}

TEST(BundleValidationTest, EachLimitAndRelationIsCheckedWithItsMessage)
{
    // Many limits have two rows, the last accepted value and the first refused one. Rows with two
    // faults fix the order of the checks: 21 task ids with one repeated, or with one that has no
    // contact, give the damaged-list message and not the one about more than 20.
    const struct {
        const char* name;
        std::function<void(WorkspaceBundle&)> change;
        QString message;
    } cases[] = {
        {"the sample", [](WorkspaceBundle&) {}, "<no error>"},
        {"contact id of 200", [](WorkspaceBundle& b) { b.library.contacts.append(contact(repeated(200), "n")); }, "<no error>"},
        {"contact id of 201", [](WorkspaceBundle& b) { b.library.contacts.append(contact(repeated(201), "n")); },
         "연락처 ID 값이 잘못되었습니다."},
        {"contact id of spaces", [](WorkspaceBundle& b) { b.library.contacts.append(contact("   ", "n")); },
         "연락처 ID 값이 잘못되었습니다."},
        {"name of 501 without the flag",
         [](WorkspaceBundle& b) {
             // With the flag set a name may have 10,000 characters, as later rows show; clearing
             // it brings the limit down so that 501 is refused.
             b.library.contacts[0].nameUsesWatermark = false;
             b.library.contacts[0].name = repeated(501);
         },
         "연락처 이름 값이 잘못되었습니다."},
        {"name of 10,000 with the flag", [](WorkspaceBundle& b) { b.library.contacts[0].name = repeated(10000); }, "<no error>"},
        {"name of 10,001 with the flag", [](WorkspaceBundle& b) { b.library.contacts[0].name = repeated(10001); },
         "연락처 이름 값이 잘못되었습니다."},
        {"blank name", [](WorkspaceBundle& b) { b.library.contacts[0].name = "\t"; }, "연락처 이름 값이 잘못되었습니다."},
        {"watermark of 10,001", [](WorkspaceBundle& b) { b.library.contacts[0].watermarkText = repeated(10001); },
         "워터마크 문구 값이 너무 깁니다."},
        {"greeting of 1,001 without the flag",
         [](WorkspaceBundle& b) {
             b.library.contacts[0].greetingUsesWatermark = false;
             b.library.contacts[0].emailGreeting = repeated(1001);
         },
         "이메일 호칭 값이 너무 깁니다."},
        {"address of 1,001", [](WorkspaceBundle& b) { b.library.contacts[0].emailAddress = repeated(1001); },
         "이메일 주소 값이 너무 깁니다."},
        {"two contacts with one id", [](WorkspaceBundle& b) { b.library.contacts[2].id = "c1"; }, "중복된 연락처 ID가 있습니다."},
        {"group id of 201", [](WorkspaceBundle& b) { setGroups(b, {ContactGroup(repeated(201), "x")}); },
         "그룹 ID 값이 잘못되었습니다."},
        {"blank group name", [](WorkspaceBundle& b) { setGroups(b, {ContactGroup("g", " ")}); }, "그룹 이름 값이 잘못되었습니다."},
        {"a member that is no contact", [](WorkspaceBundle& b) { setGroups(b, {ContactGroup("g", "G", false, {"nobody"})}); },
         "그룹 관계가 손상되었습니다."},
        {"a child that is no group", [](WorkspaceBundle& b) { setGroups(b, {ContactGroup("g", "G", false, {}, {"nowhere"})}); },
         "그룹 관계가 손상되었습니다."},
        {"a group its own child", [](WorkspaceBundle& b) { setGroups(b, {ContactGroup("g", "G", false, {}, {"g"})}); },
         "그룹 관계가 손상되었습니다."},
        {"A → B → A",
         [](WorkspaceBundle& b) { setGroups(b, {ContactGroup("a", "A", false, {}, {"b"}), ContactGroup("b", "B", false, {}, {"a"})}); },
         "그룹 순환 관계가 있습니다."},
        {"two parents of one group",
         [](WorkspaceBundle& b) {
             // a and b both hold c, so walks from the two reach c twice. That is sharing and not a
             // cycle, and a check that simply refused a group seen before would fail here.
             setGroups(b, {ContactGroup("a", "A", false, {}, {"c"}), ContactGroup("b", "B", false, {}, {"c"}),
                           ContactGroup("c", "C")});
         },
         "<no error>"},
        {"20 task texts", lengthenedTask(18), "<no error>"},
        {"21 task texts", lengthenedTask(19), "현재 작업 수신자가 20개를 넘습니다. 전체 백업에는 20개까지만 담을 수 있습니다."},
        {"21 task texts, one of them twice", lengthenedTask(18, {"c1"}), "현재 작업 수신자 목록이 손상되었습니다."},
        {"21 task texts, the last without contact", lengthenedTask(18, {"c9"}), "현재 작업 수신자 목록이 손상되었습니다."},
        {"a task text twice", [](WorkspaceBundle& b) { b.taskRecipientIds = {"c1", "c1"}; }, "현재 작업 수신자 목록이 손상되었습니다."},
        {"a task text without contact", [](WorkspaceBundle& b) { b.taskRecipientIds = {"c9"}; },
         "현재 작업 수신자 목록이 손상되었습니다."},
        {"recipe name of 40", [](WorkspaceBundle& b) { b.presets[0].name = repeated(40); }, "<no error>"},
        {"recipe name of 41", [](WorkspaceBundle& b) { b.presets[0].name = repeated(41); }, "프리셋 이름 값이 잘못되었습니다."},
        {"blank recipe id", [](WorkspaceBundle& b) { b.presets[0].id = ""; }, "프리셋 ID 값이 잘못되었습니다."},
        {"recipe names differing in case", [](WorkspaceBundle& b) { b.presets[1].name = "DRAFT"; }, "중복된 프리셋이 있습니다."},
        {"recipe names differing by a trailing space", [](WorkspaceBundle& b) { b.presets[1].name = "Draft "; }, "<no error>"},
        {"two recipes with one id", [](WorkspaceBundle& b) { b.presets[1].id = "p1"; }, "중복된 프리셋이 있습니다."},
        {"recipe font size 101", [](WorkspaceBundle& b) { b.presets[1].settings.fontSize = 101; },
         formatErrorOf([] {
             // The expected text is taken from the settings reader itself, by writing the same
             // settings to JSON and reading them back, so this row asks for the same wording from
             // both paths.
             data::WatermarkSettings s = data::defaultWatermarkSettings();
             s.fontSize = 101;
             data::watermarkSettingsFromJson(data::watermarkSettingsToJson(s));
         })},
        {"last settings opacity 1", [](WorkspaceBundle& b) { b.lastSettings->opacity = 1; },
         formatErrorOf([] {
             data::WatermarkSettings s = data::defaultWatermarkSettings();
             s.opacity = 1;
             data::watermarkSettingsFromJson(data::watermarkSettingsToJson(s));
         })},
        {"share bundle with a task", [](WorkspaceBundle& b) { b.kind = WorkspaceBackupKind::share; },
         "동료 공유 파일에 전체 이전용 데이터가 포함되었습니다."},
        {"more than 10,000 recipes",
         [](WorkspaceBundle& b) {
             // Together with the sample's two recipes this makes 10,002. The digit names and ids
             // differ from one another and from the sample's, so the duplicate check has nothing
             // to report.
             for (int i = 0; i < 10000; ++i)
                 b.presets.append(preset(QString::number(i), QString::number(i)));
         },
         "백업 항목 수가 허용 범위를 넘습니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sample bundle is made for each row, so changes do not pile up, and the loop goes
        // on to the next row after a failed comparison.
        EXPECT_EQ(validationError(c.change), c.message);
    }
}

TEST(BundleValidationTest, DeepAndWideGroupGraphsAtTheLimitsAreValid)
{
    // 10,000 groups nested one inside the next, and a root that lists them all: no recursion, no cycle.
    QList<ContactGroup> chain;
    // g0 holds g1, g1 holds g2, and so on until g9998 holds g9999, whose child list is empty. A
    // check that called itself for each child would end up 10,000 calls deep.
    for (int i = 0; i < 10000; ++i)
        chain.append(ContactGroup(QStringLiteral("g%1").arg(i), QStringLiteral("G"), false, {},
                                  i + 1 < 10000 ? QStringList{QStringLiteral("g%1").arg(i + 1)} : QStringList{}));
    WorkspaceBundle deep;
    deep.library = ContactLibrary({}, chain);
    EXPECT_EQ(formatErrorOf([&] { validateWorkspaceBundle(deep); }), "<no error>");

    // The last group now points back to the first, which closes a ring of 10,000 groups. The
    // change is made to the list, so the library is built from it again.
    chain.last().children.insert(QStringLiteral("g0"));
    deep.library = ContactLibrary({}, chain);
    EXPECT_EQ(formatErrorOf([&] { validateWorkspaceBundle(deep); }), "그룹 순환 관계가 있습니다.");
}

// Type errors get a fixed text of their own, because formatErrorOf builds its text from typeid,
// whose names differ between compilers. Exceptions of other kinds go through and fail the calling
// test.
QString readingError(const Json& json, WorkspaceBackupKind kind = WorkspaceBackupKind::full)
{
    try {
        workspaceBundleFromJson(json, kind);
    } catch (const FormatError& error) {
        return error.message();
    } catch (const TypeError&) {
        return QStringLiteral("<TypeError>");
    }
    return QStringLiteral("<no error>");
}

// The bundle is not normalized first. In this JSON g-design is groups[0] and g-team is groups[1],
// the other way round than in the sample.
Json sampleJson() { return workspaceBundleToJson(sampleBundle()); }

Json changed(const std::function<void(Json&)>& change)
{
    Json json = sampleJson();
    change(json);
    return json;
}

TEST(BundleJsonTest, ReadingRefusesMissingListsAndBadGroupsWithTheirMessages)
{
    // The trimmed-id row renames g-team to " g-design ", which equals the other group's id once
    // the spaces are gone.
    const struct {
        const char* name;
        Json json;
        QString message;
    } cases[] = {
        {"no groups", changed([](Json& j) { j.erase("groups"); }), "groups 목록이 없습니다."},
        {"contacts an object", changed([](Json& j) { j["contacts"] = Json::object(); }), "contacts 목록이 없습니다."},
        {"a group without id", changed([](Json& j) { j["groups"][1].erase("id"); }), "id 값이 없습니다."},
        {"two group ids equal once trimmed", changed([](Json& j) { j["groups"][1]["id"] = " g-design "; }),
         "중복된 그룹 ID가 있습니다."},
        {"a group without name", changed([](Json& j) { j["groups"][0]["name"] = " "; }), "name 값이 없습니다."},
        {"a member that is a number", changed([](Json& j) { j["groups"][0]["contacts"] = Json::array({1}); }),
         "contacts 목록이 잘못되었습니다."},
        {"a group without children", changed([](Json& j) { j["groups"][0].erase("children"); }), "children 목록이 없습니다."},
        {"a recipe without name", changed([](Json& j) { j["presets"][0]["name"] = ""; }), "프리셋 ID 또는 이름이 없습니다."},
        {"task ids not texts", changed([](Json& j) { j["taskRecipientIds"] = Json::array({Json::object()}); }),
         "taskRecipientIds 목록이 잘못되었습니다."},
        {"no task in a full bundle", changed([](Json& j) { j.erase("taskRecipientIds"); }), "taskRecipientIds 목록이 없습니다."},
        // Wrong JSON types where the record readers expect objects or booleans stay type errors.
        {"a contact that is a text", changed([](Json& j) { j["contacts"][0] = "c1"; }), "<TypeError>"},
        {"a group that is a list", changed([](Json& j) { j["groups"][0] = Json::array(); }), "<TypeError>"},
        {"topLevel as a text", changed([](Json& j) { j["groups"][0]["topLevel"] = "yes"; }), "<TypeError>"},
        {"last settings a number", changed([](Json& j) { j["lastSettings"] = 3; }), "<TypeError>"},
        {"a contact text of the wrong type", changed([](Json& j) { j["contacts"][0]["watermarkText"] = 1; }), "<TypeError>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read as a full bundle by default, which is why a missing task list counts as an error
        // here.
        EXPECT_EQ(readingError(c.json), c.message);
    }
}

TEST(BundleJsonTest, ReadingKeepsWhatValidationMustJudge)
{
    // Memberships that name nothing and repeated member ids come through as read (repeats once), so that
    // validation can refuse them rather than having them dropped silently.
    const Json json = changed([](Json& j) {
        j["groups"][0]["contacts"] = Json::array({"c3", "ghost", "c3"});
        j["groups"][0]["children"] = Json::array({"g-team"});
        j["presets"][0]["settings"]["fontPath"] = "/etc/passwd";
        j["lastSettings"]["fontPath"] = "/etc/shadow";
    });
    const WorkspaceBundle bundle = workspaceBundleFromJson(json, WorkspaceBackupKind::full);
    // The repeated c3 is kept once, at its first place, and ghost stays although no contact has
    // that id.
    EXPECT_EQ(bundle.library.groups.find("g-design")->contacts.values(), (QStringList{"c3", "ghost"}));
    EXPECT_EQ(bundle.library.groups.find("g-design")->children.values(), QStringList{"g-team"});
    // The texts written into fontPath above are dropped on reading, in the recipe and the last
    // settings alike, so the file does not get to choose a local path.
    EXPECT_FALSE(bundle.presets[0].settings.fontPath.has_value());
    EXPECT_FALSE(bundle.lastSettings->fontPath.has_value());
    // g-design now holds g-team and g-team still holds g-design, which is also a cycle. The
    // message about broken relations comes instead, so the unknown member is found before cycles
    // are looked for.
    EXPECT_EQ(formatErrorOf([&] { validateWorkspaceBundle(bundle); }), "그룹 관계가 손상되었습니다.");

    // A share bundle ignores the task and the last settings it should not carry.
    const WorkspaceBundle shared = workspaceBundleFromJson(sampleJson(), WorkspaceBackupKind::share);
    // Validation refuses a share bundle that has a task, so the check below passes because reading
    // left the task out.
    EXPECT_TRUE(shared.taskRecipientIds.isEmpty());
    EXPECT_FALSE(shared.lastSettings.has_value());
    EXPECT_EQ(formatErrorOf([&] { validateWorkspaceBundle(shared); }), "<no error>");
}

TEST(BundleJsonTest, ManifestCountsCompareAsNumbers)
{
    const WorkspaceBundle bundle = sampleBundle();
    Json manifest = manifestFor(workspaceJsonOf(bundle), bundle);
    EXPECT_EQ(formatErrorOf([&] { checkManifestCounts(manifest, bundle); }), "<no error>");
    // 2.0 is stored as a real and still equals the count 2, whereas the text "2" further down does
    // not.
    manifest["counts"]["groups"] = 2.0;
    EXPECT_EQ(formatErrorOf([&] { checkManifestCounts(manifest, bundle); }), "<no error>");
    manifest["counts"]["groups"] = "2";
    EXPECT_EQ(formatErrorOf([&] { checkManifestCounts(manifest, bundle); }), "백업 항목 수 정보가 실제 내용과 다릅니다.");
}

} // namespace
} // namespace dorvalink::backup::test

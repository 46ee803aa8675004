// The bundles of an import: the share subset, the preview counts, and merge and replace.

#include "backup_fixtures.h"

#include "backup/import_preview.h"
#include "backup/workspace_bundles.h"
#include "backup/workspace_merge.h"

#include <gtest/gtest.h>

namespace dorvalink::backup::test {
namespace {

using data::ContactGroup;
using data::ContactLibrary;
using data::WatermarkPreset;
using data::WorkspaceBackupKind;
using data::WorkspaceBundle;

// Both flags are off, so a merge with this choice keeps the current task recipients and last
// settings. The second field governs the recipients, the third the last settings.
const ImportChoice kMerge{WorkspaceImportMode::merge, false, false};

// Each call hands over a new countingIds(), so fresh ids start again at id-1 and a test can name
// the ones it expects.
WorkspaceBundle merge(const WorkspaceBundle& current, const WorkspaceBundle& backup, ImportChoice choice = kMerge)
{
    return mergeImportedWorkspace(current, backup, choice, countingIds());
}

// Ids come in library order, so comparing the list also checks where merged contacts were placed.
QStringList contactIds(const WorkspaceBundle& bundle)
{
    QStringList ids;
    for (const auto& contact : bundle.library.contacts)
        ids.append(contact.id);
    return ids;
}

// No contact is picked directly, yet three arrive: c1 through g-team itself, c2 and c3 through its
// child g-design. The unknown group id is passed over without an error.
TEST(ShareBundleTest, AGroupBringsItsSubgroupsAndAllTheirMembers)
{
    const WorkspaceBundle workspace = sampleBundle();
    const WorkspaceBundle shared = shareWorkspaceBundle(workspace.library, workspace.presets,
                                                        {{}, {"g-team", "no-such-group"}, {"p1"}});
    EXPECT_EQ(shared.kind, WorkspaceBackupKind::share);
    EXPECT_EQ(contactIds(shared), (QStringList{"c1", "c2", "c3"}));
    EXPECT_EQ(shared.library.groups.ids(), (QStringList{"g-team", "g-design"}));
    EXPECT_TRUE(shared.library.groups.find("g-team")->topLevel);
    ASSERT_EQ(shared.presets.size(), 1);
    // A font path names a file on the sharing machine and would mean nothing on another, so a
    // shared recipe must go out without one.
    EXPECT_FALSE(shared.presets[0].settings.fontPath.has_value());
    EXPECT_TRUE(shared.taskRecipientIds.isEmpty());
    EXPECT_FALSE(shared.lastSettings.has_value());

    // A subgroup alone keeps its flag and loses the parent it had; one contact alone carries nothing else.
    const WorkspaceBundle subgroup = shareWorkspaceBundle(workspace.library, workspace.presets, {{}, {"g-design"}, {}});
    EXPECT_EQ(subgroup.library.groups.ids(), QStringList{"g-design"});
    EXPECT_EQ(contactIds(subgroup), (QStringList{"c2", "c3"}));
    const WorkspaceBundle single = shareWorkspaceBundle(workspace.library, workspace.presets, {{"c2"}, {}, {}});
    EXPECT_EQ(contactIds(single), QStringList{"c2"});
    EXPECT_EQ(single.library.groups.size(), 0);
    EXPECT_TRUE(single.presets.isEmpty());
}

// An incoming item whose id is already known counts as an exact duplicate when its content is
// equal and as an id conflict when it is not. Contacts, groups and recipes add to the same two
// counters, while look-alike contacts and clashing recipe names have their own.
TEST(ImportPreviewTest, CountsDuplicatesConflictsAndLookAlikes)
{
    WorkspaceBundle current = sampleBundle();
    // p3 is added to the current side alone, so p9 below can meet it by name without sharing its
    // id.
    current.presets.append(preset("p3", "Review"));

    WorkspaceBundle backup = normalizeBundleForBackup(sampleBundle());
    backup.library.contacts[1].name = "Lee Changed";                            // c2: id conflict
    // n1 and n2 carry ids the workspace lacks, so they can be neither exact duplicates nor id
    // conflicts and count as look-alikes instead. n3 resembles nobody and adds just to the
    // incoming total.
    backup.library.contacts.append(contact("n1", "  KIM 민수 ", "KIM@example.com")); // looks like c1 by address
    backup.library.contacts.append(contact("n2", " lee "));                        // looks like c2 by name
    backup.library.contacts.append(contact("n3", "Nobody"));
    backup.library.groups.find("g-design")->contacts = data::OrderedIdSet({"c2", "c3"}); // same set, other order
    backup.presets[0].settings.fontSize = 50;                                       // p1: id conflict
    backup.presets.append(preset("p9", "review"));                                  // name conflict with p3

    const ImportPreview preview = computeImportPreview(current, backup);
    // Three sample contacts plus n1, n2 and n3 make 6; the two sample recipes plus p9 make the 3
    // below.
    EXPECT_EQ(preview.incomingContacts, 6);
    EXPECT_EQ(preview.incomingGroups, 2);
    EXPECT_EQ(preview.incomingPresets, 3);
    // c1, c3, both groups and p2 are equal (font paths aside); c2 and p1 differ.
    EXPECT_EQ(preview.exactDuplicates, 5);
    EXPECT_EQ(preview.idConflicts, 2);
    EXPECT_EQ(preview.possibleDuplicateContacts, 2);
    EXPECT_EQ(preview.recipeNameConflicts, 1);

    // A recipe is counted twice when its id clashes with one recipe and its name with another.
    WorkspaceBundle twice = backup;
    twice.presets = {preset("p1", "Final", 60)};
    const ImportPreview both = computeImportPreview(current, twice);
    EXPECT_EQ(both.idConflicts, 2); // c2 and p1
    EXPECT_EQ(both.recipeNameConflicts, 1);
}

// Both options are on, yet taking task recipients and last settings from an identical bundle puts
// back the same values, so the whole bundle can be compared.
TEST(ImportMergeTest, MergingABackupOfTheSameWorkspaceChangesNothing)
{
    const WorkspaceBundle current = normalizeBundleForBackup(sampleBundle());
    const WorkspaceBundle result = merge(current, current, {WorkspaceImportMode::merge, true, true});
    EXPECT_EQ(result, current);
    const ImportPreview preview = computeImportPreview(current, current);
    EXPECT_EQ(preview.exactDuplicates, 3 + 2 + 2);
    EXPECT_EQ(preview.idConflicts, 0);
}

TEST(ImportMergeTest, AChangedContactIsCopiedAndEveryGroupAboveItFollows)
{
    WorkspaceBundle current = normalizeBundleForBackup(sampleBundle());
    WorkspaceBundle backup = current;
    backup.library.contacts[2].name = "Tanaka"; // c3, a member of g-design, which is a child of g-team
    backup.library.contacts.append(contact("c4", "New"));

    const WorkspaceBundle result = merge(current, backup);
    // Current contacts keep their places and the additions follow in backup order. c3 is known
    // here with other content, so its copy takes the fresh id-1; c4 is unknown here and keeps its
    // own id.
    EXPECT_EQ(contactIds(result), (QStringList{"c1", "c2", "c3", "id-1", "c4"}));
    EXPECT_EQ(result.library.contacts[3].name, "Tanaka");

    // The current groups stay; g-design gets a copy holding the new contact, and its kept parent follows.
    EXPECT_EQ(result.library.groups.ids(), (QStringList{"g-team", "g-design", "id-3", "id-2"}));
    EXPECT_EQ(*result.library.groups.find("g-design"), *current.library.groups.find("g-design"));
    const ContactGroup& designCopy = *result.library.groups.find("id-2");
    EXPECT_EQ(designCopy.name, "Design");
    // id-1 takes the very place c3 had, so the order of the members survives the copy.
    EXPECT_EQ(designCopy.contacts.values(), (QStringList{"id-1", "c2"}));
    const ContactGroup& teamCopy = *result.library.groups.find("id-3");
    EXPECT_EQ(teamCopy.children.values(), QStringList{"id-2"});
    EXPECT_TRUE(teamCopy.topLevel);
    EXPECT_EQ(result.taskRecipientIds, current.taskRecipientIds);
}

TEST(ImportMergeTest, RecipesTakeFreshIdsAndUniqueNames)
{
    WorkspaceBundle current = normalizeBundleForBackup(sampleBundle());
    current.presets.append(preset("p3", "Review"));
    // This name occupies the first suffix an imported "Review" would try, which forces the
    // numbered form below.
    current.presets.append(preset("p5", "Review (가져옴)"));
    // The suffix " (가져옴)" is 6 characters long, so a clashing name of 40 is cut to 34 before it is
    // added: 34 + 6 = 40, and the name does not grow.
    const QString forty = QString(40, QChar(u'가'));
    current.presets.append(preset("p4", forty));

    WorkspaceBundle backup = current;
    // Id p1 is held by a recipe with other content, so the import gets id-1; n1, n2 and n3 are
    // free and stay. REVIEW meets Review regardless of case, finds the plain suffix held by p5 and
    // takes number 2. The name of n2 is that of p5 itself, so it gets a second suffix instead of a
    // number.
    backup.presets = {preset("p1", "Draft", 55), preset("n1", "REVIEW"), preset("n2", "review (가져옴)"),
                      preset("n3", forty.toLower())};
    const WorkspaceBundle result = merge(current, backup);
    QStringList added;
    // Merged recipes are appended after the current ones, so starting at the old size lists just
    // the additions.
    for (qsizetype i = current.presets.size(); i < result.presets.size(); ++i)
        added.append(result.presets[i].id + " " + result.presets[i].name);
    EXPECT_EQ(added, (QStringList{"id-1 Draft (가져옴)", "n1 REVIEW (가져옴 2)", "n2 review (가져옴) (가져옴)",
                                  "n3 " + QString(34, QChar(u'가')) + " (가져옴)"}));

    EXPECT_EQ(uniqueImportedPresetName("Final", current.presets), "Final (가져옴)");
    EXPECT_EQ(uniqueImportedPresetName("Other", current.presets), "Other");
}

TEST(ImportMergeTest, TaskAndLastSettingsFollowTheChoiceOnlyForFullBackups)
{
    const WorkspaceBundle current = normalizeBundleForBackup(sampleBundle());
    WorkspaceBundle backup = current;
    backup.library.contacts[0].name = "Changed"; // c1 becomes a copy under a fresh id
    backup.taskRecipientIds = {"c1", "c3"};
    backup.lastSettings.reset();

    const WorkspaceBundle withTask = merge(current, backup, {WorkspaceImportMode::merge, true, true});
    // Recipients go through the same id mapping as the contacts: c1 became id-1, while c3 is
    // unchanged and stands for itself.
    EXPECT_EQ(withTask.taskRecipientIds, (QStringList{"id-1", "c3"}));
    // Missing last settings in the backup are taken over too; they clear the current ones.
    EXPECT_FALSE(withTask.lastSettings.has_value());

    WorkspaceBundle shared = backup;
    // The flags below are the same as above, so the kind alone makes the merge ignore them.
    shared.kind = WorkspaceBackupKind::share;
    const WorkspaceBundle fromShare = merge(current, shared, {WorkspaceImportMode::merge, true, true});
    EXPECT_EQ(fromShare.taskRecipientIds, current.taskRecipientIds);
    EXPECT_EQ(fromShare.lastSettings, current.lastSettings);
}

TEST(ImportMergeTest, ReplaceTakesAFullBackupAndRefusesAShare)
{
    const WorkspaceBundle current = normalizeBundleForBackup(sampleBundle());
    WorkspaceBundle backup = sampleBundle();
    // With the first contact gone, the task recipients and the members of g-team are reset as
    // well, so that neither can still name it.
    backup.library.contacts.removeFirst();
    backup.taskRecipientIds = {"c2"};
    backup.library.groups.find("g-team")->contacts = data::OrderedIdSet();
    // Nothing of the current workspace survives a replace, and the recipient c2 arrives although
    // both flags are off: they matter to a merge.
    EXPECT_EQ(merge(current, backup, {WorkspaceImportMode::replace, false, false}), normalizeBundleForBackup(backup));

    backup.kind = WorkspaceBackupKind::share;
    EXPECT_EQ(formatErrorOf([&] { merge(current, backup, {WorkspaceImportMode::replace, false, false}); }),
              "동료 공유 파일은 전체 교체에 사용할 수 없습니다.");
}

TEST(ImportMergeTest, RunningOutOfFreshIdsIsAnError)
{
    WorkspaceBundle current = normalizeBundleForBackup(sampleBundle());
    WorkspaceBundle backup = current;
    backup.library.contacts[0].name = "Changed";
    // The changed c1 needs a fresh id, but each one offered is already in use by c2. The merge has
    // to give up after a bounded number of tries instead of looping forever.
    const UuidGenerator alwaysTaken = [] { return QStringLiteral("c2"); };
    try {
        mergeImportedWorkspace(current, backup, kMerge, alwaysTaken);
        // FAIL records the failure and returns from the test, so a merge that wrongly succeeds is
        // reported here.
        FAIL() << "no error";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "고유 ID를 만들지 못했습니다.");
    }
}

} // namespace
} // namespace dorvalink::backup::test

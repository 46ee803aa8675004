/*
 * Drives the undo history through its recorder against a small in-memory host and checks what ends
 * up on the undo and redo sides. A test sets a baseline, edits the host's sections and asks the
 * recorder to record; the recorder captures the host, compares it with the baseline and pushes an
 * entry holding the snapshots before and after. Size and label rules are also checked on a bare
 * history, without a host. Order matters throughout: the baseline must exist before the first
 * edit, or there is no earlier state for an entry to start from.
 */
#include "common/json.h"
#include "data/history_button_tooltip.h"
#include "data/history_labels.h"
#include "data/workspace_history.h"
#include "data/workspace_history_recorder.h"

#include <gtest/gtest.h>

namespace dorvalink::data {
namespace {

// A workspace reduced to the sections the history compares; the JSON keeps the snapshot's key order.
struct FakeWorkspace final : WorkspaceHistoryHost {
    Json pdfs = Json::array();
    Json book = Json::object();
    Json task = Json::array();
    // The slider test relies on this 40: it is the size expected on the before side of the drag's
    // single entry.
    Json settings = Json::object({{"fontSize", 40}});
    Json presets = Json::array();
    Json active = nullptr;
    QMap<QString, QString> pdfPasswords;
    QString openPassword;

    // The recorder reads these three flags through the host interface. The defaults describe an
    // idle, restored workspace, so a test that leaves them alone can record straight away.
    bool restored = true;
    bool applyingUndoRedo = false;
    bool exporting = false;
    int historyChanges = 0;

    WorkspaceSnapshot captureWorkspaceSnapshot() const override
    {
        Json json = Json::object();
        json["pdfs"] = pdfs;
        json["book"] = book;
        json["task"] = task;
        json["settings"] = settings;
        json["presets"] = presets;
        json["active"] = active;
        // Passwords travel beside the JSON text, not inside it. A password edit therefore leaves
        // the compared text equal, which is why it can refresh a snapshot without creating an
        // entry.
        return WorkspaceSnapshot{dumpJson(json), pdfPasswords, openPassword};
    }
    bool isWorkspaceRestored() const override { return restored; }
    bool isApplyingUndoRedo() const override { return applyingUndoRedo; }
    bool isExporting() const override { return exporting; }
    void historyChanged() override { ++historyChanges; }
    // The sections here are not records: an applied snapshot is taken back whole.
    void applyWorkspaceSnapshot(const WorkspaceSnapshot& snapshot, const DecodedWorkspaceSnapshot&) override
    {
        const Json json = parseJson(snapshot.json);
        pdfs = json["pdfs"];
        book = json["book"];
        task = json["task"];
        settings = json["settings"];
        presets = json["presets"];
        active = json["active"];
        pdfPasswords = snapshot.sourcePdfPasswords;
        openPassword = snapshot.openPasswordText;
    }
};

WorkspaceSnapshot snapshotOfLength(qsizetype length)
{
    return WorkspaceSnapshot{QString(length, QLatin1Char('x')), {}, {}};
}

TEST(WorkspaceHistory, KeepsTheNewestHundredEntries)
{
    FakeWorkspace workspace;
    WorkspaceHistoryRecorder recorder(workspace);
    recorder.resetHistoryBaseline();
    // The first pass changes the size from 40 to 1, the second from 1 to 2, and the last from 100
    // to 101. Dropping one of the 101 entries removes 40 to 1, so the oldest one left starts at 1.
    // The closing brace in the searched text keeps 1 from matching 10 or 100.
    for (int i = 1; i <= 101; ++i) {
        workspace.settings["fontSize"] = i;
        recorder.recordHistorySnapshot();
    }
    const auto& undo = recorder.history().undoEntries();
    ASSERT_EQ(undo.size(), 100);
    EXPECT_TRUE(undo.constFirst().before.json.contains(QStringLiteral("\"fontSize\":1}")));
    EXPECT_TRUE(undo.constLast().after.json.contains(QStringLiteral("\"fontSize\":101}")));
    EXPECT_EQ(workspace.historyChanges, 101);
}

TEST(WorkspaceHistory, SizeBoundaryOfSixteenMebibytes)
{
    // Two bytes per UTF-16 code unit of both texts: a character outside the basic plane counts twice.
    EXPECT_EQ(historyEntrySize(QStringLiteral("😀"), QStringLiteral("ab")), 8);

    struct Case {
        qsizetype totalCodeUnits;
        bool kept;
    };
    // 8,388,608 code units are 16,777,216 bytes, exactly 16 MiB, and still fit. One unit more
    // gives 16,777,218 bytes, and that entry is not kept.
    for (const Case& c : {Case{8'388'608, true}, Case{8'388'609, false}}) {
        SCOPED_TRACE(c.totalCodeUnits);
        WorkspaceHistory history;
        pushHistoryEntry(history, snapshotOfLength(1), snapshotOfLength(2), QStringLiteral("a"), 6);
        pushHistoryEntry(history, snapshotOfLength(2), snapshotOfLength(3), QStringLiteral("b"), 10);
        // Leaves "a" to undo and "b" to redo, so the big push can be seen to act on both sides.
        // Redo is emptied even when the new entry is too large to keep, and "a" goes as well: at
        // the exact limit there is no room left for its 6 bytes.
        moveUndoToRedo(history);

        const auto before = snapshotOfLength(c.totalCodeUnits / 2);
        // Taking the rest by subtraction keeps an odd total intact: 8,388,609 splits into
        // 4,194,304 and 4,194,305.
        const auto after = snapshotOfLength(c.totalCodeUnits - c.totalCodeUnits / 2);
        pushHistoryEntry(history, before, after, QStringLiteral("big"), historyEntrySize(before.json, after.json));

        EXPECT_TRUE(history.redoEntries().isEmpty());
        if (c.kept) {
            ASSERT_EQ(history.undoEntries().size(), 1);
            EXPECT_EQ(history.undoEntries().constFirst().label, QStringLiteral("big"));
        } else {
            EXPECT_TRUE(history.undoEntries().isEmpty());
        }
    }
}

TEST(WorkspaceHistory, OldestEntriesGoWhenTheSummedSizePassesTheLimit)
{
    WorkspaceHistory history;
    // The size is passed in rather than measured, so empty snapshots can stand for large ones
    // without using the memory. Integer division rounds down, so three thirds stay within the
    // limit while a fourth passes it and pushes out "1".
    const qint64 third = WorkspaceHistory::maxBytes / 3;
    for (const char* label : {"1", "2", "3", "4"})
        pushHistoryEntry(history, {}, {}, QString::fromLatin1(label), third);
    ASSERT_EQ(history.undoEntries().size(), 3);
    EXPECT_EQ(history.undoEntries().constFirst().label, QStringLiteral("2"));
}

TEST(WorkspaceHistory, LabelIsTheFirstDifferingSection)
{
    struct Case {
        const char* name;
        std::function<void(FakeWorkspace&)> change;
        const char16_t* label;
    };
    // The pairs fix the order of precedence: PDFs, library, task, saved recipes, then settings.
    // This is not the key order of the snapshot, where settings come before presets; when both
    // differ, the recipe label still wins. Settings and the active recipe share one label.
    const QList<Case> cases = {
        {"pdfs and book together", [](FakeWorkspace& w) { w.pdfs.push_back("/a.pdf"); w.book["x"] = 1; },
         kPdfListChangeLabel},
        {"book and task", [](FakeWorkspace& w) { w.book["x"] = 1; w.task.push_back("c1"); }, kLibraryEditLabel},
        {"task and presets", [](FakeWorkspace& w) { w.task.push_back("c1"); w.presets.push_back(1); },
         kTaskChangeLabel},
        {"presets and settings", [](FakeWorkspace& w) { w.presets.push_back(1); w.settings["bold"] = true; },
         kSavedRecipeEditLabel},
        {"settings only", [](FakeWorkspace& w) { w.settings["bold"] = true; }, kRecipeSettingsChangeLabel},
        {"active only", [](FakeWorkspace& w) { w.active = "r1"; }, kRecipeSettingsChangeLabel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorkspace workspace;
        WorkspaceHistoryRecorder recorder(workspace);
        recorder.resetHistoryBaseline();
        c.change(workspace);
        recorder.recordHistorySnapshot();
        ASSERT_EQ(recorder.history().undoEntries().size(), 1);
        EXPECT_EQ(recorder.history().undoEntries().constFirst().label, QString::fromUtf16(c.label));
    }
}

TEST(WorkspaceHistoryRecorder, RecordsNothingUntilRestoredAndWhileBusy)
{
    FakeWorkspace workspace;
    WorkspaceHistoryRecorder recorder(workspace);
    workspace.restored = false;
    recorder.recordHistorySnapshot();
    // Recording before the restore does not even set a baseline, so a half-loaded workspace cannot
    // become the state that undo returns to.
    EXPECT_FALSE(recorder.baseline().has_value());

    workspace.restored = true;
    recorder.resetHistoryBaseline();
    const WorkspaceSnapshot start = *recorder.baseline();

    // Changes made while an export runs are not recorded; the first change after it covers them all.
    workspace.exporting = true;
    workspace.pdfs.push_back("/a.pdf");
    recorder.recordHistorySnapshot();
    workspace.task.push_back("c1");
    recorder.recordHistorySnapshot();
    // The baseline stays put during the export. If it moved along with the skipped changes, the
    // entry made afterwards would start too late and undo could not take them back.
    EXPECT_EQ(*recorder.baseline(), start);
    EXPECT_TRUE(recorder.history().undoEntries().isEmpty());

    workspace.exporting = false;
    workspace.settings["bold"] = true;
    recorder.recordHistorySnapshot();
    ASSERT_EQ(recorder.history().undoEntries().size(), 1);
    EXPECT_EQ(recorder.history().undoEntries().constFirst().before, start);
    // The last edit was to the settings, but the label comes from comparing with the old baseline,
    // where the PDF list differs first.
    EXPECT_EQ(recorder.history().undoEntries().constFirst().label, QString::fromUtf16(kPdfListChangeLabel));
}

TEST(WorkspaceHistoryRecorder, SliderDragMakesOneEntry)
{
    FakeWorkspace workspace;
    WorkspaceHistoryRecorder recorder(workspace);
    recorder.resetHistoryBaseline();
    workspace.settings["bold"] = true; // a change made before the drag gets its own entry
    // Must come after the bold change and before the first new size. The 20 sizes from 41 to 60
    // then collapse into one entry from 40 to 60, with the bold change in an entry of its own
    // before it.
    recorder.beginSliderDrag();
    for (int size = 41; size <= 60; ++size) {
        workspace.settings["fontSize"] = size;
        recorder.recordHistorySnapshot();
    }
    recorder.endSliderDrag();
    ASSERT_EQ(recorder.history().undoEntries().size(), 2);
    EXPECT_TRUE(recorder.history().undoEntries().constLast().before.json.contains(QStringLiteral("\"fontSize\":40")));
    EXPECT_TRUE(recorder.history().undoEntries().constLast().after.json.contains(QStringLiteral("\"fontSize\":60")));
}

TEST(WorkspaceHistoryRecorder, NewChangeAfterUndoEmptiesRedo)
{
    FakeWorkspace workspace;
    WorkspaceHistoryRecorder recorder(workspace);
    recorder.resetHistoryBaseline();
    workspace.task.push_back("c1");
    recorder.recordHistorySnapshot();
    // The last argument gives the direction: false for undo, true for redo. Applying also moves
    // the entry to the other side. The decoded form can stay empty here because this host reads
    // the snapshot's JSON itself.
    recorder.applyHistorySnapshot(*peekUndoSnapshot(recorder.history()), {}, false);
    EXPECT_EQ(workspace.task, Json::array());
    EXPECT_EQ(recorder.history().redoEntries().size(), 1);

    workspace.pdfs.push_back("/b.pdf");
    recorder.recordHistorySnapshot();
    EXPECT_TRUE(recorder.history().redoEntries().isEmpty());
    // Still one, but a different entry: the task change went to redo and was dropped there, and
    // the PDF change took its place.
    EXPECT_EQ(recorder.history().undoEntries().size(), 1);
}

// Undo then redo brings back the passwords that were current before the undo, also when they were typed
// after the change was recorded.
TEST(WorkspaceHistoryRecorder, PasswordsTypedAfterAChangeSurviveUndoThenRedo)
{
    FakeWorkspace workspace;
    WorkspaceHistoryRecorder recorder(workspace);
    workspace.openPassword = QStringLiteral("first");
    recorder.resetHistoryBaseline();

    workspace.pdfs.push_back("/a.pdf");
    recorder.recordHistorySnapshot();
    workspace.openPassword = QStringLiteral("second");
    recorder.onOpenPasswordChanged();
    workspace.pdfPasswords.insert(QStringLiteral("/a.pdf"), QStringLiteral("pdf secret"));
    recorder.recordHistorySnapshot(); // same JSON: the baseline takes the password, no entry
    ASSERT_EQ(recorder.history().undoEntries().size(), 1);
    const WorkspaceSnapshot beforeUndo = workspace.captureWorkspaceSnapshot();

    const WorkspaceSnapshot undone = *peekUndoSnapshot(recorder.history());
    // Typing "second" refreshed the state the workspace was in, which is the after side of the
    // entry. The before side keeps the password that was current at the baseline.
    EXPECT_EQ(undone.openPasswordText, QStringLiteral("first"));
    recorder.applyHistorySnapshot(undone, {}, false);
    // Typing at the undone state refreshes that state's snapshot on the redo side too.
    workspace.openPassword = QStringLiteral("typed while undone");
    recorder.onOpenPasswordChanged();

    const WorkspaceSnapshot redone = *peekRedoSnapshot(recorder.history());
    // What was typed while undone must not leak into the redo target, which still holds "second"
    // and the PDF password.
    EXPECT_EQ(redone, beforeUndo);
    recorder.applyHistorySnapshot(redone, {}, true);
    EXPECT_EQ(workspace.captureWorkspaceSnapshot(), beforeUndo);
    // After the redo the entry is back on the undo side, and its before snapshot carries the
    // password typed at that state.
    EXPECT_EQ(peekUndoSnapshot(recorder.history())->openPasswordText, QStringLiteral("typed while undone"));
}

TEST(WorkspaceHistoryRecorder, PasswordChangeAloneMakesNoEntryAndIsIgnoredDuringUndo)
{
    FakeWorkspace workspace;
    WorkspaceHistoryRecorder recorder(workspace);
    recorder.resetHistoryBaseline();
    workspace.openPassword = QStringLiteral("p");
    recorder.onOpenPasswordChanged();
    recorder.recordHistorySnapshot();
    EXPECT_TRUE(recorder.history().undoEntries().isEmpty());
    EXPECT_EQ(recorder.baseline()->openPasswordText, QStringLiteral("p"));

    // While the host reports a running undo, a password change leaves the baseline alone, so it
    // stays at "p".
    workspace.applyingUndoRedo = true;
    workspace.openPassword = QStringLiteral("q");
    recorder.onOpenPasswordChanged();
    EXPECT_EQ(recorder.baseline()->openPasswordText, QStringLiteral("p"));
}

TEST(HistoryButtonTooltip, VerbLabelAndShortcutPerLanguage)
{
    WorkspaceHistory history;
    EXPECT_EQ(historyButtonTooltip(history, false, QStringLiteral("en")), QStringLiteral("Undo · Ctrl+Z"));
    EXPECT_EQ(historyButtonTooltip(history, true, QStringLiteral("ja")), QStringLiteral("やり直す · Ctrl+Shift+Z"));

    // An entry stores a single label text, and the tooltip looks up its wording for the language
    // asked for. Without an entry on the side in question, the tooltip is just the verb and the
    // shortcut.
    pushHistoryEntry(history, {}, {}, QString::fromUtf16(kLibraryEditLabel), 0);
    EXPECT_EQ(historyButtonTooltip(history, false, QStringLiteral("ko")),
              QStringLiteral("되돌리기: 라이브러리 편집 · Ctrl+Z"));
    EXPECT_EQ(historyButtonTooltip(history, false, QStringLiteral("zh-Hant")),
              QStringLiteral("復原: 浮水印資料庫編輯 · Ctrl+Z"));
    // A tag without a known script reads as Korean.
    EXPECT_EQ(historyButtonTooltip(history, false, QStringLiteral("zh")),
              QStringLiteral("되돌리기: 라이브러리 편집 · Ctrl+Z"));

    moveUndoToRedo(history);
    EXPECT_EQ(historyButtonTooltip(history, true, QStringLiteral("zh-Hans")),
              QStringLiteral("重做: 水印库编辑 · Ctrl+Shift+Z"));
    EXPECT_EQ(historyButtonTooltip(history, false, QStringLiteral("zh-Hans")), QStringLiteral("撤销 · Ctrl+Z"));
}

} // namespace
} // namespace dorvalink::data

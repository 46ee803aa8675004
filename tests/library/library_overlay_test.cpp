// The library overlay's controller over a small library: the gear's gate, which mounted panel is current,
// the flush that runs before undo, redo and export, and library changes reaching the mounted panel; and the
// overlay's body making and dropping the panel's widgets as the controller says.
#include "library_panel_fixture.h"

#include "workspace/control/library_overlay_controller.h"
#include "workspace/library/library_overlay_body.h"
#include "workspace/library/watermark_library_panel.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::workspace;
using dorvalink::workspace::test::libraryEntry;

namespace {

// The overlay is declared last, so it is built after the members its callbacks read and destroyed
// before them. The callbacks capture this, so a harness has to stay where it was made.
struct OverlayHarness {
    data::ContactLibrary library = test::panelLibrary();
    bool restored = true;
    QStringList updatedTexts;
    // Both inputs are callbacks, so a test can change restored after construction and the overlay
    // sees the new value when it next asks.
    LibraryOverlayController overlay{LibraryOverlayInputs{[this] { return restored; }, [this] { return panelInputs(); }}};

    WatermarkLibraryPanelInputs panelInputs()
    {
        WatermarkLibraryPanelInputs inputs;
        inputs.library = &library;
        // Edits are applied to the harness library at once, with no history behind them.
        inputs.editLibrary = [this](const LibraryEdit& edit) { edit(library); };
        inputs.onLibraryChanged = [] {};
        inputs.onShowContact = [](const data::WatermarkContact&, bool) {};
        // A committed text is only recorded here and the library stays as it was; returning true
        // reports the update as accepted.
        inputs.onUpdateText = [this](const data::WatermarkContact&, const QString& text) {
            updatedTexts << text;
            return true;
        };
        inputs.onTargetGroupChanged = [](const std::optional<QString>&) {};
        return inputs;
    }

    // The overlay owns the panel state, so the reference is good only until the panel is replaced,
    // unmounted or destroyed with the overlay.
    WatermarkLibraryPanelState& mount()
    {
        WatermarkLibraryPanelServices services;
        // A fixed 7.0 per UTF-16 unit keeps line widths independent of installed fonts: "Alpha"
        // measures 35.0.
        services.measureLine = [](const QString& line) { return 7.0 * double(line.size()); };
        return overlay.mountPanel(std::move(services));
    }

    // A panel mounted with the first entry's text editor open on `text`.
    WatermarkLibraryPanelState& mountWithOpenEdit(const QString& text)
    {
        WatermarkLibraryPanelState& panel = mount();
        panel.startContactTextEdit(library.contacts.first(), QString(data::kAllContactsColumn));
        panel.textEditController.setText(text);
        return panel;
    }
};

} // namespace

TEST(LibraryOverlayController, TheGearActsOnlyOnceTheLibraryIsRestored)
{
    struct Case {
        const char* name;
        bool restored;
        QList<bool> openings;
    };
    const Case cases[] = {
        {"restored: opens, then closes", true, {true, false}},
        {"not restored yet: stays closed", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayHarness h;
        h.restored = c.restored;
        QSignalSpy changes(&h.overlay, &LibraryOverlayController::openChanged);
        // Two toggles end closed in both cases, so the final state alone proves nothing; the
        // recorded signals tell an opening and a closing from two ignored clicks.
        h.overlay.toggle();
        h.overlay.toggle();
        QList<bool> openings;
        for (const QList<QVariant>& change : changes)
            openings << change.first().toBool();
        EXPECT_EQ(openings, c.openings);
        EXPECT_FALSE(h.overlay.isOpen());
    }
}

TEST(LibraryOverlayController, SettingTheSameStateSaysNothing)
{
    OverlayHarness h;
    QSignalSpy changes(&h.overlay, &LibraryOverlayController::openChanged);
    // Only the middle call changes anything: the overlay starts closed, and the last call finds it
    // open already. That leaves one signal for three calls.
    h.overlay.setOpen(false);
    h.overlay.setOpen(true);
    h.overlay.setOpen(true);
    EXPECT_EQ(changes.size(), 1);
}

TEST(LibraryOverlayController, OnlyThePanelMountedUnderTheCurrentKeyWhileOpenIsCurrent)
{
    OverlayHarness h;
    // A panel may be mounted while the overlay is closed; it becomes current once the overlay
    // opens, without a second mount.
    WatermarkLibraryPanelState* first = &h.mount();
    EXPECT_EQ(h.overlay.currentPanel(), nullptr) << "the overlay is closed";
    h.overlay.setOpen(true);
    EXPECT_EQ(h.overlay.currentPanel(), first);

    QSignalSpy renewals(&h.overlay, &LibraryOverlayController::panelKeyChanged);
    // The first panel is not unmounted here. It stops being current because it was mounted under
    // the key that has just been replaced.
    h.overlay.renewPanelKey();
    EXPECT_EQ(renewals.size(), 1);
    EXPECT_EQ(h.overlay.currentPanel(), nullptr) << "a history step replaced the workspace";

    WatermarkLibraryPanelState* second = &h.mount();
    EXPECT_EQ(h.overlay.currentPanel(), second);
    // Ownership passes to the caller. The state must come without a QObject parent, or both the
    // parent and the unique_ptr would delete it.
    const std::unique_ptr<WatermarkLibraryPanelState> handedOver = h.overlay.unmountPanel();
    EXPECT_EQ(handedOver.get(), second);
    EXPECT_EQ(handedOver->parent(), nullptr);
    EXPECT_EQ(h.overlay.currentPanel(), nullptr);
    EXPECT_EQ(h.overlay.unmountPanel(), nullptr);
}

TEST(LibraryOverlayController, FlushCommitsTheCurrentPanelsOpenEditOnly)
{
    struct Case {
        const char* name;
        QString typed;
        // Runs between typing and the flush, to make the open panel one that the flush should pass
        // over; empty when the panel stays current.
        std::function<void(OverlayHarness&)> after;
        bool flushed;
        bool editStaysOpen;
    };
    // The last two cases reuse the blank text that blocks the second one, so a flush that succeeds
    // there shows the panel was not asked at all.
    const Case cases[] = {
        {"a valid text is committed", QStringLiteral("Alpha 2"), {}, true, false},
        {"a blank text holds the flush back", QStringLiteral(" \n "), {}, false, true},
        {"a panel of a replaced workspace is not asked", QStringLiteral(" \n "),
         [](OverlayHarness& h) { h.overlay.renewPanelKey(); }, true, true},
        {"a closed overlay's panel is not asked", QStringLiteral(" \n "),
         [](OverlayHarness& h) { h.overlay.setOpen(false); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayHarness h;
        h.overlay.setOpen(true);
        WatermarkLibraryPanelState& panel = h.mountWithOpenEdit(c.typed);
        if (c.after)
            c.after(h);
        EXPECT_EQ(h.overlay.flushPanelEdits(), c.flushed);
        EXPECT_EQ(panel.isTextEditOpen(), c.editStaysOpen);
        // A text reaches onUpdateText exactly when its editor closes; a blank or skipped edit
        // records nothing.
        EXPECT_EQ(h.updatedTexts, c.editStaysOpen ? QStringList() : QStringList{c.typed});
    }
    OverlayHarness empty;
    EXPECT_TRUE(empty.overlay.flushPanelEdits()) << "no panel, nothing held back";
}

TEST(LibraryOverlayController, TheCurrentPanelFollowsTheLibrary)
{
    OverlayHarness h;
    h.overlay.setOpen(true);
    WatermarkLibraryPanelState& panel = h.mount();
    const LibraryColumn all = QString(data::kAllContactsColumn);
    ASSERT_EQ(panel.columnItems(all).size(), 4);

    // The entry goes straight into the library, past the panel's own edit path, so followLibrary
    // has to bring it over: four rows become five, with the new one last.
    h.library.contacts.append(libraryEntry("e", "Echo"));
    h.overlay.followLibrary();
    EXPECT_EQ(panel.columnItems(all).size(), 5);
    EXPECT_EQ(panel.columnItems(all).last(), data::LibraryItemRef::contact("e"));
}

TEST(LibraryOverlayBody, MakesThePanelOnOpeningAfreshUnderANewKeyAndDropsItOnClosing)
{
    OverlayHarness h;
    LibraryOverlayBody body(h.overlay);
    EXPECT_EQ(body.panel(), nullptr);

    h.overlay.setOpen(true);
    // A QPointer turns null when its widget is destroyed, which lets the test follow the widget's
    // life without owning it.
    const QPointer<WatermarkLibraryPanel> first = body.panel();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(&first->state(), h.overlay.currentPanel());

    h.overlay.renewPanelKey();
    const QPointer<WatermarkLibraryPanel> second = body.panel();
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.data(), first.data());
    EXPECT_EQ(&second->state(), h.overlay.currentPanel());

    h.overlay.setOpen(false);
    EXPECT_EQ(body.panel(), nullptr);
    // Deletions asked for through deleteLater wait for an event loop, and none runs here, so they
    // are delivered by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST(LibraryOverlayBody, LetsGoOfThePanelWhenTheOverlayGoesFirst)
{
    // The harness is on the heap so that it can be destroyed while the body is still alive, the
    // reverse of the order scope would give.
    auto h = std::make_unique<OverlayHarness>();
    LibraryOverlayBody body(h->overlay);
    h->overlay.setOpen(true);
    const QPointer<WatermarkLibraryPanel> panel = body.panel();
    ASSERT_FALSE(panel.isNull());
    h.reset();
    // No deferred deletions are delivered in this test, so the panel has to be gone by the time
    // reset returns, and the body must not keep a dangling pointer to it.
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(body.panel(), nullptr);
}

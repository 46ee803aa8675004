// A setting slider row on its own: typed values, the field's filter, syncing without echo, and drags that
// always end once.
#include "support/widget_helpers.h"
#include "workspace/recipes/setting_slider_row.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

using namespace dorvalink;
using namespace dorvalink::workspace;

namespace {

// A row in a window, with its reports counted.
struct RowHarness {
    // The window is shown and active before a test starts, because the focus changes that commit a
    // typed value need an active window.
    explicit RowHarness(SettingSliderRowSpec spec, double value)
    {
        window = std::make_unique<QWidget>();
        window->resize(300, 80);
        auto* layout = new QVBoxLayout(window.get());
        // A second field that can take the focus away from the row.
        other = new QLineEdit(window.get());
        SettingSliderRowHooks hooks;
        // Feeds each report back as the panel would. setValue must therefore stay silent, or this
        // would call itself without end. `row` is still null while the constructor below runs, so
        // building a row must not report either.
        hooks.onChanged = [this](double v) {
            changes << v;
            // The state takes the value and the panel shows it again.
            row->setValue(v);
        };
        hooks.onDragStart = [this] { ++dragStarts; };
        hooks.onDragEnd = [this] { ++dragEnds; };
        row = new SettingSliderRow(std::move(spec), std::move(hooks), value, window.get());
        layout->addWidget(row);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Replaces the field's whole text, then commits it by Enter or by moving the focus to the
    // other field. An empty text is typed as a Backspace over the selection.
    void type(const QString& text, bool byEnter)
    {
        row->field()->setFocus();
        row->field()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(row->field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(row->field(), text);
        if (byEnter)
            QTest::keyClick(row->field(), Qt::Key_Return);
        else
            other->setFocus();
    }

    // In the slider's own coordinates. The handle moves with the value, so the point is worked out
    // anew on each call.
    QPoint handleCentre() const { return test::sliderHandleCentre(row->slider()); }

    void pressHandle() { test::pressSliderHandle(row->slider()); }

    void dragBy(int dx) { test::dragSliderHandleBy(row->slider(), dx); }

    // Every reported value in order, in stored units rather than shown ones.
    QList<double> changes;
    int dragStarts = 0;
    int dragEnds = 0;
    // Last, so it goes first: its field may still report while the window closes.
    std::unique_ptr<QWidget> window;
    // Owned by the window. A test that deletes the row must not use this pointer afterwards.
    SettingSliderRow* row = nullptr;
    QLineEdit* other = nullptr;
};

// The braces hold the smallest and largest stored value, then the factor from stored to shown
// units.
const SettingSliderRowSpec kSize{QStringLiteral("크기"), {10, 100, 1}, QStringLiteral("pt"), QStringLiteral("size")};
// The one row here whose two units differ: 0.05 to 0.9 is stored, 5 to 90 is shown.
const SettingSliderRowSpec kOpacity{QStringLiteral("투명도"), {0.05, 0.9, 100}, QStringLiteral("%"), QStringLiteral("opacity")};
const SettingSliderRowSpec kAngle{QStringLiteral("각도"), {-180, 180, 1}, QStringLiteral("°"), QStringLiteral("angle")};
const SettingSliderRowSpec kOffsetX{QStringLiteral("X"), {-200, 200, 1}, QStringLiteral("pt"), QStringLiteral("recipe-offset-x")};

} // namespace

TEST(SettingSliderRow, TypedValuesAreStoredScaledAndClampedAndShownWhole)
{
    const struct {
        SettingSliderRowSpec spec;
        double start;
        const char* typed;
        bool byEnter;
        // Text that is no number reports nothing, and the field goes back to the value it had
        // before.
        std::optional<double> stored; // none: nothing reported
        const char* shown;
    } cases[] = {
        {kOpacity, 0.3, "45", true, 0.45, "45"},   {kOpacity, 0.3, "1", true, 0.05, "5"},
        {kOpacity, 0.3, "95", false, 0.9, "90"},   {kSize, 40, "12,5", true, 12.5, "13"},
        {kSize, 40, "150", true, 100, "100"},      {kAngle, -45, "-200", true, -180, "-180"},
        {kOffsetX, 7, "-", true, std::nullopt, "7"}, {kOffsetX, 7, "", false, std::nullopt, "7"},
        {kOffsetX, 7, "1.2.3", true, std::nullopt, "7"}, {kOffsetX, 7, "a-b", true, std::nullopt, "7"},
    };
    for (const auto& c : cases) {
        RowHarness harness(c.spec, c.start);
        harness.type(QString::fromLatin1(c.typed), c.byEnter);
        const QString name = c.spec.label + QStringLiteral(" ← ") + QString::fromLatin1(c.typed);
        if (c.stored) {
            // Exactly one report, although the harness sets the value on the row again in answer
            // to it.
            ASSERT_EQ(harness.changes.size(), 1) << name.toStdString();
            EXPECT_DOUBLE_EQ(harness.changes.first(), *c.stored) << name.toStdString();
        } else {
            EXPECT_TRUE(harness.changes.isEmpty()) << name.toStdString();
        }
        EXPECT_EQ(harness.row->field()->text(), QString::fromLatin1(c.shown)) << name.toStdString();
        // Typing is not a drag, so it must not open one.
        EXPECT_EQ(harness.dragStarts, 0);
    }
}

// Three ways in are covered: key presses, the clipboard and an input method's commit.
TEST(SettingSliderRow, TheFieldKeepsOnlyNumberCharactersFromEveryInput)
{
    RowHarness harness(kAngle, 0);
    QLineEdit* field = harness.row->field();
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("1x2 "));
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("각도 -3,5°"));
    field->paste();
    // The paste lands behind the "12" and only its "-3,5" survives. The filter looks at single
    // characters, so a text that is no number can stand in the field until it is committed.
    EXPECT_EQ(field->text(), QStringLiteral("12-3,5"));
    field->clear();
    test::commitText(field, QStringLiteral("사십5"));
    EXPECT_EQ(field->text(), QStringLiteral("5"));
}

TEST(SettingSliderRow, ShowingTheStateEmitsNothingAndSparesAFocusedField)
{
    RowHarness harness(kSize, 40);
    harness.row->setValue(37.6);
    EXPECT_EQ(harness.row->field()->text(), QStringLiteral("38"));
    // The row keeps the exact value; only the field rounds it to 38.
    EXPECT_EQ(harness.row->value(), 37.6);
    EXPECT_TRUE(harness.changes.isEmpty());

    harness.row->field()->setFocus();
    harness.row->field()->selectAll();
    QTest::keyClicks(harness.row->field(), QStringLiteral("5"));
    harness.row->setValue(60); // an undo, say, while the user types
    // The typed text is neither committed nor overwritten: a new state must not wipe out what the
    // user is in the middle of entering.
    EXPECT_EQ(harness.row->field()->text(), QStringLiteral("5"));
    EXPECT_TRUE(harness.changes.isEmpty());
}

TEST(SettingSliderRow, TheWheelScrollsOnAndKeysStepOneShownUnit)
{
    RowHarness harness(kOpacity, 0.3);
    // One wheel notch, as an angle delta of 120. The row must leave its value alone so that the
    // wheel can scroll what surrounds it.
    QWheelEvent wheel(QPointF(10, 5), harness.row->slider()->mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(harness.row->slider(), &wheel);
    EXPECT_TRUE(harness.changes.isEmpty());

    // One shown unit is 1%, so a key moves the stored value by 0.01: Right gives 0.31, the first
    // Down 0.30, the second 0.29.
    harness.row->slider()->setFocus();
    QTest::keyClick(harness.row->slider(), Qt::Key_Right);
    QTest::keyClick(harness.row->slider(), Qt::Key_Down);
    QTest::keyClick(harness.row->slider(), Qt::Key_Down);
    ASSERT_EQ(harness.changes.size(), 3);
    // Steps of 0.01 have no exact binary form, hence the tolerance.
    EXPECT_NEAR(harness.changes[0], 0.31, 1e-12);
    EXPECT_NEAR(harness.changes[2], 0.29, 1e-12);
    EXPECT_EQ(harness.row->field()->text(), QStringLiteral("29"));
}

// Each case starts a real drag and interrupts it in another way. A missing end would leave the
// drag open for the listener; a second one would close it twice.
TEST(SettingSliderRow, EveryDragEndsExactlyOnce)
{
    // Outlives the harnesses of the loop and is shown only by the case that activates another
    // window.
    QWidget elsewhere;
    const struct {
        const char* name;
        std::function<void(RowHarness&)> interrupt;
    } cases[] = {
        {"release", [](RowHarness& h) { QTest::mouseRelease(h.row->slider(), Qt::LeftButton, {}, h.handleCentre()); }},
        {"row hidden", [](RowHarness& h) { h.row->hide(); }},
        {"row destroyed", [](RowHarness& h) { delete h.row; }},
        {"a popup takes the focus", [](RowHarness& h) {
             // Sent directly to the slider, so the case needs no real popup.
             QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
             QApplication::sendEvent(h.row->slider(), &out);
         }},
        {"another window activated", [&elsewhere](RowHarness&) {
             elsewhere.show();
             elsewhere.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
         }},
    };
    for (const auto& c : cases) {
        RowHarness harness(kSize, 40);
        harness.pressHandle();
        harness.dragBy(20);
        harness.dragBy(40);
        EXPECT_EQ(harness.dragStarts, 1) << c.name;
        // Moving the handle reports values but must not end the drag while the button is down.
        EXPECT_EQ(harness.dragEnds, 0) << c.name;
        // A lower bound only, since the number of reports per movement does not matter here.
        EXPECT_GE(harness.changes.size(), 2) << c.name;
        EXPECT_GT(harness.changes.last(), 40) << c.name;
        c.interrupt(harness);
        EXPECT_EQ(harness.dragEnds, 1) << c.name;
        // In that case the row is gone and its pointer dangles, so nothing more may be sent to it.
        if (std::string(c.name) != "row destroyed") {
            // A late release changes nothing more.
            QTest::mouseRelease(harness.row->slider(), Qt::LeftButton, {}, harness.handleCentre());
            EXPECT_EQ(harness.dragEnds, 1) << c.name;
            harness.row->show();
        }
    }
}

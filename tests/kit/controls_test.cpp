// The shared controls, offscreen: what they enable, report and do with keys, not how they look.
#include "shell/kit/app_checkbox.h"
#include "shell/kit/app_palette.h"
#include "shell/kit/app_tooltip.h"
#include "shell/kit/checklist.h"
#include "shell/kit/info_chip.h"
#include "shell/kit/removable_chip.h"
#include "shell/kit/section_panel.h"
#include "shell/kit/segmented_button_row.h"
#include "shell/kit/small_icons.h"
#include "shell/kit/watermark_text_box.h"
#include "localization/settings_scopes.h"
#include "localization/tooltip_settings.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvalink::shell;

namespace {

// Shows the window and waits until Qt reports it as the active one. Tests that move keyboard focus
// need this first, because QApplication::focusWidget() follows the active window. A timeout
// returns false, so callers wrap the call in ASSERT_TRUE and stop there.
bool waitUntilActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Hands one key press straight to the target, with no release after it and without going through
// the focus widget. Return carries "\r" as its text, as a keyboard press would, and autoRepeat
// stands in for a key that is held down.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QString(),
                    autoRepeat);
    QApplication::sendEvent(target, &press);
}

// Commits the whole text in one input method event, so Korean text needs no key codes. No preedit
// comes before it, so the commit ends no composition and an Enter sent afterwards acts at once.
void typeText(QWidget* target, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

bool showsTooltipOnHover(QWidget* widget)
{
    // Qt may take a tooltip down with a short delay. Without the wait, one left over from an
    // earlier call would still be visible and count as the answer for this widget.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    // The help event is what Qt sends once the pointer has rested on a widget. Sending it directly
    // avoids the hover delay and any dependence on the real pointer.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible();
}

} // namespace

TEST(AppTooltip, TheSwitchHidesTooltipsButKeepsTheTextForAssistiveTechnology)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    int presses = 0;
    QToolButton* button = appIconButton(QStringLiteral("add"), [&] { ++presses; },
                                        {QStringLiteral("추가"), QStringLiteral("task-add"), 20, 28}, &window);
    layout->addWidget(button);
    ASSERT_TRUE(waitUntilActive(&window));

    EXPECT_EQ(button->objectName(), QStringLiteral("task-add"));
    EXPECT_TRUE(showsTooltipOnHover(button)); // no settings in scope: tooltips show
    TooltipSettings settings;
    // The scope holds a pointer to the settings. They are declared first, so they are destroyed
    // last and outlive the scope.
    ScopedSettingsService<TooltipSettings> scope(&settings);
    settings.setEnabled(false);
    EXPECT_FALSE(showsTooltipOnHover(button));
    // Switching tooltips off must suppress the popup without clearing the text on the widget, as
    // the accessible description checked below still has to deliver it.
    EXPECT_EQ(button->toolTip(), QStringLiteral("추가"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("추가"));
    settings.setEnabled(true);
    EXPECT_TRUE(showsTooltipOnHover(button));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // Without a callback there is nothing to press, so the button comes out disabled.
    QToolButton* disabled = appIconButton(QStringLiteral("close"), {}, {}, &window);
    EXPECT_FALSE(disabled->isEnabled());

    // Plain Qt tooltips follow the setting too once the app-wide gate is in place.
    auto* plainTip = new QLabel(QStringLiteral("label"), &window);
    plainTip->setToolTip(QStringLiteral("plain"));
    plainTip->show();
    // The order matters here: with the setting off, the plain label still shows its tooltip, which
    // proves that the gate installed next is what holds it back.
    settings.setEnabled(false);
    EXPECT_TRUE(showsTooltipOnHover(plainTip));
    installAppWideTooltipGate();
    EXPECT_FALSE(showsTooltipOnHover(plainTip));
    settings.setEnabled(true);
    EXPECT_TRUE(showsTooltipOnHover(plainTip));

    // An empty message leaves the widget as it was.
    QLabel plain(QStringLiteral("x"));
    appTooltip(&plain, QString());
    EXPECT_TRUE(plain.toolTip().isEmpty());
    // Takes down the tooltip that the last hover left showing, so that it does not stay up after
    // the test.
    QToolTip::hideText();
}

TEST(SegmentedButtonRow, ReportsPressesAndRoundsOnlyTheOuterCorners)
{
    std::vector<int> pressed;
    SegmentedButtonStyle style;
    // The two radii differ so that a mix-up of the left and right side would show in the style
    // sheets.
    style.leftRadius = 6;
    style.rightRadius = 9;
    SegmentedButtonRow row({"150", "300", "600"}, {false, true, false}, [&](int i) { pressed.push_back(i); }, style);
    ASSERT_EQ(row.segmentCount(), 3);
    QTest::mouseClick(row.segment(2), Qt::LeftButton);
    EXPECT_EQ(pressed, std::vector<int>{2});
    EXPECT_FALSE(row.segment(2)->property("selected").toBool()); // the caller owns the flags
    EXPECT_TRUE(row.segment(1)->property("selected").toBool());
    EXPECT_TRUE(row.segmentStyleSheet(1).contains(amberAccent().name()));
    EXPECT_TRUE(row.segmentStyleSheet(0).contains("border-top-left-radius:6px"));
    // Segment 0 of three has a neighbour on its right, so that side stays square. The middle
    // segment has no rounding on its left, and segment 2 takes the 9 on its right.
    EXPECT_TRUE(row.segmentStyleSheet(0).contains("border-top-right-radius:0px"));
    EXPECT_TRUE(row.segmentStyleSheet(1).contains("border-top-left-radius:0px;border-bottom-left-radius:0px"));
    EXPECT_TRUE(row.segmentStyleSheet(2).contains("border-bottom-right-radius:9px"));

    // A lone segment is first and last at once, so it gets both radii: 6 on the left corners and 9
    // on the right ones.
    SegmentedButtonRow single({"only"}, {true}, {}, style);
    EXPECT_TRUE(single.segmentStyleSheet(0).contains("border-top-left-radius:6px;border-bottom-left-radius:6px"));
    EXPECT_TRUE(single.segmentStyleSheet(0).contains("border-top-right-radius:9px;border-bottom-right-radius:9px"));
}

// The box reports the value the user wants and leaves its own value alone until setValue is
// called. From false, a click reports true while value() stays false; after setValue(true) the
// next click reports false, which gives {true, false}.
TEST(AppCheckbox, ReportsTheOppositeValueAndIsDisabledWithoutACallback)
{
    std::vector<bool> wishes;
    AppCheckbox box(false, [&](bool value) { wishes.push_back(value); });
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(wishes, std::vector<bool>{true});
    EXPECT_FALSE(box.value()); // shows what it is given
    box.setValue(true);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(wishes, (std::vector<bool>{true, false}));
    EXPECT_EQ(box.markColor(), amberAccent());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_TRUE(accessible->state().checked);

    AppCheckbox readOnly(true, {});
    EXPECT_FALSE(readOnly.isEnabled());
    EXPECT_NE(readOnly.markColor(), amberAccent());
    QTest::mouseClick(&readOnly, Qt::LeftButton);
    EXPECT_TRUE(readOnly.value());
    // Written as a double negation: it passes when the disabled flag is set, so assistive
    // technology also learns that the box cannot be changed.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&readOnly)->state().disabled == false);
}

TEST(RemovableChip, TheRemoveButtonShowsOnHoverOrKeyboardFocusOnly)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    int removed = 0;
    auto* chip = new RemovableChip(new QLabel(QStringLiteral("대외비 — 홍길동")), [&] { ++removed; },
                                   QStringLiteral("제거"), &window);
    layout->addWidget(before);
    layout->addWidget(chip);
    ASSERT_TRUE(waitUntilActive(&window));

    QToolButton* remove = chip->removeButton();
    EXPECT_FALSE(chip->isRemoveButtonShown());
    // While the button is not shown, mouse events pass through it, so a click on that spot cannot
    // remove the entry by accident.
    EXPECT_TRUE(remove->testAttribute(Qt::WA_TransparentForMouseEvents));

    before->setFocus();
    // Tab has to reach the button even though it is not shown yet; otherwise a keyboard user could
    // never make it appear. Taking focus shows it and lets it accept the mouse again.
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), remove);
    EXPECT_TRUE(chip->isRemoveButtonShown());
    EXPECT_FALSE(remove->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::keyClick(remove, Qt::Key_Space);
    EXPECT_EQ(removed, 1);
    // Focus was the one reason for the button to show, so moving it away hides the button again
    // before the hover part begins.
    before->setFocus();
    EXPECT_FALSE(chip->isRemoveButtonShown());

    // Enter and leave are sent by hand, as no real pointer moves over the chip. The three points
    // are the local, window and global position.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), chip->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(chip, &enter);
    EXPECT_TRUE(chip->isRemoveButtonShown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chip, &leave);
    EXPECT_FALSE(chip->isRemoveButtonShown());
}

TEST(WatermarkTextBox, EnterSubmitsTheTrimmedTextAndShiftEnterBreaksTheLine)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QStringList submitted;
    // The callback returns this flag. True lets the box clear its field after a submit, false
    // makes it keep the text.
    bool accept = true;
    auto* box = new WatermarkTextBox(QStringLiteral("task-quick-input"), QStringLiteral("문구 입력"),
                                     [&](const QString& text) {
                                         submitted << text;
                                         return accept;
                                     },
                                     &window);
    layout->addWidget(box);
    ASSERT_TRUE(waitUntilActive(&window));
    QPlainTextEdit* field = box->field();
    EXPECT_EQ(field->objectName(), QStringLiteral("task-quick-input"));
    field->setFocus();

    typeText(field, QStringLiteral("  대외비  "));
    sendKey(field, Qt::Key_Return);
    // A held Enter repeats after the first press has submitted and cleared the field. The repeat
    // must neither submit again nor leave a line break behind, hence one entry and an empty field.
    sendKey(field, Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(submitted, QStringList{"대외비"});
    EXPECT_TRUE(field->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), field);

    typeText(field, QStringLiteral("   "));
    sendKey(field, Qt::Key_Return);
    // Three spaces trim to nothing, so the callback is not run and the count stays at 1. The field
    // is cleared next so that leftover blanks cannot mix with the new text.
    EXPECT_EQ(submitted.size(), 1);

    field->clear();
    typeText(field, QStringLiteral("ab"));
    // Puts the caret between "a" and "b". Shift+Enter then breaks the line there, and the caret
    // lands after the break: "a" and the break take up positions 0 and 1, so it stands at 2.
    field->moveCursor(QTextCursor::Left);
    sendKey(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(field->textCursor().position(), 2);

    accept = false;
    // Ctrl+Enter submits as plain Enter does, and the line break inside the text survives the
    // trimming.
    sendKey(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(submitted.last(), QStringLiteral("a\nb"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("a\nb")); // refused: the text stays
}

TEST(Checklist, RowsToggleKeysInTheCallersSetOrTheEmptyTextShows)
{
    // The set is shared with the list, which changes it in place. The test therefore reads the
    // result from its own pointer instead of asking the list.
    auto selected = std::make_shared<QSet<QString>>(QSet<QString>{"b"});
    int changes = 0;
    Checklist list({{"a", "Alpha\nsecond line"}, {"b", "Beta"}}, selected, [&] { ++changes; });
    list.resize(300, 200);
    list.show();
    QListView* view = list.view();
    ASSERT_NE(view, nullptr);
    const QModelIndex a = list.indexOf("a");
    const QModelIndex b = list.indexOf("b");
    EXPECT_EQ(b.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(a.data().toString(), QStringLiteral("Alpha second line")); // one line of plain text

    // A click anywhere on a row toggles it, once; Space toggles the current row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(a).topRight() + QPoint(-4, 4));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(b).center());
    // The set starts as {b}. The click on the first row makes it {a, b} and the click on the
    // second takes b out, leaving {a}. A row that toggled twice per click would end up unchanged.
    EXPECT_EQ(*selected, QSet<QString>{"a"});
    // Space acts on the current row, so the row is set explicitly. It adds b back, the third
    // change after the two clicks.
    view->setCurrentIndex(b);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(*selected, (QSet<QString>{"a", "b"}));
    EXPECT_EQ(changes, 3);

    // With no entries the list builds no view, so view() is null and callers must check it before
    // use. The label with the empty text takes its place.
    Checklist empty({}, std::make_shared<QSet<QString>>(), {});
    EXPECT_EQ(empty.view(), nullptr);
    auto* text = empty.findChild<QLabel*>(QStringLiteral("checklist-empty"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("선택할 항목이 없습니다."));
}

TEST(AppPalette, HoldsBothSetsAndInterpolates)
{
    const AppPalette dark = appPaletteForBrightness(Brightness::dark);
    const AppPalette light = appPaletteForBrightness(Brightness::light);
    // QColor built from a plain number ignores the alpha bits, so these six-digit values are
    // opaque colours.
    EXPECT_EQ(dark.mutedText, QColor(0xC3C3C3));
    EXPECT_EQ(dark.panelBackground, QColor(0x303030));
    EXPECT_EQ(light.caution, QColor(0x8A5A16));
    EXPECT_EQ(light.ink, dark.ink);
    // With no other palette to mix in, lerp returns the palette it was called on. A factor of 1.0
    // gives exactly the other one, and 0.5 a blend of the two.
    EXPECT_EQ(light.lerp(nullptr, 0.5), light);
    EXPECT_EQ(light.lerp(&dark, 1.0), dark);
    EXPECT_EQ(light.lerp(&dark, 0.5).highlightFill, QColor(0x8F, 0x92, 0xA0));
}

TEST(AppPalette, TheDarkThemeUsesTheWhiteBrandImagesAndTheyAreBundled)
{
    QWidget darkWidget;
    // palette() gives a copy, so a changed colour takes effect on the widget once setPalette is
    // called. The same copy is reused below for the white background.
    QPalette palette = darkWidget.palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    darkWidget.setPalette(palette);
    EXPECT_TRUE(isDarkTheme(&darkWidget));
    EXPECT_EQ(wordmarkAssetFor(&darkWidget), QStringLiteral(":/assets/branding/dorvalink-wordmark-white.png"));
    EXPECT_EQ(brandWordmarkAsset(&darkWidget), QStringLiteral(":/assets/branding/dorvalink-plane-wordmark-white.png"));
    palette.setColor(QPalette::Window, Qt::white);
    darkWidget.setPalette(palette);
    EXPECT_EQ(wordmarkAssetFor(&darkWidget), QStringLiteral(":/assets/branding/dorvalink-wordmark-black.png"));
    // The widget is light by now, so the first two paths are the images for a light theme and the
    // white ones are named directly. QImage is null when a path cannot be loaded, which exposes an
    // image absent from the resources.
    for (const QString& path : {wordmarkAssetFor(&darkWidget), brandWordmarkAsset(&darkWidget),
                                QStringLiteral(":/assets/branding/dorvalink-wordmark-white.png"),
                                QStringLiteral(":/assets/branding/dorvalink-plane-wordmark-white.png")})
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
}

TEST(SimpleControls, PanelsChipsAndMarksAreBuiltFromTheirParts)
{
    auto* trailing = new QToolButton;
    SectionPanel panel({QStringLiteral("작업 문구"), new QLabel(QStringLiteral("body")), trailing, nullptr,
                        QStringLiteral("playlist_add"), std::nullopt});
    EXPECT_EQ(panel.header()->height(), 38);
    EXPECT_TRUE(panel.titleLabel()->font().bold());
    EXPECT_TRUE(panel.titleLabel()->wordWrap());
    EXPECT_GE(trailing->minimumSize().width(), 28);
    // The right margin depends on what the header holds: 12 in this panel, which has a trailing
    // button and no middle widget, and 3 in the next one, where it is the other way round. Title
    // wrapping differs between them in the same way.
    EXPECT_EQ(panel.header()->layout()->contentsMargins(), QMargins(12, 0, 12, 0));
    SectionPanel withMiddle({QStringLiteral("Recipes"), nullptr, nullptr, new QLabel, QString(), std::nullopt});
    EXPECT_EQ(withMiddle.header()->layout()->contentsMargins(), QMargins(12, 0, 3, 0));
    EXPECT_FALSE(withMiddle.titleLabel()->wordWrap());

    InfoChip chip(QStringLiteral("info_outline"), QColor(0x74D6A0), QStringLiteral("Saved"));
    EXPECT_EQ(chip.textLabel()->text(), QStringLiteral("Saved"));
    EXPECT_NE(chip.findChild<AppIcon*>(), nullptr);

    MarkedIcon marked(QStringLiteral("print_outlined"), true);
    MarkedIcon unmarked(QStringLiteral("print_outlined"), false);
    // Counts strongly red pixels with little blue in a rendering of the widget, which picks out
    // the amber mark. The check asks for more than 10 and not an exact number, since smoothed
    // edges vary with the platform.
    const auto amberPixels = [](QWidget& widget) {
        const QImage image = widget.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)).red() > 200 && QColor(image.pixel(x, y)).blue() < 80;
        return count;
    };
    EXPECT_GT(amberPixels(marked), 10);
    EXPECT_EQ(amberPixels(unmarked), 0);
    // The icon is created without a parent widget here, so the unique_ptr has to delete it.
    const std::unique_ptr<AppIcon> folderTool(makeFolderToolIcon(true));
    // Comparing rgb() looks at the 8-bit channels and leaves out alpha and the way QColor stores
    // the colour.
    EXPECT_EQ(folderTool->paintColor().rgb(), amberAccent().rgb());
}

TEST(GrowingTextEdit, GrowsWithLineBreaksAndWrappedLines)
{
    GrowingTextEdit edit;
    // The width is fixed before any text is set, because the number of wrapped lines, and with it
    // the height, depends on it.
    edit.resize(160, edit.height());
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    const int line = edit.fontMetrics().lineSpacing();
    // The height is the shown lines times the line spacing plus a constant 6 pixels. With a
    // spacing of 16, one line gives 22 and three lines give 54.
    EXPECT_EQ(edit.height(), line + 6);

    edit.setPlainText(QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(edit.height(), 3 * line + 6);

    // One paragraph that wraps: the field grows with its lines as shown, and shrinks back when widened.
    edit.setPlainText(QStringLiteral("a watermark text long enough to wrap over several lines of this field"));
    EXPECT_GT(edit.height(), 2 * line + 6);
    edit.resize(2000, edit.height());
    // At 2000 pixels the paragraph fits on one line again. The height may follow the resize a
    // little later, so the test waits for it instead of reading it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.height() == line + 6; }));
}

// The form controls: the masked password field, the switch row and the progress ring.
#include "shell/kit/masked_password_field.h"
#include "shell/kit/progress_ring.h"
#include "shell/kit/switch_row.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

using namespace dorvalink::shell;

// Typed text is kept as it is while the display is masked, so the two are read through separate
// calls. The rest of the test tries the usual ways text leaves a line edit.
TEST(MaskedPasswordField, ShowsBulletsAndNeverCopiesItsText)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new MaskedPasswordField(QStringLiteral("login-password"), &window);
    layout->addWidget(field);
    window.show();
    field->setFocus();

    QTest::keyClicks(field, QStringLiteral("secret 1"));
    EXPECT_EQ(field->text(), QStringLiteral("secret 1"));
    // "secret 1" is eight characters with the space, so eight mask characters are expected; the
    // space is masked too.
    EXPECT_EQ(field->displayText(), QString(8, QChar(MaskedPasswordField::kMaskCharacter)));
    EXPECT_EQ(field->objectName(), QStringLiteral("login-password"));

    // The clipboard is seeded first, so a copy or cut that got through would show as a changed
    // value.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(field->inputMethodHints().testFlag(Qt::ImhSensitiveData));
}

TEST(SwitchRow, ReportsTheWishAndShowsOnlyWhatTheCallerSets)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::vector<bool> wishes;
    // The callback records the wish and does not call setValue, which is why the row still reads
    // false after the first click.
    auto* row = new SwitchRow(QStringLiteral("자동 채움"), QStringLiteral("설명"), false,
                              [&](bool value) { wishes.push_back(value); }, QStringLiteral("remember-login"),
                              &window);
    layout->addWidget(row);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.findChild<AppSwitch*>(QStringLiteral("remember-login")), row->control());
    QTest::mouseClick(row->control(), Qt::LeftButton);
    EXPECT_EQ(wishes, std::vector<bool>{true});
    EXPECT_FALSE(row->value()); // the caller has not switched it on

    row->setValue(true);
    // A click on the title presses the switch as well.
    auto* title = row->findChildren<QLabel*>().first();
    // The wish is the opposite of the value shown: the row was set to true, so this click reports
    // false, and the row stays true.
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(wishes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(row->value());

    row->setEnabled(false);
    QTest::mouseClick(row->control(), Qt::LeftButton);
    // The title is a second way to press the switch, so a disabled row has to ignore it as well.
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(wishes.size(), 2u);
}

TEST(ProgressRing, SpinsOnlyWhileShownAndTheAmountIsUnknown)
{
    QWidget window;
    auto* ring = new ProgressRing(26, &window);
    EXPECT_FALSE(ring->isSpinning());
    window.show();
    EXPECT_TRUE(ring->isSpinning());
    // An amount above 1 is clamped, so 1.7 reads back as 1.0. Having any amount stops the spinning
    // although the ring is still visible.
    ring->setValue(1.7);
    EXPECT_FALSE(ring->isSpinning());
    EXPECT_EQ(ring->value(), 1.0);
    ring->setValue(std::nullopt);
    EXPECT_TRUE(ring->isSpinning());
    window.hide();
    EXPECT_FALSE(ring->isSpinning());
}

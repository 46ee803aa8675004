// The app theme: text sizes that follow the UI language, and the kit drawn in the theme's colours.
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "shell/kit/app_button.h"
#include "shell/kit/app_checkbox.h"
#include "shell/kit/app_dialog.h"
#include "shell/kit/app_theme.h"
#include "shell/kit/section_panel.h"
#include "shell/kit/segmented_button_row.h"
#include "shell/kit/switch_row.h"
#include "shell/kit/text_size.h"
#include "shell/kit/watermark_text_box.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

using namespace dorvalink::shell;

namespace {

// Puts the application's look back as it was, so that other tests of the program are not affected.
class AppLookGuard {
public:
    // The style is remembered by name and not by pointer, because QApplication owns the style it
    // is given and deletes it when another replaces it.
    AppLookGuard()
        : m_style(QApplication::style()->name()), m_palette(QApplication::palette()), m_sheet(qApp->styleSheet()),
          m_font(QApplication::font())
    {
    }
    ~AppLookGuard()
    {
        // A fresh style is created from the name, and QApplication takes ownership of it. The
        // palette and font are put back after the style and the sheet.
        QApplication::setStyle(QStyleFactory::create(m_style));
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }

private:
    QString m_style;
    QPalette m_palette;
    QString m_sheet;
    QFont m_font;
};

// Grabbing renders the widget into a pixmap, so it need not be shown first. The coordinates count
// image pixels, which match widget coordinates at a device pixel ratio of 1.
QColor pixel(QWidget& widget, int x, int y)
{
    const QImage image = widget.grab().toImage();
    return image.pixelColor(x, y);
}

} // namespace

TEST(KoreanTextScaler, ShrinksExactlyTheThirteenAndTwelvePixelTextsOfTheKoreanUi)
{
    // Each pair is a size and its Korean counterpart. Only 13 and 12 change, to 12 and 10; the
    // neighbours 14 and 11 show that this is a lookup of exact sizes and not a scale factor.
    const struct {
        double size;
        double korean;
    } cases[] = {{13, 12}, {12, 10}, {14, 14}, {11, 11}, {10, 10}, {24, 24}};
    for (const auto& c : cases) {
        EXPECT_EQ(scaledTextSize(c.size, QLocale(QLocale::Korean)), c.korean) << c.size;
        EXPECT_EQ(scaledTextSize(c.size, QLocale(QLocale::English)), c.size) << c.size;
        EXPECT_EQ(scaledTextSize(c.size, QLocale(QLocale::Japanese)), c.size) << c.size;
    }
}

TEST(TextSizes, FollowTheUiLanguage)
{
    // Declared first so that it is destroyed last: the old look comes back after the labels, the
    // scope and the controller are gone.
    AppLookGuard guard;
    LocaleController controller;
    ScopedSettingsService<LocaleController> scope(&controller);
    installAppTheme(&controller);

    QLabel title;
    setTextSize(&title, 13, QFont::Bold);
    QLabel hint;
    setTextStyle(&hint, TextRole::bodySmall);
    QLabel plain;
    // No locale has been set yet and the Korean sizes are expected: the title's 13 becomes 12 and
    // the hint's 12 becomes 10. The plain label was given no size and takes the application font.
    EXPECT_EQ(title.font().pixelSize(), 12);
    EXPECT_EQ(title.font().weight(), QFont::Bold);
    EXPECT_EQ(hint.font().pixelSize(), 10);
    EXPECT_EQ(plain.font().pixelSize(), 12);
    EXPECT_TRUE(plain.font().families().contains("Noto Sans CJK KR"));

    controller.setLocale(QLocale(QLocale::English));
    QCoreApplication::sendPostedEvents(); // the application font reaches plain widgets by posted events
    // The title and hint were not styled again after the change, so their sizes must have followed
    // the locale on their own, and the bold weight must survive the update.
    EXPECT_EQ(title.font().pixelSize(), 13);
    EXPECT_EQ(title.font().weight(), QFont::Bold);
    EXPECT_EQ(hint.font().pixelSize(), 12);
    EXPECT_EQ(plain.font().pixelSize(), 13);

    controller.setLocale(QLocale(QLocale::Japanese));
    QCoreApplication::sendPostedEvents(); // the application font reaches plain widgets by posted events
    EXPECT_TRUE(plain.font().families().contains("Noto Sans CJK JP"));
    EXPECT_TRUE(title.font().families().contains("Noto Sans CJK JP"));
    EXPECT_EQ(appBodyFont(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)).families().at(4),
              QStringLiteral("Noto Sans CJK TC"));
}

// Drawn in either brightness, the controls show the colours of the theme in force: none of them keeps a
// colour of its own where the theme has one.
TEST(AppTheme, KitControlsAreDrawnInTheColoursOfTheThemeInForce)
{
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
        // The guard lives inside the loop, so the look is put back after each brightness and the
        // second pass does not start from the first one's theme.
        AppLookGuard guard;
        const AppTheme theme = buildAppTheme(brightness);
        applyAppTheme(theme);
        const AppColorScheme& colors = theme.colors;

        SectionPanel panel({QStringLiteral("작업 문구"), new QWidget, nullptr, nullptr, {}, std::nullopt});
        panel.resize(300, 120);
        // The points are chosen to miss text: this one is in the header well right of the title,
        // and the others hit the line under it, the body and the right border at x 299 of 300.
        EXPECT_EQ(pixel(panel, 280, 10), theme.extension.panelBackground);
        EXPECT_EQ(pixel(panel, 150, 37), colors.divider); // under the header
        EXPECT_EQ(pixel(panel, 150, 100), colors.surface);
        EXPECT_EQ(pixel(panel, 299, 100), colors.divider);

        QPushButton* filled = makeAppButton(QStringLiteral("복원"), AppButtonVariant::filled);
        filled->resize(120, 32);
        EXPECT_EQ(pixel(*filled, 5, 16), colors.primary);
        // The button was made without a parent, so nothing else deletes it.
        delete filled;

        WatermarkTextBox box(QStringLiteral("task-quick-input"), QStringLiteral("문구"), {});
        box.resize(240, 34);
        // In the dark theme the fill is the panel background, while in the light one it is a fixed
        // colour that is compared by value.
        const QColor fill = brightness == Brightness::dark ? theme.extension.panelBackground : QColor(0xF9, 0xFA, 0xFD);
        EXPECT_EQ(pixel(box, 236, 17), fill);
        EXPECT_EQ(pixel(box, 120, 0), colors.divider);

        SegmentedButtonRow row({QStringLiteral("150 DPI"), QStringLiteral("300 DPI")}, {false, true}, {});
        row.adjustSize();
        // A quarter of the width falls in the left half of the row, and y 0 is its top border.
        EXPECT_EQ(pixel(row, row.width() / 4, 0), colors.divider);

        AppSwitch off(false, [](bool) {});
        EXPECT_EQ(pixel(off, 20, 12), themeColorsOf(&off).outline); // the track beside the thumb

        // The box is ticked but has no callback, and its mark is then drawn in the disabled
        // colour.
        AppCheckbox readOnly(true, {});
        EXPECT_EQ(readOnly.markColor(), colors.disabled);

        AppDialogRoute route(nullptr, true);
        auto* content = new QWidget;
        // The minimum size makes the panel at least 200 by 80, so both points sampled below lie
        // inside it: one on the top border, one in the body.
        content->setMinimumSize(200, 80);
        route.setContent(content);
        route.panel()->adjustSize();
        EXPECT_EQ(pixel(*route.panel(), 100, 0), colors.divider);
        EXPECT_EQ(pixel(*route.panel(), 100, 40), colors.surface);

        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 100);
        // The value is 0, so the handle sits at the top. A page of 10 over a range of 100 gives it
        // 10 / 110 of the track, about 18 of 200 pixels, and y 10 falls on it.
        bar.setPageStep(10);
        bar.resize(10, 200);
        EXPECT_EQ(pixel(bar, 5, 10), colors.scrollHandle);

        QMenu menu;
        menu.addAction(QStringLiteral("설정"));
        menu.addAction(QStringLiteral("도움말"));
        menu.adjustSize();
        // Near the top edge and halfway across, the point shows the menu's background and not the
        // text of an entry.
        EXPECT_EQ(pixel(menu, menu.width() / 2, 2), colors.control);
    }
}

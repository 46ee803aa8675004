/*
 * Builds the app's theme from a few base colours and applies it to the whole application.
 * buildAppTheme derives a colour scheme by mixing the surface towards the text colour; AppTheme
 * then turns it into a QPalette and a style sheet, and applyAppTheme installs both along with the
 * app's style. Controls that paint themselves call themeColorsOf, which reads the colours back
 * from a widget's palette, so the roles written in palette() and those read there must agree.
 * installAppTheme also keeps the text sizes in step with the language.
 */
#include "shell/kit/app_theme.h"

#include "localization/locale_controller.h"
#include "shell/kit/app_style.h"
#include "shell/kit/text_size.h"

#include <QApplication>
#include <QWidget>

namespace dorvalink::shell {

namespace {

// How far a state colour lies from the surface towards the text colour.
constexpr double kControlTint = 0.08;
constexpr double kHoverTint = 0.12;
constexpr double kDividerTint = 0.16;
// Used for the scheme and again in themeColorsOf, so both give the same focus colour as long as
// the surface and text colours match.
constexpr double kFocusTint = 0.20;
// Serves both the scroll bar handle of the scheme and the outline of ThemeColors.
constexpr double kOutlineTint = 0.30;
constexpr double kDisabledTint = 0.38;

// Error texts: a light red on the dark theme, a deep red on the light one.
const QColor kDarkThemeError(0xFF, 0xB4, 0xAB);
const QColor kLightThemeError(0xBA, 0x1A, 0x1A);

// Dark text on a light seed, white text on a dark one.
QColor contrastingText(const QColor& background)
{
    // Green weighs most and blue least, roughly as the eye sees them. The amber seed comes to
    // about 0.73 and gets dark text; the light theme's blue seed comes to about 0.43 and gets
    // white.
    const double luminance = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    return luminance > 0.5 ? QColor(0x1B, 0x1B, 0x1B) : QColor(Qt::white);
}

// Fills all colours but the error colour, which does not follow from these inputs; buildAppTheme
// sets it afterwards.
AppColorScheme deriveColorScheme(const QColor& seed, const QColor& surface, const QColor& text,
                                 const QColor& background)
{
    AppColorScheme scheme;
    scheme.primary = seed;
    scheme.onPrimary = contrastingText(seed);
    scheme.surface = surface;
    scheme.onSurface = text;
    scheme.background = background;
    // The tints rise in steps away from the surface. On the dark theme, from 45 to 195 per
    // channel, control becomes 57, hover 63, divider 69, focus 75, the scroll handle 90 and
    // disabled 102.
    scheme.control = lerpColor(surface, text, kControlTint);
    scheme.hover = lerpColor(surface, text, kHoverTint);
    scheme.divider = lerpColor(surface, text, kDividerTint);
    scheme.focus = lerpColor(surface, text, kFocusTint);
    scheme.scrollHandle = lerpColor(surface, text, kOutlineTint);
    scheme.disabled = lerpColor(surface, text, kDisabledTint);
    return scheme;
}

// Holds the one connection to the language signal across calls, so that a later install can drop
// the earlier one.
QMetaObject::Connection& languageFollower()
{
    static QMetaObject::Connection connection;
    return connection;
}

} // namespace

AppTheme buildAppTheme(Brightness brightness)
{
    AppTheme theme;
    theme.brightness = brightness;
    theme.extension = appPaletteForBrightness(brightness);
    if (brightness == Brightness::dark) {
        theme.seedColor = amberAccent();
        // Surface and background are the same on the dark theme, so fields and windows share one
        // base; the light theme sets white surfaces on a slightly tinted background.
        theme.colors = deriveColorScheme(theme.seedColor, QColor(0x2D, 0x2D, 0x2D), QColor(0xC3, 0xC3, 0xC3),
                                         QColor(0x2D, 0x2D, 0x2D));
        theme.colors.error = kDarkThemeError;
    } else {
        theme.seedColor = QColor(0x49, 0x6C, 0xF1);
        theme.colors = deriveColorScheme(theme.seedColor, QColor(0xFF, 0xFF, 0xFF), QColor(0x17, 0x20, 0x33),
                                         QColor(0xF4, 0xF6, 0xFA));
        theme.colors.error = kLightThemeError;
    }
    return theme;
}

QPalette AppTheme::palette() const
{
    const AppColorScheme& c = colors;
    QPalette palette;
    // Writes the role for the active, inactive and disabled groups alike. The disabled exceptions
    // further down must therefore come after these calls, or they would be overwritten.
    const auto setAll = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    setAll(QPalette::Window, c.background);
    setAll(QPalette::WindowText, c.onSurface);
    setAll(QPalette::Base, c.surface);
    setAll(QPalette::AlternateBase, extension.panelBackground);
    setAll(QPalette::Text, c.onSurface);
    setAll(QPalette::Button, c.control);
    setAll(QPalette::ButtonText, c.onSurface);
    setAll(QPalette::BrightText, c.onPrimary);
    setAll(QPalette::Highlight, c.primary);
    setAll(QPalette::HighlightedText, c.onPrimary);
    setAll(QPalette::Link, c.primary);
    setAll(QPalette::LinkVisited, c.primary);
    setAll(QPalette::PlaceholderText, extension.faintText);
    setAll(QPalette::ToolTipBase, c.control);
    setAll(QPalette::ToolTipText, c.onSurface);
    // These bevel roles carry state colours here: focus, hover and divider. themeColorsOf takes
    // its divider from Mid, so a change to that role reaches the controls that use it.
    setAll(QPalette::Light, c.focus);
    setAll(QPalette::Midlight, c.hover);
    setAll(QPalette::Mid, c.divider);
    // A factor of 140 divides the brightness by 1.4, which takes the dark surface from 45 to about
    // 32.
    setAll(QPalette::Dark, c.surface.darker(140));
    setAll(QPalette::Shadow, QColor(Qt::black));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::HighlightedText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, c.disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c.divider);
    return palette;
}

QString AppTheme::styleSheet() const
{
    const AppColorScheme& c = colors;
    // A quarter of the way from the handle to the text colour; on the dark theme that is from 90
    // to 116.
    const QString scrollHandleHover = lerpColor(c.scrollHandle, c.onSurface, 0.25).name();
    // The first arg() call fills %1 to %9 in the order of its arguments and leaves %10, which is
    // then the lowest marker left and is filled by the second call. A new colour needs its marker
    // and its argument in matching places. name() gives #RRGGBB without alpha, so a translucent
    // colour would come out opaque.
    return QStringLiteral(
               "QToolTip{color:%2;background:%3;border:1px solid %4;border-radius:4px;padding:4px 6px}"
               "QMenu{color:%2;background:%3;border:1px solid %4;border-radius:6px;padding:4px 0}"
               "QMenu::item{padding:6px 28px 6px 12px;background:transparent;border-radius:4px;margin:0 4px}"
               "QMenu::item:selected{background:%5}"
               "QMenu::item:disabled{color:%6}"
               "QMenu::separator{height:1px;background:%4;margin:4px 8px}"
               "QAbstractItemView{selection-background-color:%5;selection-color:%2}"
               "QLineEdit{background:%9;border:1px solid %4;border-radius:4px;padding:3px 6px;"
               "selection-background-color:%1;selection-color:%10}"
               "QLineEdit:focus{border-color:%1}"
               "QLineEdit:disabled{color:%6}"
               "QToolButton:focus{border:1px solid %1;border-radius:4px}"
               "QScrollBar:vertical{background:transparent;width:10px;margin:0}"
               "QScrollBar:horizontal{background:transparent;height:10px;margin:0}"
               "QScrollBar::handle{background:%7;border-radius:3px;margin:2px}"
               "QScrollBar::handle:vertical{min-height:28px}"
               "QScrollBar::handle:horizontal{min-width:28px}"
               "QScrollBar::handle:hover,QScrollBar::handle:pressed{background:%8}"
               "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;background:none}"
               "QScrollBar::add-page,QScrollBar::sub-page{background:none}"
               "QAbstractScrollArea::corner{background:transparent}")
        .arg(c.primary.name(), c.onSurface.name(), c.control.name(), c.divider.name(),
             extension.highlightFill.name(), c.disabled.name(), c.scrollHandle.name(), scrollHandleHover,
             extension.panelBackground.name())
        .arg(c.onPrimary.name());
}

void applyAppTheme(const AppTheme& theme)
{
    // The application takes ownership of the style and deletes the one set before, so each call
    // needs a new object.
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
    refreshTextSizes();
}

void installAppTheme(LocaleController* locale)
{
    applyAppTheme(buildAppTheme(Brightness::dark));
    // Without this, a second install would leave two connections and refresh the text sizes twice
    // per language change. On the first call the connection is still empty and disconnecting does
    // nothing. With no locale given, the old connection is dropped and none replaces it.
    QObject::disconnect(languageFollower());
    // With qApp as the context object, the connection ends with the application or the locale
    // controller, whichever goes first.
    if (locale)
        languageFollower() = QObject::connect(locale, &LocaleController::localeChanged, qApp, [] { refreshTextSizes(); });
}

ThemeColors themeColorsOf(const QWidget* widget)
{
    // A widget's palette is set to the colour group of its current state, so for a disabled widget
    // onSurface is already the disabled text colour, and the mixes below start from that.
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    ThemeColors colors;
    colors.surface = palette.color(QPalette::Base);
    colors.onSurface = palette.color(QPalette::WindowText);
    colors.divider = palette.color(QPalette::Mid);
    colors.control = palette.color(QPalette::Button);
    colors.outline = lerpColor(colors.surface, colors.onSurface, kOutlineTint);
    colors.focus = lerpColor(colors.surface, colors.onSurface, kFocusTint);
    colors.disabled = palette.color(QPalette::Disabled, QPalette::WindowText);
    // QPalette has no role for errors, so the colour is chosen by the darkness of the widget's
    // window, from the same two constants the theme uses.
    colors.error = isDarkTheme(widget) ? kDarkThemeError : kLightThemeError;
    return colors;
}

} // namespace dorvalink::shell

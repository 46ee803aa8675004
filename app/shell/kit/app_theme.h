#pragma once

// The app's look: one theme per brightness, derived from the brand's seed colour, the surface and the text
// colour, and applied to the whole application as Fusion (with the app's check and radio marks, see
// app_style.h), a QPalette, one style sheet and the app font. The app always shows its dark theme,
// whatever theme mode the settings hold.
//
// Kit controls take their colours from their own palette (themeColorsOf, QPalette roles in style sheets)
// and the AppPalette of the theme's brightness, never from fixed values of their own.

#include "shell/kit/app_palette.h"
#include "shell/kit/text_style.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace dorvalink::shell {

class LocaleController;

// The colours a theme derives from its seed, surface and text colours.
struct AppColorScheme {
    QColor primary;   // the seed: accents, selection, focus rings
    QColor onPrimary; // text and icons on the primary colour
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor divider;
    QColor control;   // raised controls: buttons, tooltips, menus
    QColor hover;     // a control under the pointer
    QColor focus;     // the overlay of a focused control without a ring of its own
    QColor disabled;  // text and marks of disabled controls
    QColor scrollHandle;
    QColor error;     // error texts and icons
};

struct AppTheme {
    Brightness brightness = Brightness::dark;
    QColor seedColor;
    AppColorScheme colors;
    AppPalette extension;

    QPalette palette() const;
    QString styleSheet() const;
};

AppTheme buildAppTheme(Brightness brightness);

// Applies the dark theme to the application: the style, its palette, its style sheet and the body text font
// at the size of the UI language. When `locale` is given, a language change resizes every text
// (see text_size.h). Call once the QApplication exists.
void installAppTheme(LocaleController* locale = nullptr);

// Applies one theme to the application (tests render the kit in either brightness).
void applyAppTheme(const AppTheme& theme);

// The theme colours a control reads from its own palette.
struct ThemeColors {
    QColor surface;
    QColor onSurface;
    QColor divider;
    QColor outline; // unselected marks and tracks
    QColor control;
    QColor focus;
    QColor disabled;
    QColor error;
};

ThemeColors themeColorsOf(const QWidget* widget);

} // namespace dorvalink::shell

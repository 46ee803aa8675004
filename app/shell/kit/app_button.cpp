/*
 * Creates the kit's push buttons as plain QPushButtons with a style sheet per variant. Variant and
 * focus wish are stored as dynamic properties on the button, so dialogs can ask any QPushButton
 * for them without a subclass.
 */
#include "shell/kit/app_button.h"

#include "shell/kit/app_icon.h"
#include "shell/kit/app_theme.h"

namespace dorvalink::shell {

namespace {

constexpr auto kVariantProperty = "dorvalinkButtonVariant";
constexpr auto kAutoFocusProperty = "dorvalinkAutoFocus";

// The theme's primary colour is the palette's highlight; disabled and focus colours come from the theme.
QString styleFor(AppButtonVariant variant, const ThemeColors& theme)
{
    const QString disabled = theme.disabled.name();
    // The palette(...) roles are resolved by Qt from the button's palette, while the theme's
    // colours are written into the text as fixed names. The text variant leaves the switch and
    // takes the return below it.
    switch (variant) {
    case AppButtonVariant::filled:
        return QStringLiteral("QPushButton{background:palette(highlight);color:palette(highlighted-text);border:none;"
                              "border-radius:4px;padding:5px 14px}"
                              "QPushButton:disabled{background:%1;color:%2}"
                              "QPushButton:focus{border:1px solid palette(window-text)}")
            .arg(theme.divider.name(), disabled);
    case AppButtonVariant::outlined:
        return QStringLiteral("QPushButton{background:transparent;color:palette(highlight);border:1px solid palette(mid);"
                              "border-radius:4px;padding:5px 14px}QPushButton:disabled{color:%1}"
                              "QPushButton:focus{border-color:palette(highlight)}")
            .arg(disabled);
    case AppButtonVariant::elevated:
        return QStringLiteral("QPushButton{background:palette(button);color:palette(highlight);border:none;"
                              "border-radius:4px;padding:5px 14px}QPushButton:disabled{color:%1}"
                              "QPushButton:focus{border:1px solid palette(highlight)}")
            .arg(disabled);
    case AppButtonVariant::text:
        break;
    }
    return QStringLiteral("QPushButton{background:transparent;color:palette(highlight);border:none;border-radius:4px;"
                          "padding:5px 10px}QPushButton:disabled{color:%1}QPushButton:focus{background:%2}")
        .arg(disabled, theme.focus.name());
}

} // namespace

QPushButton* makeAppButton(const QString& label, AppButtonVariant variant, const QString& automationKey,
                           QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setProperty(kVariantProperty, static_cast<int>(variant));
    // Inside a QDialog a push button is auto-default unless told otherwise and would answer Enter
    // by itself; the dialog route decides about Enter on its own.
    button->setAutoDefault(false);
    button->setStyleSheet(styleFor(variant, themeColorsOf(button)));
    if (!automationKey.isEmpty())
        button->setObjectName(automationKey);
    return button;
}

bool isFilledAppButton(const QPushButton* button)
{
    // A button that makeAppButton() did not create lacks the property; its invalid value counts as
    // not filled.
    const QVariant variant = button->property(kVariantProperty);
    return variant.isValid() && variant.toInt() == static_cast<int>(AppButtonVariant::filled);
}

// The colour follows the label colours in styleFor(): highlighted text on a filled button,
// highlight on the others. It reads the stored variant, so the button should come from
// makeAppButton(), and the icon takes the palette as it is at this call.
void setAppButtonIcon(QPushButton* button, const QString& iconName)
{
    const QPalette::ColorRole labelRole = isFilledAppButton(button) ? QPalette::HighlightedText : QPalette::Highlight;
    button->setIcon(makeAppIcon(iconName, button->palette().color(labelRole)));
}

void setAutoFocusButton(QPushButton* button, bool autoFocus)
{
    button->setProperty(kAutoFocusProperty, autoFocus);
}

bool isAutoFocusButton(const QPushButton* button)
{
    // A button that was never marked has no property, which reads as false.
    return button->property(kAutoFocusProperty).toBool();
}

} // namespace dorvalink::shell

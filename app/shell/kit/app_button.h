#pragma once

// The standard push-button family of the kit. Dialogs read the variant to find their default target for
// Enter (the last filled button); icon buttons are QToolButtons and never count as dialog buttons.

#include <QPushButton>
#include <QString>

namespace dorvalink::shell {

enum class AppButtonVariant { text, outlined, elevated, filled };

QPushButton* makeAppButton(const QString& label, AppButtonVariant variant, const QString& automationKey = {},
                           QWidget* parent = nullptr);
bool isFilledAppButton(const QPushButton* button);
// Puts the app icon before the button's label, drawn in the label's colour.
void setAppButtonIcon(QPushButton* button, const QString& iconName);
// Marks the button as the one that takes the focus when its dialog opens.
void setAutoFocusButton(QPushButton* button, bool autoFocus = true);
bool isAutoFocusButton(const QPushButton* button);

} // namespace dorvalink::shell

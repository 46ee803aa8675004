#include "shell/kit/app_button.h"

#include "shell/kit/app_palette.h"

namespace dorvalink::shell {

namespace {

constexpr auto kVariantProperty = "dorvalinkButtonVariant";
constexpr auto kAutoFocusProperty = "dorvalinkAutoFocus";

QString styleFor(AppButtonVariant variant)
{
    const QString amber = amberAccent().name();
    switch (variant) {
    case AppButtonVariant::filled:
        return QStringLiteral("QPushButton{background:%1;color:#1b1b1b;border:none;border-radius:4px;padding:5px 14px}"
                              "QPushButton:disabled{background:#4a4a4a;color:#8a8a8a}"
                              "QPushButton:focus{border:1px solid #ffffff}")
            .arg(amber);
    case AppButtonVariant::outlined:
        return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid #5a5a5a;border-radius:4px;"
                              "padding:5px 14px}QPushButton:disabled{color:#777}QPushButton:focus{border-color:%1}")
            .arg(amber);
    case AppButtonVariant::elevated:
        return QStringLiteral("QPushButton{background:#3a3a3a;color:%1;border:none;border-radius:4px;padding:5px 14px}"
                              "QPushButton:disabled{color:#777}QPushButton:focus{border:1px solid %1}")
            .arg(amber);
    case AppButtonVariant::text:
        break;
    }
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-radius:4px;padding:5px 10px}"
                          "QPushButton:disabled{color:#777}QPushButton:focus{background:#3a3a3a}")
        .arg(amber);
}

} // namespace

QPushButton* makeAppButton(const QString& label, AppButtonVariant variant, const QString& automationKey,
                           QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setProperty(kVariantProperty, static_cast<int>(variant));
    button->setAutoDefault(false);
    button->setStyleSheet(styleFor(variant));
    if (!automationKey.isEmpty())
        button->setObjectName(automationKey);
    return button;
}

bool isFilledAppButton(const QPushButton* button)
{
    const QVariant variant = button->property(kVariantProperty);
    return variant.isValid() && variant.toInt() == static_cast<int>(AppButtonVariant::filled);
}

void setAutoFocusButton(QPushButton* button, bool autoFocus)
{
    button->setProperty(kAutoFocusProperty, autoFocus);
}

bool isAutoFocusButton(const QPushButton* button)
{
    return button->property(kAutoFocusProperty).toBool();
}

} // namespace dorvalink::shell

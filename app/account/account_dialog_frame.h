#pragma once

// The title of the account dialogs.

#include <QString>

class QLabel;
class QWidget;

namespace dorvalink::account {

QLabel* dialogTitle(const QString& text, QWidget* parent);

} // namespace dorvalink::account

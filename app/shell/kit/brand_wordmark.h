#pragma once

// The product wordmark as a label of a given height in points, named "dorvalink" for assistive tools.

#include <QString>

class QLabel;
class QWidget;

namespace dorvalink::shell {

QLabel* makeBrandWordmark(QWidget* parent, int height, const QString& automationKey);

} // namespace dorvalink::shell

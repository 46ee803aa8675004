#pragma once

// The product's brand images as labels of a given height in points: the wordmark, named "dorvalink" for
// assistive tools, and any other brand image (the product icon).

#include <QString>

class QLabel;
class QWidget;

namespace dorvalink::shell {

QLabel* makeBrandWordmark(QWidget* parent, int height, const QString& automationKey);
// The image of `asset` scaled to `height`, sharp on the parent's display.
QLabel* makeBrandImage(QWidget* parent, const QString& asset, int height, const QString& automationKey);

} // namespace dorvalink::shell

/*
 * Scales a brand image to the display's pixel density and puts it on a label, which gets an
 * accessible name when it is the wordmark.
 */
#include "shell/kit/brand_wordmark.h"

#include "shell/kit/app_palette.h"

#include <QLabel>
#include <QPixmap>

namespace dorvalink::shell {

QLabel* makeBrandImage(QWidget* parent, const QString& asset, int height, const QString& automationKey)
{
    auto* image = new QLabel(parent);
    image->setObjectName(automationKey);
    // `parent` must not be null, as its display sets the ratio: height 40 at ratio 1.5 gives 60
    // pixels, still shown 40 high.
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap pixmap = QPixmap(asset).scaledToHeight(qRound(height * ratio), Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    image->setPixmap(pixmap);
    return image;
}

QLabel* makeBrandWordmark(QWidget* parent, int height, const QString& automationKey)
{
    QLabel* logo = makeBrandImage(parent, brandWordmarkAsset(parent), height, automationKey);
    logo->setAccessibleName(QStringLiteral("dorvalink"));
    return logo;
}

} // namespace dorvalink::shell

#include "shell/kit/brand_wordmark.h"

#include "shell/kit/app_palette.h"

#include <QLabel>
#include <QPixmap>

namespace dorvalink::shell {

QLabel* makeBrandWordmark(QWidget* parent, int height, const QString& automationKey)
{
    auto* logo = new QLabel(parent);
    logo->setObjectName(automationKey);
    logo->setAccessibleName(QStringLiteral("dorvalink"));
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap image = QPixmap(brandWordmarkAsset(parent)).scaledToHeight(qRound(height * ratio), Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    logo->setPixmap(image);
    return logo;
}

} // namespace dorvalink::shell

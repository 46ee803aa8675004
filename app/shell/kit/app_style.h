#pragma once

// Fusion with the app's own check and radio indicators: Fusion outlines them in a shade of the window
// colour, which all but vanishes on the dark theme. Ours take their colours from the option's palette:
// an outline between the surface and the text colour, filled with the primary colour when on.

#include <QProxyStyle>

namespace dorvalink::shell {

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace dorvalink::shell

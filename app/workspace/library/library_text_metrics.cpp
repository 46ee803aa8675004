#include "workspace/library/library_text_metrics.h"

#include "shell/kit/text_size.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>
#include <memory>
#include <optional>

namespace dorvalink::workspace {

QFont libraryRowFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(qMax(1, int(std::lround(shell::scaledTextSize(13)))));
    return font;
}

std::function<double(const QString& line)> libraryLineMeasurer()
{
    // The metrics follow the UI language (the Korean UI draws the rows smaller).
    struct Metrics {
        QFont font;
        std::optional<QFontMetricsF> metrics;
    };
    auto cache = std::make_shared<Metrics>();
    return [cache](const QString& line) {
        const QFont font = libraryRowFont();
        if (!cache->metrics || font != cache->font) {
            cache->font = font;
            cache->metrics.emplace(font);
        }
        return cache->metrics->horizontalAdvance(line);
    };
}

} // namespace dorvalink::workspace

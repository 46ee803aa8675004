#include "workspace/library/library_text_metrics.h"

#include "shell/kit/text_size.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>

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
    // The metrics follow the UI language (the Korean UI draws the rows smaller). Shaping a line is the costly
    // part of a column's width, and a rebuild measures every line of the library again: each line's width is
    // remembered for as long as the font stays the same.
    constexpr qsizetype kRememberedLines = 50'000;
    struct Metrics {
        QFont font;
        std::optional<QFontMetricsF> metrics;
        QHash<QString, double> widths;
    };
    auto cache = std::make_shared<Metrics>();
    return [cache](const QString& line) {
        const QFont font = libraryRowFont();
        if (!cache->metrics || font != cache->font) {
            cache->font = font;
            cache->metrics.emplace(font);
            cache->widths.clear();
        }
        if (const auto known = cache->widths.constFind(line); known != cache->widths.cend())
            return *known;
        if (cache->widths.size() >= kRememberedLines)
            cache->widths.clear();
        const double width = cache->metrics->horizontalAdvance(line);
        cache->widths.insert(line, width);
        return width;
    };
}

} // namespace dorvalink::workspace

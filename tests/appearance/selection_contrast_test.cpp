// Texts on a selected library row stay readable: their ink against the selection fill meets the 4.5:1
// contrast that the Web Content Accessibility Guidelines ask of body text.
#include "library/library_panel_fixture.h"

#include "workspace/library/library_column_list.h"
#include "workspace/library/library_column_view.h"
#include "workspace/library/library_row_widget.h"
#include "workspace/library/watermark_library_panel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvalink;
using namespace dorvalink::workspace;
using namespace dorvalink::workspace::test;

namespace {

// Each channel, already in the range 0 to 1, is turned from its sRGB encoding back into linear
// light before weighting, because the weights hold only for linear values. They add up to 1, so
// black gives 0 and white gives 1.
double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // Sorting the two luminances makes the order of the arguments irrelevant and keeps the ratio
    // at 1 or more.
    const double lighter = std::max(relativeLuminance(a), relativeLuminance(b));
    const double darker = std::min(relativeLuminance(a), relativeLuminance(b));
    // The 0.05 keeps the divisor above zero: black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

// The strongest contrast any pixel of the label, as drawn on its row, has against the fill: the core of the
// glyphs, where antialiasing does not blend the ink with the fill.
double inkContrast(QWidget* row, const QLabel* label, const QColor& fill)
{
    // The whole row is grabbed, not the label alone, so the picture shows the text over whatever
    // the row paints behind it.
    const QImage picture = row->grab().toImage();
    const QRect area(label->mapTo(row, QPoint()), label->size());
    // 1 is the lowest possible ratio, so a label that draws no ink fails the 4.5 check instead of
    // passing it.
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrastRatio(picture.pixelColor(x, y), fill));
    }
    return strongest;
}

TEST(SelectionContrast, WCAGRatioOfKnownPairs)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    // This grey falls just short of 4.5, so the case pins the formula close to the threshold used
    // below.
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
}

TEST(SelectionContrast, SelectedRowsDrawTheirTextsReadablyOnTheSelectionFill)
{
    PanelHarness h;
    QWidget window;
    window.resize(1100, 640);
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new WatermarkLibraryPanel(*h.panel, &window);
    layout->addWidget(panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QColor fill = QApplication::palette().color(QPalette::Highlight);
    LibraryColumnList* groups = panel->columnView(std::nullopt)->list();

    h.panel->tapAllEntry();
    QApplication::processEvents();
    auto* allEntry = groups->findChild<QWidget*>(QStringLiteral("library-all-watermarks"));
    ASSERT_NE(allEntry, nullptr);
    // Without the highlight the next check would measure an unselected row against a fill it does
    // not show.
    ASSERT_TRUE(h.panel->isAllEntryHighlighted);
    EXPECT_GE(inkContrast(allEntry, allEntry->findChild<QLabel*>(), fill), 4.5) << "the all-watermarks entry";

    h.panel->selectLibraryItem(data::LibraryItemRef::group("team"), std::nullopt, 0, {});
    QApplication::processEvents();
    LibraryRowWidget* team = groups->rowWidgetFor(data::LibraryItemRef::group("team"));
    ASSERT_NE(team, nullptr);
    // The loop keeps the last visible label that has text; empty or hidden ones have no ink to
    // measure.
    const QLabel* name = nullptr;
    for (const QLabel* label : team->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            name = label;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_GE(inkContrast(team, name, fill), 4.5) << "a selected group";
}

} // namespace

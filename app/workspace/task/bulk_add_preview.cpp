/*
 * Supplies and draws the rows of the bulk-add preview. The model adds tooltips and automation keys
 * to the text list it extends, and leaves the other roles to it; the delegate reads the line
 * through the display role and takes the number from the row itself.
 */
#include "workspace/task/bulk_add_preview.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace dorvalink::workspace {

namespace {

constexpr int kChipPaddingX = 8;
constexpr int kChipPaddingY = 5;
constexpr double kChipRadius = 5;
// Room kept free between the chips and the scroll bar.
constexpr int kRightGap = 12;
// A tooltip shows this much of a long line.
constexpr qsizetype kTooltipLength = 600;

} // namespace

QVariant BulkAddPreviewModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty value instead of reading outside the list.
    if (!index.isValid() || index.row() >= texts().size())
        return {};
    const QString& line = texts()[index.row()];
    const QString ordinal = QString::number(index.row() + 1);
    switch (role) {
    case Qt::ToolTipRole:
        // A line of 700 units is shown as its first 600 and an ellipsis.
        return line.size() > kTooltipLength ? line.left(kTooltipLength) + QChar(0x2026) : line;
    case kAutomationKeyRole:
        return QStringLiteral("bulk-watermark-chip-") + ordinal;
    case kNumberAutomationKeyRole:
        return QStringLiteral("bulk-watermark-number-") + ordinal;
    default:
        return TextListModel::data(index, role);
    }
}

// Uses the font alone, never the line, which the view's uniform item sizes depend on. A font 16
// high gives rows of 28.
QSize BulkAddPreviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), option.fontMetrics.height() + 2 * kChipPaddingY + 2};
}

void BulkAddPreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = option.widget;
    const shell::ThemeColors colors = shell::themeColorsOf(view);
    const shell::AppPalette extra = shell::appPaletteOf(view);
    const QRect row = option.rect;

    // The view paints its rows with one painter, so the pen, font and render hint are put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(option.font);

    const QRect number(row.left(), row.top(), kNumberWidth, row.height());
    painter->setPen(extra.mutedText);
    painter->drawText(number, Qt::AlignRight | Qt::AlignVCenter, QString::number(index.row() + 1));

    // In a row 340 wide the chip spans 32 to 328. The half-pixel inset puts the 1 px border on
    // whole pixels, which keeps it sharp.
    const QRectF chip = QRectF(row.adjusted(kNumberWidth + kNumberGap, 0, -kRightGap, 0)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(chip, kChipRadius, kChipRadius);
    painter->setPen(QPen(colors.outline, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline);

    // Rounds the half pixels outwards again; the chip above leaves 280 for the text, and a longer
    // line is elided.
    const QRect textArea = chip.toAlignedRect().adjusted(kChipPaddingX, 0, -kChipPaddingX, 0);
    const QString line = index.data(Qt::DisplayRole).toString();
    painter->setPen(colors.onSurface);
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(line, Qt::ElideRight, textArea.width()));
    painter->restore();
}

} // namespace dorvalink::workspace

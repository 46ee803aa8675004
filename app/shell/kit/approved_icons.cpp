/*
 * Holds a fixed table of icon outlines and strokes them, together with two hand-drawn marks,
 * through a QPainter. A caller looks up an outline by identifier and passes it to the painter
 * function, which parses each path text and then adds the circles. Coordinates and pen widths are
 * in units of a 24 by 24 grid, and the painter's scale turns them into the wanted size. Each paint
 * function saves the painter first and restores it at the end, so the caller's pen, brush and
 * transform survive.
 */
#include "shell/kit/approved_icons.h"

#include "shell/kit/app_palette.h"
#include "shell/kit/icon_path.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace dorvalink::shell {

namespace {

// Also compared by text in paintApprovedIcon to find the path that gets a halo, so the bolt must
// stay a path entry of its own in "playlist_add".
const QString kBolt = QStringLiteral("m15 9-4 6h4l-1 5 5-7h-4Z");
const QString kFolder = QStringLiteral("M2 7V4h7l3 3h10v14H2Z");
const QString kPage = QStringLiteral("M5 2h9l5 5v15H5Z M14 2v6h5");

// Each entry is an identifier, its paths and its circles as {x, y, radius}. Order matters: paths
// are drawn as listed and circles after them, so a later shape can blank out part of an earlier
// one.
std::vector<IconOutline> buildTable()
{
    const auto s = [](const char* text) { return QString::fromLatin1(text); };
    return {
        {s("playlist_add"), {s("M12 2v20M2 12h20"), kBolt}, {}},
        {s("folder_special_outlined"), {kFolder, kBolt}, {}},
        {s("account_circle_outlined"), {s("M5 19c1-7 13-7 14 0")}, {{12, 12, 10}, {12, 8, 3}}},
        {s("info_outline"), {s("M12 11v7M12 6v1")}, {{12, 12, 10}}},
        {s("language"), {s("M2 12h20M12 2c-6 7-6 13 0 20 6-7 6-13 0-20")}, {{12, 12, 10}}},
        {s("folder_outlined"), {kFolder}, {}},
        {s("description_outlined"), {kPage, s("M8 12h8M8 16h8")}, {}},
        {s("approval_outlined"), {s("M4 16h16v5H4Z M7 16v-4h10v4M10 12V8a3 3 0 1 1 4 0v4")}, {}},
        {s("tune"), {s("M2 5h20M2 12h20M2 19h20")}, {{8, 5, 2.5}, {16, 12, 2.5}, {10, 19, 2.5}}},
        {s("note_add_outlined"), {kPage + s(" M12 11v7M8.5 14.5h7")}, {}},
        {s("edit_note_outlined"), {kPage + s(" M9 17l1-4 6-6 3 3-6 6-4 1Z")}, {}},
        {s("format_align_left"), {s("M2 4h20M2 9h13M2 14h20M2 19h13")}, {}},
        {s("format_align_center"), {s("M2 4h20M5.5 9h13M2 14h20M5.5 19h13")}, {}},
        {s("format_align_right"), {s("M2 4h20M9 9h13M2 14h20M9 19h13")}, {}},
        {s("content_copy_outlined"), {s("M8 7h13v15H8Z M16 7V2H3v15h5")}, {}},
        {s("print_outlined"), {s("M6 8V2h12v6M6 18H2V8h20v10h-4M6 14h12v8H6Z M17 11h2")}, {}},
        {s("edit_outlined"), {s("m3 21 2-7L17 2l5 5-12 12-7 2Z M14 5l5 5")}, {}},
        {s("file_upload_outlined"), {s("M12 17V2M5 9l7-7 7 7M2 16v5h20v-5")}, {}},
        {s("close"), {s("m4 4 16 16M20 4 4 20")}, {}},
        {s("add"), {s("M12 2v20M2 12h20")}, {}},
        {s("settings_outlined"),
         {s("m9 2-.5 3-2 1-2.5-1-2 3 2 2v3l-2 2 2 3 2.5-1 2 1 .5 3h4l.5-3 2-1 2.5 1 2-3-2-2v-3l2-2-2-3-2.5 1-2-1-.5-3Z")},
         {{11, 11.5, 3}}},
        {s("delete_outline"), {s("M4 6h16M9 6V3h6v3M6 6l1 15h10l1-15M10 10v7M14 10v7")}, {}},
        {s("chevron_right"), {s("M8 4l8 8-8 8")}, {}},
        {s("unfold_more"), {s("M8 8l4-4 4 4M8 16l4 4 4-4")}, {}},
    };
}

// The width is in the painter's current units, so it grows with the icon: 1.35 on the grid becomes
// 2.7 at a side of 48.
QPen roundPen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

const std::vector<IconOutline>& approvedIconTable()
{
    // Built on the first call and const from then on, which keeps pointers into it valid until the
    // program ends.
    static const std::vector<IconOutline> table = buildTable();
    return table;
}

// A linear search for an exact, case-sensitive match. The result points into the static table, so
// the caller must not delete it.
const IconOutline* approvedIconOutline(const QString& identifier)
{
    const auto& table = approvedIconTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const IconOutline& outline) { return outline.identifier == identifier; });
    return found == table.end() ? nullptr : &*found;
}

void paintApprovedIcon(QPainter& painter, const IconOutline& outline, double side, const QColor& stroke,
                       const QColor& knockoutColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 24, side / 24);
    painter.setBrush(Qt::NoBrush);
    const QPen strokePen = roundPen(stroke, 1.35);
    const bool haloBolt = outline.identifier == QLatin1String("playlist_add");
    for (const QString& text : outline.paths) {
        painter.save();
        const QPainterPath path = parseIconPath(text);
        if (haloBolt && text == kBolt) {
            // The wide pen goes under the normal one. It reaches 1.75 units to each side of the
            // path and the stroke covers 0.675 of that, leaving a clear band of about 1.08 units
            // where the plus lines, drawn before, would touch the bolt.
            painter.setPen(roundPen(knockoutColor, 3.5));
            painter.drawPath(path);
        }
        painter.setPen(strokePen);
        painter.drawPath(path);
        painter.restore();
    }
    const bool knockoutKnobs = outline.identifier == QLatin1String("tune");
    for (const IconCircle& circle : outline.circles) {
        const QPointF centre(circle.x, circle.y);
        if (knockoutKnobs) {
            // Blanks the disc before its ring is drawn. The first knob, at x 8 with radius 2.5,
            // hides its slider line from 5.5 to 10.5.
            painter.setPen(Qt::NoPen);
            painter.setBrush(knockoutColor);
            painter.drawEllipse(centre, circle.radius, circle.radius);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(strokePen);
        painter.drawEllipse(centre, circle.radius, circle.radius);
    }
    painter.restore();
}

void paintRecipeIcon(QPainter& painter, const QSizeF& size, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Each axis has its own factor, so a size that is not square stretches the mark and its
    // strokes.
    painter.scale(size.width() / 24, size.height() / 24);
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath fork;
    fork.moveTo(4, 2);
    fork.lineTo(4, 8);
    // Joins the two outer prongs in a cup: from (4, 8) it dips to y 10.25 in the middle and rises
    // to (10, 8). The middle prong then runs down through it as the handle.
    fork.cubicTo(4, 11, 10, 11, 10, 8);
    fork.lineTo(10, 2);
    fork.moveTo(7, 2);
    fork.lineTo(7, 22);
    painter.drawPath(fork);
    // The blade is a filled block without an outline; its handle continues from the lower right
    // corner at (20, 14).
    painter.fillRect(QRectF(16, 2, 4, 12), color);
    painter.drawLine(QPointF(20, 14), QPointF(20, 22));
    painter.restore();
}

void paintCrossedDash(QPainter& painter, const QSizeF& size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(amberAccent(), 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.scale(size.width() / 24, size.height() / 24);
    for (const double angle : {-24.0, 24.0}) {
        painter.save();
        // Moves the grid's centre to the origin and back around the rotation, so that both strokes
        // turn about (12, 12) and cross there.
        painter.translate(12, 12);
        painter.rotate(angle);
        painter.translate(-12, -12);
        for (int i = 0; i < 5; ++i) {
            // Dashes start every 4.5 units but are 6 wide, so neighbours overlap by 1.5: the first
            // spans 0.5 to 6.5, the second starts at 5. With y from 10 to 14 they are centred on
            // the line through y 12.
            const double left = 0.5 + 4.5 * i;
            const double width = i == 4 ? 11 : 6;
            painter.drawRoundedRect(QRectF(left, 10, width, 4), 2, 2);
        }
        painter.restore();
    }
    painter.restore();
}

} // namespace dorvalink::shell

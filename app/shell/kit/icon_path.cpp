/*
 * Turns SVG path text into a QPainterPath. The text is first split into letters and numbers;
 * PathReader then walks these tokens once, keeping the active command, the current point and the
 * start of the subpath between steps. Numbers without a letter repeat the active command. Lines
 * and cubics go straight to the path, while arcs are converted to cubics by appendSvgArc, which
 * starts from the path's own current position. A command that cannot be run throws, so the caller
 * gets no partial path.
 */
#include "shell/kit/icon_path.h"

#include "common/errors.h"

#include <QtMath>

#include <cmath>
#include <optional>
#include <vector>

namespace dorvalink::shell {

namespace {

struct PathToken {
    QChar command; // null for a number
    double number = 0;
    bool isCommand() const { return !command.isNull(); }
};

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int digitsFrom(const QString& text, int at)
{
    int end = at;
    while (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    return end - at;
}

// A number is an optional sign, then digits with a fraction (".5", "1.5") or digits alone; no exponents.
// Returns the length of the number at `at`, 0 when none starts there.
int numberLengthAt(const QString& text, int at)
{
    int pos = at;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+')))
        ++pos;
    const int whole = digitsFrom(text, pos);
    // The dot belongs to the number only when digits follow: "1.5.5" splits into 1.5 and .5, while
    // "5." yields 5 and leaves the dot to be skipped.
    if (pos + whole < text.size() && text[pos + whole] == QLatin1Char('.')) {
        const int fraction = digitsFrom(text, pos + whole + 1);
        if (fraction > 0)
            return pos + whole + 1 + fraction - at;
    }
    return whole > 0 ? pos + whole - at : 0;
}

std::vector<PathToken> tokenize(const QString& text)
{
    std::vector<PathToken> tokens;
    int pos = 0;
    while (pos < text.size()) {
        const QChar c = text[pos];
        // Every ASCII letter becomes a command here; runCommand refuses those it does not support.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            tokens.push_back({c, 0});
            ++pos;
            continue;
        }
        if (const int length = numberLengthAt(text, pos); length > 0) {
            tokens.push_back({QChar(), text.mid(pos, length).toDouble()});
            pos += length;
            continue;
        }
        ++pos; // separators: spaces, commas, stray signs or dots
    }
    return tokens;
}

[[noreturn]] void refuse(QChar command)
{
    throw StateError(QStringLiteral("Unsupported approved icon path: ") + (command.isNull() ? QString() : QString(command)));
}

class PathReader {
public:
    explicit PathReader(const QString& text) : m_tokens(tokenize(text)) {}

    QPainterPath read()
    {
        while (m_next < m_tokens.size()) {
            // A letter replaces the active command; a number keeps it, so "L1 2 3 4" draws two
            // lines. Each pass uses up at least one token, which is what ends the loop.
            if (m_tokens[m_next].isCommand())
                m_command = m_tokens[m_next++].command;
            else if (m_command.isNull())
                refuse(QChar());
            runCommand();
        }
        return m_path;
    }

private:
    double number()
    {
        if (m_next >= m_tokens.size() || m_tokens[m_next].isCommand())
            refuse(m_command);
        return m_tokens[m_next++].number;
    }

    QPointF point(bool relative)
    {
        // Two statements fix the reading order; as arguments of one call, x and y could be read in
        // either order.
        const double x = number();
        const double y = number();
        return relative ? m_current + QPointF(x, y) : QPointF(x, y);
    }

    void runCommand()
    {
        const bool relative = m_command.isLower();
        switch (m_command.toUpper().unicode()) {
        case 'M':
            m_current = point(relative);
            m_subpathStart = m_current;
            m_path.moveTo(m_current);
            // Further pairs after a move are lines: "m1 1 2 2" moves to (1,1), then draws to
            // (3,3). If those pairs run out of numbers, the error names L or l.
            m_command = relative ? QLatin1Char('l') : QLatin1Char('L');
            break;
        case 'L':
            m_current = point(relative);
            m_path.lineTo(m_current);
            break;
        case 'H':
            m_current.setX(number() + (relative ? m_current.x() : 0));
            m_path.lineTo(m_current);
            break;
        case 'V':
            m_current.setY(number() + (relative ? m_current.y() : 0));
            m_path.lineTo(m_current);
            break;
        case 'C': {
            const QPointF c1 = point(relative);
            const QPointF c2 = point(relative);
            // The current point moves only after both control points are read, because all three
            // relative points count from the start of the curve.
            m_current = point(relative);
            m_path.cubicTo(c1, c2, m_current);
            break;
        }
        case 'A': {
            const double rx = number();
            const double ry = number();
            const double rotation = number();
            const bool largeArc = number() != 0;
            const bool sweep = number() != 0;
            const QPointF end = point(relative);
            appendSvgArc(m_path, rx, ry, rotation, largeArc, sweep, end);
            m_current = end;
            break;
        }
        case 'Z':
            m_path.closeSubpath();
            m_current = m_subpathStart;
            // Z takes no numbers. Were it left active, a number after it would never be consumed
            // and read() would not end; with no command set, read() refuses it.
            m_command = QChar();
            break;
        default:
            refuse(m_command);
        }
    }

    std::vector<PathToken> m_tokens;
    std::size_t m_next = 0;
    QChar m_command;
    QPointF m_current;
    QPointF m_subpathStart;
    QPainterPath m_path;
};

double angleBetween(QPointF u, QPointF v)
{
    return std::atan2(u.x() * v.y() - u.y() * v.x(), u.x() * v.x() + u.y() * v.y());
}

} // namespace

void appendSvgArc(QPainterPath& path, double rx, double ry, double xAxisRotationDegrees, bool largeArc, bool sweep,
                  QPointF end)
{
    const QPointF start = path.currentPosition();
    // Equal ends draw nothing, and leaving here also keeps the denominator below from being zero.
    if (start == end)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(end);
        return;
    }
    // Endpoint to centre parameterisation (SVG implementation notes, F.6.5 and F.6.6).
    const double phi = qDegreesToRadians(xAxisRotationDegrees);
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (start.x() - end.x()) / 2;
    const double dy = (start.y() - end.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too small to span both ends grow until they just do. With radius 1 and ends 4 apart,
    // lambda is 4 and both radii become 2, which puts the centre midway between the ends.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the numerator slightly below zero when the radii only just reach, and the
    // square root would then give NaN.
    double factor = std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses fit the ends; the sign picks the centre. From (10,0) to (0,10) with radius 10,
    // small arc and sweep, the factor stays +1 and the centre is (0,0).
    if (largeArc == sweep)
        factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (start.x() + end.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (start.y() + end.y()) / 2;

    const QPointF u((x1 - cx1) / rx, (y1 - cy1) / ry);
    const QPointF v((-x1 - cx1) / rx, (-y1 - cy1) / ry);
    const double theta = angleBetween(QPointF(1, 0), u);
    double delta = angleBetween(u, v);
    // angleBetween gives the shorter signed turn. A full turn is added or taken off when its
    // direction disagrees with sweep: -90 degrees with sweep set becomes 270.
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;

    // One cubic per quarter turn at most.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    // The 1e-9 above absorbs rounding, so an exact quarter turn stays one cubic instead of two.
    const double step = delta / segments;
    // The handle length, relative to the radius, that makes a cubic follow a circular arc of this
    // step; about 0.5523 for a quarter turn.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const auto onEllipse = [&](double x, double y) {
        return QPointF(cx + rx * x * cosPhi - ry * y * sinPhi, cy + rx * x * sinPhi + ry * y * cosPhi);
    };
    double angle = theta;
    for (int i = 0; i < segments; ++i) {
        const double next = angle + step;
        const double c0 = std::cos(angle), s0 = std::sin(angle);
        const double c1 = std::cos(next), s1 = std::sin(next);
        const QPointF p1 = onEllipse(c0 - k * s0, s0 + k * c0);
        const QPointF p2 = onEllipse(c1 + k * s1, s1 - k * c1);
        // The last piece ends on the given point itself, so rounding leaves no gap before the next
        // command.
        const QPointF p3 = i == segments - 1 ? end : onEllipse(c1, s1);
        path.cubicTo(p1, p2, p3);
        angle = next;
    }
}

QPainterPath parseIconPath(const QString& text)
{
    return PathReader(text).read();
}

} // namespace dorvalink::shell

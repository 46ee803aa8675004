// The icon outline reader, the approved table, the painters and the Material fallback.
#include "common/errors.h"
#include "shell/kit/app_icon.h"
#include "shell/kit/approved_icons.h"
#include "shell/kit/icon_path.h"
#include "shell/kit/material_icon_font.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace dorvalink;
using namespace dorvalink::shell;

namespace {

struct Element {
    QPainterPath::ElementType type;
    double x;
    double y;
};

// Flattens a path into plain values that can be compared one by one. Qt stores a cubic curve as
// three elements, one CurveTo followed by two CurveToData, so one curve command adds three entries
// here.
std::vector<Element> elementsOf(const QPainterPath& path)
{
    std::vector<Element> elements;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        elements.push_back({e.type, e.x, e.y});
    }
    return elements;
}

void expectElements(const QString& text, const std::vector<Element>& expected)
{
    const std::vector<Element> actual = elementsOf(parseIconPath(text));
    // The size check has to be fatal, because the loop below indexes the actual elements by the
    // expected count. A fatal failure leaves this helper only; the calling test goes on with its
    // next text.
    ASSERT_EQ(actual.size(), expected.size()) << text.toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].type, expected[i].type) << text.toStdString() << " element " << i;
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << text.toStdString() << " element " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << text.toStdString() << " element " << i;
    }
}

// Turns the parser's exception into a string so that refusals can be compared in a table. Text
// that parses gives "(parsed)", which matches no expected message, and an exception of another
// type is not caught here.
QString refusalOf(const QString& text)
{
    try {
        parseIconPath(text);
    } catch (const StateError& error) {
        return error.message();
    }
    return QStringLiteral("(parsed)");
}

constexpr auto Move = QPainterPath::MoveToElement;
constexpr auto Line = QPainterPath::LineToElement;
constexpr auto Curve = QPainterPath::CurveToElement;
constexpr auto CurveData = QPainterPath::CurveToDataElement;

// Paints onto a fully transparent square, so that any pixel with alpha afterwards was put there by
// the callback.
QImage render(const std::function<void(QPainter&)>& paint, int side = 48)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// Stops at the first pixel that is not fully transparent; the colour does not matter, so even a
// faint antialiased edge counts as ink.
bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST(IconPath, ReadsAbsoluteAndRelativeLinesMovesAndClosures)
{
    expectElements(QStringLiteral("M12 2v20M2 12h20"), {{Move, 12, 2}, {Line, 12, 22}, {Move, 2, 12}, {Line, 22, 12}});
    // A minus sign ends the number before it, so "2-7" is 2 and -7. The pair after the first m
    // point is an implied relative line: from (3, 21) it leads to (3+2, 21-7) = (5, 14).
    expectElements(QStringLiteral("m3 21 2-7L17 2"), {{Move, 3, 21}, {Line, 5, 14}, {Line, 17, 2}});
    // Lower case h and v add to the current point, 1+2 = 3 and 1+3 = 4, while H0 and V0 set one
    // coordinate and keep the other, giving (0, 4) and then (0, 0).
    expectElements(QStringLiteral("M1 1h2v3H0V0"), {{Move, 1, 1}, {Line, 3, 1}, {Line, 3, 4}, {Line, 0, 4}, {Line, 0, 0}});
    // "1.5.5" is two numbers; after Z the current point is the subpath start again.
    expectElements(QStringLiteral("M1.5.5l2,0Zl1 1"),
                   {{Move, 1.5, 0.5}, {Line, 3.5, 0.5}, {Line, 1.5, 0.5}, {Move, 1.5, 0.5}, {Line, 2.5, 1.5}});
    // All three points of a relative curve count from the point where the curve starts, not from
    // each other: from (5, 19) they are (6, 12), (18, 12) and (19, 19).
    expectElements(QStringLiteral("M5 19c1-7 13-7 14 0"), {{Move, 5, 19}, {Curve, 6, 12}, {CurveData, 18, 12}, {CurveData, 19, 19}});
}

TEST(IconPath, DrawsSvgArcsWithTheirFlags)
{
    const QPainterPath path = parseIconPath(QStringLiteral("M10 12V8a3 3 0 1 1 4 0v4"));
    EXPECT_EQ(path.elementAt(1).type, Line);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 8));
    EXPECT_EQ(path.currentPosition(), QPointF(14, 12));
    // The last element is the closing v4 line to (14, 12), so the one before it is the end point
    // of the arc.
    const QPointF arcEnd = path.elementAt(path.elementCount() - 2);
    EXPECT_NEAR(arcEnd.x(), 14, 1e-9);
    EXPECT_NEAR(arcEnd.y(), 8, 1e-9);
    // Radius 3 over a chord of 4: the large clockwise arc rises to the centre's height minus the radius.
    EXPECT_NEAR(path.boundingRect().top(), 8 - std::sqrt(5.0) - 3, 0.05);

    // Without the large-arc flag the short way is taken, and the sweep flag picks the side.
    const QPainterPath small = parseIconPath(QStringLiteral("M10 8A3 3 0 0 1 14 8"));
    // The short arc rises by the radius less the centre's distance, 3 - 2.24 = 0.76, so its top is
    // near 7.24. With the sweep flag at 0 it hangs down by the same amount, to about 8.76.
    EXPECT_NEAR(small.boundingRect().top(), 8 - (3 - std::sqrt(5.0)), 0.05);
    const QPainterPath below = parseIconPath(QStringLiteral("M10 8A3 3 0 0 0 14 8"));
    EXPECT_NEAR(below.boundingRect().bottom(), 8 + (3 - std::sqrt(5.0)), 0.05);
    // A radius of zero is a straight line.
    expectElements(QStringLiteral("M0 0A0 3 0 0 1 4 4"), {{Move, 0, 0}, {Line, 4, 4}});
}

TEST(IconPath, RefusesWhatItDoesNotKnowWithoutReadingPastItsTokens)
{
    // Numbers with no command to belong to, at the start or after Z, give a message that ends at
    // the colon. An unknown command, or a known one with too few numbers, is named by its letter.
    // In "v1e5" the e is taken as a command, since exponents are not read as part of a number.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"12 2v20", "Unsupported approved icon path: "},
        {"M2 2Z 3 4", "Unsupported approved icon path: "},
        {"Q1 2 3 4", "Unsupported approved icon path: Q"},
        {"M1 1S1 2 3 4", "Unsupported approved icon path: S"},
        {"M1 1t3 4", "Unsupported approved icon path: t"},
        {"M12", "Unsupported approved icon path: M"},
        {"M1 1 L", "Unsupported approved icon path: L"},
        {"M1 1A3 3 0 1", "Unsupported approved icon path: A"},
        {"M1 1c1 2 3 4 5", "Unsupported approved icon path: c"},
        {"M1 1h", "Unsupported approved icon path: h"},
        {"M1 1v1e5", "Unsupported approved icon path: e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf(QString::fromLatin1(c.text)), QString::fromLatin1(c.message)) << c.text;
}

TEST(ApprovedIcons, EveryEntryParsesAndTheTableIsComplete)
{
    // The count is fixed on purpose: adding or removing an outline means changing this number too.
    EXPECT_EQ(approvedIconTable().size(), 24u);
    for (const IconOutline& outline : approvedIconTable()) {
        for (const QString& text : outline.paths)
            EXPECT_NO_THROW(parseIconPath(text)) << outline.identifier.toStdString();
        // Parsing alone does not prove that an icon can be seen, so each outline is also painted
        // and must leave ink.
        const QImage image = render([&](QPainter& p) { paintApprovedIcon(p, outline, 48, Qt::white, Qt::black); });
        EXPECT_TRUE(hasInk(image)) << outline.identifier.toStdString();
    }
    EXPECT_EQ(approvedIconOutline(QStringLiteral("tune"))->circles.size(), 3u);
    EXPECT_EQ(approvedIconOutline(QStringLiteral("dark_mode")), nullptr);
}

TEST(ApprovedIcons, OnlyTheTuneKnobsAreFilledWithTheKnockoutColour)
{
    // The knockout colour differs from the red of the strokes, so the pixel tells which of the two
    // filled the knob. Icon coordinates are doubled here: (8, 5) lands on (16, 10).
    const QColor knockout(0, 0, 255);
    const QImage tune = render([&](QPainter& p) {
        paintApprovedIcon(p, *approvedIconOutline(QStringLiteral("tune")), 48, Qt::red, knockout);
    });
    EXPECT_EQ(tune.pixelColor(16, 10), knockout); // knob centre (8, 5) on a 48 square

    const QImage account = render([&](QPainter& p) {
        paintApprovedIcon(p, *approvedIconOutline(QStringLiteral("account_circle_outlined")), 48, Qt::red, knockout);
    });
    // An alpha of 0 shows that nothing was painted inside the circle at all, neither the stroke
    // colour nor the knockout.
    EXPECT_EQ(qAlpha(account.pixel(24, 16)), 0); // head circle (12, 8) stays open
}

TEST(AppIcons, IdentifiersOutsideTheTableUseTheMaterialFontAndAreNeverBlank)
{
    const MaterialIconFont& font = MaterialIconFont::instance();
    // Without the font the lookups below could not succeed, so the test ends here with the package
    // name as a hint.
    ASSERT_TRUE(font.isAvailable()) << "fonts-material-design-icons-iconfont is missing";
    EXPECT_EQ(font.codepointFor(QStringLiteral("dark_mode")), std::optional<char32_t>(0xe51c));
    // The outlined name resolves to the same glyph as its base name, while a name with no entry
    // gives no codepoint.
    EXPECT_EQ(font.codepointFor(QStringLiteral("dark_mode_outlined")), std::optional<char32_t>(0xe51c));
    EXPECT_EQ(font.codepointFor(QStringLiteral("no_such_icon_here")), std::nullopt);

    // The last name has no codepoint, yet painting it must still leave something visible.
    for (const char* name : {"dark_mode", "help_outline", "no_such_icon_here"}) {
        AppIcon icon(QString::fromLatin1(name));
        EXPECT_FALSE(icon.isApproved());
        const QImage image = render([&](QPainter& p) {
            paintAppIcon(p, icon.identifier(), QRectF(0, 0, 48, 48), Qt::white, Qt::black);
        });
        EXPECT_TRUE(hasInk(image)) << name;
    }

    // With neither file to load, the font reports itself unavailable, but paint must still draw a
    // mark for the icon.
    const MaterialIconFont missing(QStringLiteral("/nonexistent.ttf"), QStringLiteral("/nonexistent.scss"));
    EXPECT_FALSE(missing.isAvailable());
    EXPECT_TRUE(hasInk(render([&](QPainter& p) {
        missing.paint(p, QStringLiteral("dark_mode"), QRectF(0, 0, 48, 48), Qt::white);
    })));
}

TEST(AppIcons, CodepointListsOfBothFormsAreRead)
{
    // The text mixes both forms: quoted names with a colon and hex value, as in an SCSS map, and
    // bare "name hex" lines. Names may begin with a digit, and "zz" is not hexadecimal, so that
    // entry is dropped without spoiling the others.
    const auto codepoints = parseMaterialCodepoints("$map: (\n\t\"close\": e5cd,\n\t\"10k\": e951,\n)\nadd e145\nbroken: zz\n");
    EXPECT_EQ(codepoints.value(QStringLiteral("close")), char32_t(0xe5cd));
    EXPECT_EQ(codepoints.value(QStringLiteral("10k")), char32_t(0xe951));
    EXPECT_EQ(codepoints.value(QStringLiteral("add")), char32_t(0xe145));
    EXPECT_FALSE(codepoints.contains(QStringLiteral("broken")));
}

TEST(AppIcons, SizeAndColourComeFromTheIconOrItsTheme)
{
    // The icon's own size comes first, then the theme's, then 24. With 20 on the icon and 18 in
    // the theme the result is 20.
    EXPECT_EQ(resolvedIconSize(std::nullopt, {}), 24);
    EXPECT_EQ(resolvedIconSize(std::nullopt, {18.0, {}, {}}), 18);
    EXPECT_EQ(resolvedIconSize(20.0, {18.0, {}, {}}), 20);

    EXPECT_EQ(resolvedIconColor(std::nullopt, {}), QColor(0x9E, 0x9E, 0x9E));
    // A half-transparent colour without a theme opacity is drawn opaque: the alpha is replaced.
    const QColor halfRed(255, 0, 0, 128);
    EXPECT_EQ(resolvedIconColor(halfRed, {}), QColor(255, 0, 0, 255));
    // A theme opacity becomes the alpha of the result: 0.5 over an opaque green keeps the green
    // and halves the alpha.
    const QColor themed = resolvedIconColor(std::nullopt, {{}, QColor(0, 255, 0), 0.5});
    EXPECT_EQ(themed.green(), 255);
    EXPECT_NEAR(themed.alphaF(), 0.5, 0.01);

    QWidget container;
    setIconTheme(&container, {16.0, QColor(1, 2, 3), {}});
    // The icon is given neither size nor colour, so both must come from the theme set on its
    // parent widget; the size hint follows the same 16.
    AppIcon inner(QStringLiteral("add"), std::nullopt, std::nullopt, &container);
    EXPECT_EQ(inner.side(), 16);
    EXPECT_EQ(inner.paintColor(), QColor(1, 2, 3));
    EXPECT_EQ(inner.sizeHint(), QSize(16, 16));
}

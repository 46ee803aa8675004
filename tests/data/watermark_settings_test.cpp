/*
 * Pins down how a WatermarkSettings value travels to and from JSON: defaults for absent keys, the
 * writer's key order, round trips, and which error a bad input raises. Most inputs start from
 * minimalSettings(), have one or two members altered by the small helpers, and go to
 * watermarkSettingsFromJson. Failures come in two kinds: a FormatError has its message compared
 * literally through formatMessage, while a TypeError only has to be thrown. The messages are
 * user-visible text, so rewording one in the reader means changing it here too.
 */
#include "common/errors.h"
#include "common/json.h"
#include "data/watermark_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvalink;
using namespace dorvalink::data;

namespace {

// The smallest object the reader accepts.
Json minimalSettings()
{
    // The five values match the default recipe, so changing a number here breaks the comparison
    // with defaultWatermarkSettings() in MinimalObjectReadsWithDefaults.
    return parseJson(QByteArray(
        R"({"fontSize":40,"opacity":0.3,"rotationDegrees":-45,"protectPdf":true,"requireOpenPassword":false})"));
}

// Works on its own copy and returns it, so calls can be nested to build an input with two faults.
// An existing member is replaced, a new one is added.
Json withMember(Json json, const char* key, const Json& value)
{
    json[key] = value;
    return json;
}

// The value goes through the parser, so its JSON type follows the spelling: "300" gives an
// integer, "300.0" a floating-point number and "\"300\"" a string. The reader treats the three
// differently.
Json withMemberText(const char* key, const char* jsonText) { return withMember(minimalSettings(), key, parseJson(QByteArray(jsonText))); }

Json without(Json json, const char* key)
{
    json.erase(key);
    return json;
}

// Accepted input yields the placeholder text below, so a case that should have failed shows up as
// a message mismatch. Only FormatError is caught; an unrelated exception escapes and fails the
// test.
QString formatMessage(const Json& json)
{
    try {
        watermarkSettingsFromJson(json);
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("<no format error>");
}

// Each field differs from its default, so one forgotten by the writer, the reader, a copy or the
// comparison makes a test fail. A field added to the struct has to be changed here as well. The
// values must also stay within the reader's limits, because the round trip reads them back;
// opacity 0.05, rotation 180 and offset -200 sit right on them.
WatermarkSettings everyFieldChanged()
{
    WatermarkSettings s = defaultWatermarkSettings();
    s.fontFamily = QStringLiteral("Noto Sans CJK KR");
    s.fontPath = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    s.fontSize = 12.5;
    s.opacity = 0.05;
    s.rotationDegrees = 180;
    s.colorRgb = 0xFFFFFF;
    s.anchor = WatermarkAnchor::bottomRight;
    s.textAlignment = WatermarkTextAlignment::right;
    s.offsetX = -200;
    s.offsetY = 17.25;
    s.bold = s.italic = s.underline = s.rasterizePages = true;
    s.rasterDpi = 150;
    s.protectPdf = false;
    s.allowPrinting = false;
    s.allowCopying = s.allowEditing = s.requireOpenPassword = true;
    return s;
}

} // namespace

TEST(WatermarkEnumsTest, NamesAndTextForms)
{
    EXPECT_EQ(watermarkAnchorName(WatermarkAnchor::middleRight), "middleRight");
    EXPECT_EQ(watermarkAnchorText(WatermarkAnchor::topLeft), "WatermarkAnchor.topLeft");
    EXPECT_EQ(watermarkAnchorByName("bottomCenter"), WatermarkAnchor::bottomCenter);
    // Lookup by name is case-sensitive, and an unknown name gives an empty optional rather than a
    // default or an exception.
    EXPECT_EQ(watermarkAnchorByName("Center"), std::nullopt);
    EXPECT_EQ(watermarkTextAlignmentText(WatermarkTextAlignment::right), "WatermarkTextAlignment.right");
    EXPECT_EQ(watermarkTextAlignmentByName("left"), WatermarkTextAlignment::left);
    EXPECT_EQ(watermarkTextAlignmentByName("justify"), std::nullopt);
    // The anchors are numbered 0 to 8 without gaps. If one is added, this bound has to grow or the
    // new name goes untested.
    for (int i = 0; i < 9; ++i) {
        const auto anchor = WatermarkAnchor(i);
        EXPECT_EQ(watermarkAnchorByName(watermarkAnchorName(anchor)), anchor);
    }
}

TEST(WatermarkSettingsTest, MinimalObjectReadsWithDefaults)
{
    const WatermarkSettings s = watermarkSettingsFromJson(minimalSettings());
    EXPECT_EQ(s.fontFamily, QString::fromUtf16(kSystemDefaultFontFamily));
    EXPECT_FALSE(s.fontPath.has_value());
    EXPECT_EQ(s.colorRgb, 0x1F2937);
    EXPECT_EQ(s.anchor, WatermarkAnchor::center);
    EXPECT_EQ(s.textAlignment, WatermarkTextAlignment::center);
    EXPECT_EQ(s.offsetX, 0);
    EXPECT_EQ(s.offsetY, 0);
    EXPECT_FALSE(s.bold || s.italic || s.underline || s.rasterizePages);
    EXPECT_EQ(s.rasterDpi, 300);
    EXPECT_TRUE(s.allowPrinting);
    EXPECT_FALSE(s.allowCopying || s.allowEditing);
    // The minimal object holds exactly the default recipe's values.
    EXPECT_EQ(s, defaultWatermarkSettings());
}

TEST(WatermarkSettingsTest, WriterKeyOrderAndOptionalPath)
{
    // Comparing the whole text pins the key order and the number forms: sizes, angles and offsets
    // are written as doubles (40.0), while the colour is a decimal integer, 0x1F2937 becoming
    // 2042167. An unset fontPath is left out, not written as null.
    EXPECT_EQ(dumpJson(watermarkSettingsToJson(defaultWatermarkSettings())),
              QString::fromUtf8(
                  R"({"fontFamily":"시스템 기본 글꼴","fontSize":40.0,"opacity":0.3,"rotationDegrees":-45.0,)"
                  R"("colorRgb":2042167,"anchor":"center","textAlignment":"center","offsetX":0.0,"offsetY":0.0,)"
                  R"("bold":false,"italic":false,"underline":false,"rasterizePages":false,"rasterDpi":300,)"
                  R"("protectPdf":true,"allowPrinting":true,"allowCopying":false,"allowEditing":false,)"
                  R"("requireOpenPassword":false})"));
    const Json withPath = watermarkSettingsToJson(everyFieldChanged());
    // Iteration follows the order of writing, so a path that is set has to come directly after the
    // family.
    auto key = withPath.begin();
    EXPECT_EQ((key++).key(), "fontFamily");
    EXPECT_EQ(key.key(), "fontPath");
}

TEST(WatermarkSettingsTest, RoundTripAndEquality)
{
    // The trip goes through UTF-8 text and the parser, so it also covers number formatting and the
    // non-ASCII default family name.
    for (const WatermarkSettings& s : {defaultWatermarkSettings(), everyFieldChanged()}) {
        const WatermarkSettings back = watermarkSettingsFromJson(parseJson(dumpJsonUtf8(watermarkSettingsToJson(s))));
        EXPECT_EQ(back, s);
        EXPECT_EQ(watermarkSettingsHash(back), watermarkSettingsHash(s));
    }
    WatermarkSettings pathless = everyFieldChanged();
    pathless.fontPath.reset();
    EXPECT_NE(pathless, everyFieldChanged());
    WatermarkSettings negativeZero = defaultWatermarkSettings();
    // -0.0 and 0.0 compare equal but differ in their sign bit. A hash taken over the raw bits
    // would give two equal settings different hashes.
    negativeZero.offsetX = -0.0;
    EXPECT_EQ(negativeZero, defaultWatermarkSettings());
    EXPECT_EQ(watermarkSettingsHash(negativeZero), watermarkSettingsHash(defaultWatermarkSettings()));
}

TEST(WatermarkSettingsTest, CopiesKeepEveryOtherField)
{
    const WatermarkSettings original = everyFieldChanged();
    EXPECT_EQ(copyWatermarkSettings(original), original);
    // Passing std::nullopt clears the path; it does not mean "keep the old one". Putting both font
    // fields back must then restore the original exactly, which shows that nothing else was
    // touched.
    const WatermarkSettings refonted = copySettingsWithFont(original, QStringLiteral("DejaVu Sans"), std::nullopt);
    EXPECT_EQ(refonted.fontFamily, "DejaVu Sans");
    EXPECT_FALSE(refonted.fontPath.has_value());
    EXPECT_EQ(copySettingsWithFont(refonted, original.fontFamily, original.fontPath), original);
}

// Inputs with two faults fix the order of the checks: resolution, then presence of the numbers,
// then the ranges of font size, opacity and rotation, and last colour and layout. Reordering the
// reader changes which message a user sees.
TEST(WatermarkSettingsTest, FormatErrorsInCheckOrder)
{
    // One message covers colour, anchor, alignment and offset range, so a match here does not tell
    // which of them was refused.
    const QString layout = QStringLiteral("잘못된 색상 또는 배치 설정입니다.");
    // Several values lie just past a limit: 9.9 and 100.1 around 10 to 100, 0.049 and 0.91 around
    // 0.05 to 0.9, and 16777216, one more than 0xFFFFFF. The colour must also be an integer, so
    // 255.0 is refused although it is whole.
    const struct {
        Json input;
        QString message;
    } cases[] = {
        {withMemberText("rasterDpi", "200"), "Invalid image PDF resolution"},
        {withMemberText("rasterDpi", "\"300\""), "Invalid image PDF resolution"},
        // The resolution is checked before anything else.
        {withMember(without(minimalSettings(), "fontSize"), "rasterDpi", 72), "Invalid image PDF resolution"},
        {without(without(minimalSettings(), "fontSize"), "opacity"), "fontSize 값이 없습니다."},
        {withMemberText("opacity", "\"0.3\""), "opacity 값이 없습니다."},
        {withMemberText("rotationDegrees", "null"), "rotationDegrees 값이 없습니다."},
        {withMemberText("offsetX", "null"), "offsetX 값이 없습니다."},
        {withMemberText("offsetY", "true"), "offsetY 값이 없습니다."},
        // A missing offset outranks a bad size.
        {withMember(withMemberText("offsetX", "null"), "fontSize", 5), "offsetX 값이 없습니다."},
        {withMemberText("fontSize", "9.9"), "잘못된 글꼴 크기입니다."},
        {withMemberText("fontSize", "100.1"), "잘못된 글꼴 크기입니다."},
        {withMemberText("opacity", "0.91"), "잘못된 투명도입니다."},
        {withMemberText("opacity", "0.049"), "잘못된 투명도입니다."},
        {withMemberText("rotationDegrees", "-180.5"), "잘못된 회전값입니다."},
        {withMember(withMemberText("fontSize", "1e300"), "colorRgb", -1), "잘못된 글꼴 크기입니다."},
        {withMemberText("colorRgb", "16777216"), layout},
        {withMemberText("colorRgb", "-1"), layout},
        {withMemberText("colorRgb", "255.0"), layout},
        {withMemberText("colorRgb", "\"#FF0000\""), layout},
        {withMemberText("colorRgb", "18446744073709551615"), layout},
        {withMemberText("colorRgb", "1000000000000000000000000000"), layout},
        {withMemberText("anchor", "\"Center\""), layout},
        {withMemberText("anchor", "4"), layout},
        {withMemberText("textAlignment", "\"justify\""), layout},
        {withMemberText("offsetX", "200.5"), layout},
        {withMember(minimalSettings(), "offsetY", -std::numeric_limits<double>::infinity()), layout},
        // Layout checks come before the type checks of the later steps.
        {withMember(withMemberText("anchor", "\"nowhere\""), "bold", "yes"), layout},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMessage(c.input), c.message) << dumpJson(c.input).toStdString();
}

TEST(WatermarkSettingsTest, BoundaryValuesAreAccepted)
{
    // Both ends of each range are allowed. A null rasterDpi, colorRgb or anchor is accepted like
    // an absent one, whereas a null offsetX or offsetY is a format error.
    const char* accepted[][2] = {
        {"fontSize", "10"},      {"fontSize", "100"},      {"opacity", "0.05"},   {"opacity", "0.9"},
        {"rotationDegrees", "-180"}, {"rotationDegrees", "180"}, {"colorRgb", "16777215"}, {"colorRgb", "0"},
        {"offsetX", "200"},      {"offsetX", "-200"},      {"offsetY", "200.0"},  {"rasterDpi", "150"},
        {"rasterDpi", "null"},   {"colorRgb", "null"},     {"anchor", "null"},
    };
    for (const auto& [key, value] : accepted)
        EXPECT_NO_THROW(watermarkSettingsFromJson(withMemberText(key, value))) << key << "=" << value;
    // The loop shows only that nothing was thrown; this line shows that the largest colour also
    // arrives unchanged.
    EXPECT_EQ(watermarkSettingsFromJson(withMemberText("colorRgb", "16777215")).colorRgb, 0xFFFFFF);
}

TEST(WatermarkSettingsTest, NumbersBuiltByCodeAreCheckedToo)
{
    // Values that JSON text cannot carry but a Json built in code can: NaN must never pass a range check.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ordered comparisons with NaN are false, so a check written as size < 10 || size > 100 would
    // let it through. The range has to be stated as a condition that must hold.
    EXPECT_EQ(formatMessage(withMember(minimalSettings(), "fontSize", nan)), "잘못된 글꼴 크기입니다.");
    EXPECT_EQ(formatMessage(withMember(minimalSettings(), "offsetX", nan)), "잘못된 색상 또는 배치 설정입니다.");
    // The u suffix stores an unsigned integer, which has to be read as a number like any other and
    // not refused for its type.
    EXPECT_EQ(watermarkSettingsFromJson(withMember(minimalSettings(), "colorRgb", 255u)).colorRgb, 255);
    EXPECT_EQ(watermarkSettingsFromJson(withMember(minimalSettings(), "rasterDpi", 150u)).rasterDpi, 150);
}

TEST(WatermarkSettingsTest, TypeErrors)
{
    // A rasterDpi of 300.0 belongs here, while 200 and "300" are format errors: its value is an
    // allowed resolution, but its type is not integer. A fontFamily of null is refused too,
    // although leaving the key out gives the default.
    const Json cases[] = {
        withMemberText("rasterDpi", "300.0"),
        withMemberText("fontFamily", "12"),
        withMemberText("fontFamily", "null"),
        withMemberText("fontPath", "[]"),
        withMemberText("bold", "\"true\""),
        withMemberText("allowPrinting", "1"),
        without(minimalSettings(), "protectPdf"),
        withMemberText("protectPdf", "null"),
        withMemberText("requireOpenPassword", "0"),
        parseJson(QByteArray("[]")),
        parseJson(QByteArray("\"settings\"")),
    };
    for (const Json& input : cases)
        EXPECT_THROW(watermarkSettingsFromJson(input), TypeError) << dumpJson(input).toStdString();
}

TEST(WatermarkSettingsTest, FontNamesAreTrimmed)
{
    Json json = withMember(minimalSettings(), "fontFamily", "  Noto Sans\t");
    json["fontPath"] = "   ";
    WatermarkSettings s = watermarkSettingsFromJson(json);
    EXPECT_EQ(s.fontFamily, "Noto Sans");
    EXPECT_FALSE(s.fontPath.has_value());

    // U+3000, the ideographic space, counts as white space too. A family that is empty after
    // trimming falls back to the system default, just as a blank path becomes no path.
    json["fontFamily"] = "  \u3000";
    json["fontPath"] = " /fonts/a.ttf ";
    s = watermarkSettingsFromJson(json);
    EXPECT_EQ(s.fontFamily, QString::fromUtf16(kSystemDefaultFontFamily));
    EXPECT_EQ(s.fontPath, QStringLiteral("/fonts/a.ttf"));
}

TEST(WatermarkSettingsTest, OptionalFlagsAndIgnoredKeys)
{
    Json json = minimalSettings();
    // Null stands for the default, which is true for this flag; reading it as false would silently
    // forbid printing.
    json["allowPrinting"] = nullptr;
    json["bold"] = true;
    json["unknown"] = Json::array({1, 2, 3});
    json["version"] = "anything";
    const WatermarkSettings s = watermarkSettingsFromJson(json);
    EXPECT_TRUE(s.allowPrinting);
    EXPECT_TRUE(s.bold);
}

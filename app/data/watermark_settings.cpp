/*
 * Provides the default watermark settings, their comparison and hash, and their JSON form. Reading
 * is the strict side: it collects the numbers, tests their ranges, then resolves colour, anchor,
 * alignment and offsets, and finally takes the font and the flags, throwing at the first failure.
 * A new field has to be added to the comparison, the hash, the writer and the reader alike, as
 * each lists the fields by hand.
 */
#include "data/watermark_settings.h"

#include "common/errors.h"
#include "common/text.h"
#include "data/json_fields.h"

#include <QHashFunctions>

#include <cmath>

namespace dorvalink::data {

namespace {

// Serves both as the colour of the default settings and as the fallback when stored settings carry
// no colour.
constexpr int kDefaultColorRgb = 0x1F2937;
constexpr int kMaxColorRgb = 0xFFFFFF;
constexpr double kMaxOffset = 200;

[[noreturn]] void throwFormat(const QString& message) { throw FormatError(message); }

// Colour, anchor, alignment and offset failures share this one message. Being noreturn, it lets
// the checks below end in a call without a return value.
[[noreturn]] void throwLayoutError() { throwFormat(QStringLiteral("잘못된 색상 또는 배치 설정입니다.")); }

// Inclusive range test written so that NaN (possible in values built by code) is refused too.
bool inRange(double value, double low, double high) { return value >= low && value <= high; }

int readRasterDpi(const Json& json)
{
    const Json* member = jsonMember(json, "rasterDpi");
    if (isAbsentOrNull(member))
        return 300;
    const std::optional<double> value = jsonNumber(*member);
    // The value is tested before the JSON type: 200 raises FormatError, while 150.0 passes this
    // test and then raises TypeError below because it is not stored as an integer.
    if (!value || (*value != 150 && *value != 300))
        throwFormat(QStringLiteral("Invalid image PDF resolution"));
    if (!member->is_number_integer())
        throw TypeError(QStringLiteral("\"rasterDpi\" must be an integer"));
    return int(*value);
}

// A missing member and one that yields no number fail alike, with the key at the start of the
// message.
double readRequiredNumber(const Json& json, const char* key)
{
    const Json* member = jsonMember(json, key);
    const std::optional<double> value = member ? jsonNumber(*member) : std::nullopt;
    if (!value)
        throwFormat(QLatin1String(key) + QStringLiteral(" 값이 없습니다."));
    return *value;
}

// Only an absent key means 0. A key that is present must hold a number, so a wrong type is refused
// instead of being read as no offset.
double readOffset(const Json& json, const char* key)
{
    return jsonMember(json, key) == nullptr ? 0.0 : readRequiredNumber(json, key);
}

// The colour is kept as JSON until the layout check, which refuses anything but an integer in range.
int checkedColor(const Json* member)
{
    if (isAbsentOrNull(member))
        return kDefaultColorRgb;
    // Unsigned values are handled first because is_number_integer is true for them too, and a very
    // large one could turn negative when read as signed. The comparison runs in the unsigned type
    // before narrowing to int: 16777215 (0xFFFFFF) passes, 16777216 is refused.
    if (member->is_number_unsigned()) {
        const auto value = member->get<Json::number_unsigned_t>();
        if (value > Json::number_unsigned_t(kMaxColorRgb))
            throwLayoutError();
        return int(value);
    }
    if (member->is_number_integer()) {
        const auto value = member->get<Json::number_integer_t>();
        if (value < 0 || value > kMaxColorRgb)
            throwLayoutError();
        return int(value);
    }
    // Fractional numbers, texts and other types end up here, so even 255.0 is refused.
    throwLayoutError();
}

// Shared by the anchor and the text alignment, which works because both enums have a `center`
// enumerator to fall back on. An unknown name is an error and does not fall back.
template <typename Enum>
Enum checkedEnum(const Json* member, std::optional<Enum> (*byName)(const QString&))
{
    if (isAbsentOrNull(member))
        return Enum::center;
    if (!member->is_string())
        throwLayoutError();
    const std::optional<Enum> value = byName(jsonToQString(*member));
    if (!value)
        throwLayoutError();
    return *value;
}

void checkOffset(double offset)
{
    // The finite test is needed for NaN, since NaN > 200 is false and would slip through the
    // second comparison. Exactly 200 and -200 are accepted.
    if (!std::isfinite(offset) || std::abs(offset) > kMaxOffset)
        throwLayoutError();
}

// A trimmed text, or none when missing or blank.
std::optional<QString> readTrimmedText(const Json& json, const char* key)
{
    const Json* member = jsonMember(json, key);
    if (member == nullptr)
        return std::nullopt;
    // A member that is present but not a text is an error. Only a missing key or a blank text
    // gives none.
    if (!member->is_string())
        throw TypeError(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    const QString trimmed = trimText(jsonToQString(*member));
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// 0.0 and -0.0 compare equal, so they must hash alike.
std::size_t hashReal(double value, std::size_t seed) { return ::qHash(value == 0.0 ? 0.0 : value, seed); }

} // namespace

const WatermarkSettings& defaultWatermarkSettings()
{
    // Built once on first use and shared by reference afterwards. Fields not assigned here keep
    // the struct's initial values: no font path, zero offsets, and false for the remaining flags.
    static const WatermarkSettings defaults = [] {
        WatermarkSettings settings;
        settings.fontFamily = QString::fromUtf16(kSystemDefaultFontFamily);
        settings.fontSize = 40;
        settings.opacity = 0.3;
        settings.rotationDegrees = -45;
        settings.colorRgb = kDefaultColorRgb;
        settings.anchor = WatermarkAnchor::center;
        settings.textAlignment = WatermarkTextAlignment::center;
        settings.rasterDpi = 300;
        settings.protectPdf = true;
        settings.allowPrinting = true;
        return settings;
    }();
    return defaults;
}

// Reals are compared exactly, without tolerance, so 0.3 and 0.30001 are different settings.
// Settings holding a NaN are not even equal to themselves.
bool watermarkSettingsEquals(const WatermarkSettings& a, const WatermarkSettings& b)
{
    return a.fontFamily == b.fontFamily && a.fontPath == b.fontPath && a.fontSize == b.fontSize
        && a.opacity == b.opacity && a.rotationDegrees == b.rotationDegrees && a.colorRgb == b.colorRgb
        && a.anchor == b.anchor && a.textAlignment == b.textAlignment && a.offsetX == b.offsetX
        && a.offsetY == b.offsetY && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline
        && a.rasterizePages == b.rasterizePages && a.rasterDpi == b.rasterDpi && a.protectPdf == b.protectPdf
        && a.allowPrinting == b.allowPrinting && a.allowCopying == b.allowCopying
        && a.allowEditing == b.allowEditing && a.requireOpenPassword == b.requireOpenPassword;
}

// Covers the same fields as watermarkSettingsEquals, so equal settings get equal hashes. Each step
// feeds the previous result in as the seed, which makes the order of fields matter.
std::size_t watermarkSettingsHash(const WatermarkSettings& s)
{
    QtPrivate::QHashCombine combine;
    std::size_t seed = 0;
    seed = combine(seed, s.fontFamily);
    // Hashing the presence of a path separately keeps "no path" apart from an empty path, which
    // the next line alone would treat alike.
    seed = combine(seed, s.fontPath.has_value());
    seed = combine(seed, s.fontPath.value_or(QString()));
    seed = hashReal(s.fontSize, seed);
    seed = hashReal(s.opacity, seed);
    seed = hashReal(s.rotationDegrees, seed);
    seed = combine(seed, s.colorRgb);
    seed = combine(seed, int(s.anchor));
    seed = combine(seed, int(s.textAlignment));
    seed = hashReal(s.offsetX, seed);
    seed = hashReal(s.offsetY, seed);
    for (const bool flag : {s.bold, s.italic, s.underline, s.rasterizePages})
        seed = combine(seed, flag);
    seed = combine(seed, s.rasterDpi);
    for (const bool flag : {s.protectPdf, s.allowPrinting, s.allowCopying, s.allowEditing, s.requireOpenPassword})
        seed = combine(seed, flag);
    return seed;
}

WatermarkSettings copyWatermarkSettings(const WatermarkSettings& settings) { return settings; }

// Family and path are replaced together, so passing no path clears the old one and the new family
// is never paired with the former font's file.
WatermarkSettings copySettingsWithFont(const WatermarkSettings& settings, const QString& fontFamily,
                                       const std::optional<QString>& fontPath)
{
    WatermarkSettings copy = settings;
    copy.fontFamily = fontFamily;
    copy.fontPath = fontPath;
    return copy;
}

Json watermarkSettingsToJson(const WatermarkSettings& s)
{
    Json json = Json::object();
    json["fontFamily"] = jsonString(s.fontFamily);
    if (s.fontPath)
        json["fontPath"] = jsonString(*s.fontPath);
    json["fontSize"] = s.fontSize;
    json["opacity"] = s.opacity;
    json["rotationDegrees"] = s.rotationDegrees;
    json["colorRgb"] = s.colorRgb;
    json["anchor"] = jsonString(watermarkAnchorName(s.anchor));
    json["textAlignment"] = jsonString(watermarkTextAlignmentName(s.textAlignment));
    json["offsetX"] = s.offsetX;
    json["offsetY"] = s.offsetY;
    json["bold"] = s.bold;
    json["italic"] = s.italic;
    json["underline"] = s.underline;
    json["rasterizePages"] = s.rasterizePages;
    json["rasterDpi"] = s.rasterDpi;
    // This flag and requireOpenPassword must be written even when false, because the reader
    // requires both and has no default for them.
    json["protectPdf"] = s.protectPdf;
    json["allowPrinting"] = s.allowPrinting;
    json["allowCopying"] = s.allowCopying;
    json["allowEditing"] = s.allowEditing;
    json["requireOpenPassword"] = s.requireOpenPassword;
    return json;
}

WatermarkSettings watermarkSettingsFromJson(const Json& json)
{
    requireObject(json, "Watermark settings");
    WatermarkSettings s;
    // The reading order decides which error is raised when several apply. With a font size of 5
    // and no opacity, the missing opacity is reported, because all required numbers are read
    // before any range is tested.
    s.rasterDpi = readRasterDpi(json);
    s.fontSize = readRequiredNumber(json, "fontSize");
    s.opacity = readRequiredNumber(json, "opacity");
    s.rotationDegrees = readRequiredNumber(json, "rotationDegrees");
    const Json* color = jsonMember(json, "colorRgb");
    const Json* anchor = jsonMember(json, "anchor");
    const Json* alignment = jsonMember(json, "textAlignment");
    s.offsetX = readOffset(json, "offsetX");
    s.offsetY = readOffset(json, "offsetY");

    // The limits themselves are valid: sizes 10 and 100 pass, 9.9 does not.
    if (!inRange(s.fontSize, 10, 100))
        throwFormat(QStringLiteral("잘못된 글꼴 크기입니다."));
    if (!inRange(s.opacity, 0.05, 0.9))
        throwFormat(QStringLiteral("잘못된 투명도입니다."));
    if (!inRange(s.rotationDegrees, -180, 180))
        throwFormat(QStringLiteral("잘못된 회전값입니다."));

    s.colorRgb = checkedColor(color);
    s.anchor = checkedEnum<WatermarkAnchor>(anchor, &watermarkAnchorByName);
    s.textAlignment = checkedEnum<WatermarkTextAlignment>(alignment, &watermarkTextAlignmentByName);
    checkOffset(s.offsetX);
    checkOffset(s.offsetY);

    // A missing or blank family becomes the system default name, whereas a blank path becomes
    // none.
    s.fontFamily = readTrimmedText(json, "fontFamily").value_or(QString::fromUtf16(kSystemDefaultFontFamily));
    s.fontPath = readTrimmedText(json, "fontPath");

    s.bold = optionalBool(json, "bold", false);
    s.italic = optionalBool(json, "italic", false);
    s.underline = optionalBool(json, "underline", false);
    s.rasterizePages = optionalBool(json, "rasterizePages", false);
    // Absent printing permission reads as allowed, unlike the struct's own initial false. Copying
    // and editing read as not allowed.
    s.allowPrinting = optionalBool(json, "allowPrinting", true);
    s.allowCopying = optionalBool(json, "allowCopying", false);
    s.allowEditing = optionalBool(json, "allowEditing", false);

    // Protection and the open password have no fallback: settings that do not state them are
    // refused.
    s.protectPdf = requireBool(json, "protectPdf");
    s.requireOpenPassword = requireBool(json, "requireOpenPassword");
    return s;
}

} // namespace dorvalink::data

/*
 * Tests the stored form of watermark presets, for a single preset and for the whole collection
 * with its last used settings. Small builders make valid JSON, and each test then damages one part
 * and looks at the result. Bad content is a FormatError, whose exact message is compared, while
 * most wrong JSON types are a TypeError. Where an input has two faults, the expected message also
 * pins the order in which the reader checks.
 */
#include "common/errors.h"
#include "common/json.h"
#include "data/saved_presets.h"
#include "data/workspace_bundle.h"

#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <string>

using namespace dorvalink;
using namespace dorvalink::data;

// A defaulted comparison is silently deleted when a member has none; later merges compare whole bundles.
static_assert(std::equality_comparable<WorkspaceBundle>);
static_assert(std::equality_comparable<SavedPresets>);
static_assert(std::equality_comparable<ContactLibrary>);

namespace {

// These values must equal defaultWatermarkSettings(), because the reading test compares the parsed
// settings with it.
const char* kSettings =
    R"({"fontSize":40,"opacity":0.3,"rotationDegrees":-45,"protectPdf":true,"requireOpenPassword":false})";

Json recipe(const std::string& id, const std::string& name)
{
    return {{"id", id}, {"name", name}, {"settings", parseJson(QByteArray(kSettings))}};
}

Json collection(const Json& presets) { return {{"version", 1}, {"presets", presets}}; }

// The marker text makes a missing error visible in a comparison. A TypeError is not caught here
// and fails the calling test.
QString formatMessage(const std::function<void()>& read)
{
    try {
        read();
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("<no format error>");
}

WatermarkPreset sampleRecipe(const QString& id, const QString& name)
{
    // The settings differ from the defaults in two fields, so a reader or copy that fell back to
    // defaults would not compare equal.
    WatermarkSettings settings = defaultWatermarkSettings();
    settings.fontPath = QStringLiteral("/fonts/기본.ttf");
    settings.opacity = 0.5;
    return WatermarkPreset{id, name, settings};
}

} // namespace

TEST(WatermarkPresetTest, ReadTrimsAndChecksIdentity)
{
    const WatermarkPreset read = watermarkPresetFromJson(recipe("  id-1 ", "\t회의록 "));
    EXPECT_EQ(read.id, "id-1");
    // Spaces and tabs around the id and name are removed on reading.
    EXPECT_EQ(read.name, "회의록");
    EXPECT_EQ(read.settings, defaultWatermarkSettings());

    Json badSettings = recipe("id", "name");
    badSettings["settings"]["opacity"] = 2;
    // This one has two faults, and the message about the id or name is expected, so identity is
    // checked before the settings are read.
    Json blankIdBadSettings = recipe("  ", "name");
    blankIdBadSettings["settings"]["opacity"] = 2;
    Json noId = recipe("x", "name");
    // A missing id gives the same message as a blank one, whereas an id of the wrong type, tried
    // further down, is a TypeError.
    noId.erase("id");
    EXPECT_EQ(formatMessage([&] { watermarkPresetFromJson(blankIdBadSettings); }), "프리셋 ID 또는 이름이 없습니다.");
    EXPECT_EQ(formatMessage([&] { watermarkPresetFromJson(noId); }), "프리셋 ID 또는 이름이 없습니다.");
    EXPECT_EQ(formatMessage([&] { watermarkPresetFromJson(recipe("id", "")); }), "프리셋 ID 또는 이름이 없습니다.");
    EXPECT_EQ(formatMessage([&] { watermarkPresetFromJson(badSettings); }), "잘못된 투명도입니다.");

    Json numericId = recipe("x", "name");
    numericId["id"] = 7;
    // Unlike a missing id, missing settings are a TypeError, the same as settings of the wrong
    // kind.
    Json noSettings = recipe("x", "name");
    noSettings.erase("settings");
    Json listSettings = recipe("x", "name");
    listSettings["settings"] = Json::array();
    for (const Json& input : {numericId, noSettings, listSettings})
        EXPECT_THROW(watermarkPresetFromJson(input), TypeError) << dumpJson(input).toStdString();
}

TEST(WatermarkPresetTest, CopyReplacesOnlyWhatIsGiven)
{
    const WatermarkPreset original = sampleRecipe("id", "Name");
    EXPECT_EQ(copyWatermarkPreset(original), original);
    // An argument that is not given means keep the old value, so the id and settings must come
    // through unchanged.
    const WatermarkPreset renamed = copyWatermarkPreset(original, QStringLiteral("Other"));
    EXPECT_EQ(renamed.id, "id");
    EXPECT_EQ(renamed.name, "Other");
    EXPECT_EQ(renamed.settings, original.settings);
    // The name is skipped with std::nullopt to reach the settings, and must stay as it was.
    const WatermarkPreset resettled = copyWatermarkPreset(original, std::nullopt, defaultWatermarkSettings());
    EXPECT_EQ(resettled.name, "Name");
    EXPECT_EQ(resettled.settings, defaultWatermarkSettings());
}

TEST(SavedPresetsTest, WriterKeyOrderAndRoundTrip)
{
    // Without last used settings the key is left out, not written as null.
    EXPECT_EQ(dumpJson(savedPresetsToJson(SavedPresets{})), R"({"version":1,"presets":[]})");
    EXPECT_EQ(savedPresetsFromJson(parseJson(QByteArray(R"({"version":1,"presets":[]})"))), SavedPresets{});

    SavedPresets saved;
    saved.lastUsed = defaultWatermarkSettings();
    // Beta stands before Alpha, so sorting by id or name in the writer or reader would break the
    // comparisons below.
    saved.presets = {sampleRecipe("b", "Beta"), sampleRecipe("a", "Alpha")};
    const Json json = savedPresetsToJson(saved);
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, (QStringList{"version", "lastUsed", "presets"}));
    // The first 32 characters end inside the settings key, which pins the order id, name, settings
    // without repeating the settings.
    EXPECT_EQ(QString::fromStdString(json["presets"][0].dump()).left(32), R"({"id":"b","name":"Beta","setting)");
    EXPECT_EQ(savedPresetsFromJson(parseJson(dumpJsonUtf8(json))), saved);
}

TEST(SavedPresetsTest, CollectionErrors)
{
    // A version that is too high, of the wrong type or missing gives one and the same message.
    // Here a wrong type is a FormatError, unlike in most other fields.
    Json twoVersion = collection(Json::array());
    twoVersion["version"] = 2;
    Json textVersion = collection(Json::array());
    textVersion["version"] = "1";
    Json noVersion = collection(Json::array());
    noVersion.erase("version");
    Json realVersion = collection(Json::array());
    realVersion["version"] = 1.0;
    // presets as an object and no presets at all are treated alike.
    Json objectPresets = collection(Json::object());
    Json noPresets = collection(Json::array());
    noPresets.erase("presets");

    const struct {
        Json input;
        QString message;
    } cases[] = {
        {twoVersion, "지원하지 않는 프리셋 저장 버전입니다."},
        {textVersion, "지원하지 않는 프리셋 저장 버전입니다."},
        {noVersion, "지원하지 않는 프리셋 저장 버전입니다."},
        {objectPresets, "프리셋 목록이 없습니다."},
        {noPresets, "프리셋 목록이 없습니다."},
        {collection({recipe("a", "Report"), recipe("b", "REPORT")}), "중복된 프리셋이 있습니다."},
        {collection({recipe("a", "Ärger"), recipe("b", "äRGER")}), "중복된 프리셋이 있습니다."},
        {collection({recipe("a", "One"), recipe(" a", "Two")}), "중복된 프리셋이 있습니다."},
        // The first failing recipe decides, before duplicates are looked for.
        {collection({recipe("a", "x"), recipe("a", "x"), recipe("", "y")}), "프리셋 ID 또는 이름이 없습니다."},
    };
    // In the duplicate cases names match without regard to case, beyond ASCII too, as with Ärger
    // and äRGER. Ids are compared after trimming, so "a" and " a" collide although the names
    // differ.
    for (const auto& c : cases)
        EXPECT_EQ(formatMessage([&] { savedPresetsFromJson(c.input); }), c.message) << dumpJson(c.input).toStdString();
    // The version is compared by value: 1.0 passes as 1, even though the parser keeps reals and
    // integers apart.
    EXPECT_NO_THROW(savedPresetsFromJson(realVersion));

    Json badLastUsed = collection(Json::array());
    badLastUsed["lastUsed"] = "settings";
    EXPECT_THROW(savedPresetsFromJson(badLastUsed), TypeError);
    // A list entry that is not an object is a TypeError, even after a valid preset.
    EXPECT_THROW(savedPresetsFromJson(collection({recipe("a", "x"), 5})), TypeError);
    Json nullLastUsed = collection(Json::array());
    // A null lastUsed reads as not set, while the text above is an error.
    nullLastUsed["lastUsed"] = nullptr;
    EXPECT_FALSE(savedPresetsFromJson(nullLastUsed).lastUsed.has_value());
}

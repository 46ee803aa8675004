/*
 * Checks how recipe fonts are resolved against a list of installed fonts, first for single
 * settings, then for saved presets and workspace bundles. The settings are built from the same
 * defaults and differ in family and path alone, so comparing whole settings shows that nothing
 * else was touched. A font counts as changed when it falls back to the system default, not when an
 * installed font of the same family takes its place.
 */
#include "engine/fonts/recipe_font_resolution.h"

#include "font_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::engine;
using namespace dorvalink::test;

namespace {

const QString kSystem = QString::fromUtf16(data::kSystemDefaultFontFamily);

// A nullopt path means that the settings name a family without a file.
data::WatermarkSettings withFont(const QString& family, std::optional<QString> path)
{
    return data::copySettingsWithFont(data::defaultWatermarkSettings(), family, std::move(path));
}

} // namespace

TEST(RecipeFontResolutionTest, MissingFontsTakeTheInstalledFamilyOrTheSystemDefault)
{
    const TempDir dir;
    // An empty cmap is enough here, as the cases turn on whether the file exists and not on what
    // it covers.
    const QString present = dir.writeFile(QStringLiteral("Present.ttf"), fontWithCmap({}));
    const QString installedNoto = dir.writeFile(QStringLiteral("NotoSansKR.otf"), fontWithCmap({}));
    // Other.ttf is never written. It stands first in the list, so taking the first choice blindly
    // would fail the cases that expect NotoSansKR.
    const QList<SystemFontEntry> choices{{QStringLiteral("Other"), dir.filePath(QStringLiteral("Other.ttf"))},
                                         {QStringLiteral("NotoSansKR"), installedNoto}};
    struct Case {
        const char* name;
        data::WatermarkSettings settings;
        // False also where family and path are rewritten to an installed match: "Noto Sans KR" and
        // "noto_sans-kr.ttf" both become "NotoSansKR" and stay unchanged in this sense.
        bool changed;
        QString family;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {"file present, family unknown", withFont(QStringLiteral("Nothing Like It"), present), false, QStringLiteral("Nothing Like It"), present},
        {"file gone, family installed", withFont(QStringLiteral("Noto Sans KR"), QStringLiteral("/gone/NotoSansKR.otf")), false,
         QStringLiteral("NotoSansKR"), installedNoto},
        {"no file, family installed", withFont(QStringLiteral("noto_sans-kr.ttf"), std::nullopt), false, QStringLiteral("NotoSansKR"), installedNoto},
        {"file gone, family unknown", withFont(QStringLiteral("Gone Sans"), QStringLiteral("/gone/GoneSans.ttf")), true, kSystem, std::nullopt},
        {"imported path naming a device", withFont(QStringLiteral("Zero"), QStringLiteral("/dev/zero")), true, kSystem, std::nullopt},
        {"system default stays", withFont(kSystem, std::nullopt), false, kSystem, std::nullopt},
        {"system family with a stale path", withFont(kSystem, QStringLiteral("/gone/x.ttf")), true, kSystem, std::nullopt},
    };
    for (const Case& c : cases) {
        const ResolvedRecipeFont resolved = resolveRecipeFont(choices, c.settings);
        EXPECT_EQ(resolved.changed, c.changed) << c.name;
        EXPECT_EQ(resolved.settings.fontFamily, c.family) << c.name;
        EXPECT_EQ(resolved.settings.fontPath, c.path) << c.name;
        // Putting the original family and path back must give the original settings, which proves
        // that the other fields came through intact.
        EXPECT_EQ(data::copySettingsWithFont(resolved.settings, c.settings.fontFamily, c.settings.fontPath), c.settings) << c.name;
    }
}

TEST(RecipeFontResolutionTest, PresetsAndBundlesCountEveryReplacedFont)
{
    const data::WatermarkSettings gone = withFont(QStringLiteral("Gone Sans"), QStringLiteral("/gone/GoneSans.ttf"));
    const data::WatermarkSettings fine = withFont(kSystem, std::nullopt);
    data::SavedPresets saved;
    saved.lastUsed = gone;
    saved.presets = {{QStringLiteral("a"), QStringLiteral("First"), gone}, {QStringLiteral("b"), QStringLiteral("Second"), fine},
                     {QStringLiteral("c"), QStringLiteral("Third"), gone}};
    // With no installed choices, a missing font can end only at the system default.
    const ResolvedPresetFonts presets = resolvePresetFonts({}, saved);
    // lastUsed, First and Third are replaced. Second already has the system default and is not
    // counted.
    EXPECT_EQ(presets.changedCount, 3);
    ASSERT_EQ(presets.presets.presets.size(), 3);
    EXPECT_EQ(presets.presets.presets[2].id, QStringLiteral("c"));
    EXPECT_EQ(presets.presets.presets[2].name, QStringLiteral("Third"));
    // Equal to fine as a whole, since gone and fine differ in their font alone.
    EXPECT_EQ(presets.presets.presets[2].settings, fine);
    EXPECT_EQ(presets.presets.lastUsed, fine);
    EXPECT_EQ(resolvePresetFonts({}, data::SavedPresets{}).changedCount, 0);

    data::WorkspaceBundle bundle;
    bundle.kind = data::WorkspaceBackupKind::share;
    // The repeated id shows that the list is carried over as it is, without removing duplicates.
    bundle.taskRecipientIds = {QStringLiteral("x"), QStringLiteral("x")};
    bundle.presets = saved.presets;
    const ResolvedBundleFonts resolved = resolveBundleFonts({}, bundle);
    // First and Third. The bundle has no lastSettings, so nothing is added for them, and they must
    // stay unset.
    EXPECT_EQ(resolved.changedCount, 2);
    EXPECT_EQ(resolved.bundle.kind, data::WorkspaceBackupKind::share);
    EXPECT_EQ(resolved.bundle.taskRecipientIds, bundle.taskRecipientIds);
    EXPECT_FALSE(resolved.bundle.lastSettings.has_value());
    EXPECT_EQ(resolved.bundle.presets[0].settings, fine);
}

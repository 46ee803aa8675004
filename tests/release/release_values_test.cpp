// Package versions and the release check's stored record.
#include "account/release/package_version.h"
#include "account/release/release_check_state.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using namespace dorvalink::test;

// Each text is parsed once and only the presence of a result is compared; the round trip after the
// loop is what checks the parsed numbers.
TEST(PackageVersion, OnlyCanonicalFullFormsAreVersions)
{
    // The date rows hold the calendar rule from both sides: 2023.4.31 fails because April has 30
    // days, while 2023.13.1 passes because 13 is no month. The last row has twenty digits, more
    // than a 64-bit integer holds, so it covers overflow in the number conversion as well as the
    // 65,535 limit.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"0.0.0+1", true},
        {"65535.65535.65535+65535", true},
        {"2024.2.29+1", true},   // a date version on a leap day
        {"1.0.2+0", false},      // build 0
        {"1.0.2", false},        // no build
        {"65536.0.0+1", false},  // over 65,535
        {"1.0.0+65536", false},
        {"01.0.0+1", false},     // leading zero
        {"2024.2.30+1", false},  // no such day
        {"2023.4.31+1", false},
        {"2023.13.1+1", true},   // not a date
        {"1.0.0+1 ", false},
        {"１.0.0+1", false},      // a full-width digit
        {"99999999999999999999.0.0+1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePackageVersion(QString::fromUtf8(c.text)).has_value(), c.accepted) << c.text;

    // The 10 shows that a zero after another digit is kept and is not taken for a leading zero.
    const PackageVersion version = *parsePackageVersion(QStringLiteral("3.10.0+42"));
    EXPECT_EQ(formatPackageVersion(version), QStringLiteral("3.10.0+42"));
    EXPECT_EQ(formatVersionCore(version), QStringLiteral("3.10.0"));
    EXPECT_FALSE(parsePackageVersion(std::nullopt));
}

TEST(ReleaseCheckRecord, IsWrittenInKeyOrderWithUtcTimes)
{
    auto store = std::make_shared<platform::InMemoryPreferencesStore>();
    // The offset is 3600 s east of UTC, so 19:30:05.120 here must be stored as 18:30:05.120Z.
    const QDateTime local(QDate(2026, 12, 17), QTime(19, 30, 5, 120), QTimeZone(3600));
    ReleaseCheckState state;
    state.hiddenPackageVersion = QStringLiteral("2.0.0+3");
    // The attempt time comes in through the copy; `state` itself holds only the hidden version.
    ASSERT_TRUE(runTask(saveReleaseCheckState(store, copyReleaseCheckState(state, local))));

    // The whole text is compared, so key order, milliseconds and the explicit null of an empty
    // field are all part of the stored format.
    EXPECT_EQ(store->getString(QString::fromLatin1(kReleaseCheckStateKey))->toStdString(),
              R"({"lastAutoAttemptAt":"2026-12-17T18:30:05.120Z","hiddenPackageVersion":"2.0.0+3","deferredUntil":null})");
    const ReleaseCheckState loaded = runTask(loadReleaseCheckState(store));
    // QDateTime compares instants, so the UTC time read back equals the local one.
    EXPECT_EQ(loaded.lastAutoAttemptAt, local);
    EXPECT_EQ(loaded.hiddenPackageVersion, state.hiddenPackageVersion);
    EXPECT_FALSE(loaded.deferredUntil);
}

TEST(ReleaseCheckRecord, DamagedRecordsAreRemovedAndReadAsEmpty)
{
    const QString key = QString::fromLatin1(kReleaseCheckStateKey);
    // The last row stores a bool, so the type is already wrong before there is any JSON to read.
    const struct {
        const char* name;
        platform::PreferenceValue stored;
    } cases[] = {
        {"a fourth key", QStringLiteral(R"({"lastAutoAttemptAt":null,"hiddenPackageVersion":null,"deferredUntil":null,"x":1})")},
        {"a missing key", QStringLiteral(R"({"lastAutoAttemptAt":null,"hiddenPackageVersion":null})")},
        {"a time without Z",
         QStringLiteral(R"({"lastAutoAttemptAt":"2026-12-17T18:30:05.120","hiddenPackageVersion":null,"deferredUntil":null})")},
        {"a time that is a number", QStringLiteral(R"({"lastAutoAttemptAt":5,"hiddenPackageVersion":null,"deferredUntil":null})")},
        {"hidden version 1.02.3+1",
         QStringLiteral(R"({"lastAutoAttemptAt":null,"hiddenPackageVersion":"1.02.3+1","deferredUntil":null})")},
        {"not JSON", QStringLiteral("{")},
        {"a list", QStringLiteral("[]")},
        {"a boolean instead of text", true},
    };
    for (const auto& c : cases) {
        // A fresh store per row holds just the damaged value, so its absence afterwards is the
        // work of this load.
        auto store = std::make_shared<platform::InMemoryPreferencesStore>(QMap<QString, platform::PreferenceValue>{{key, c.stored}});
        EXPECT_EQ(runTask(loadReleaseCheckState(store)), ReleaseCheckState{}) << c.name;
        EXPECT_FALSE(store->containsKey(key)) << c.name;
    }
}

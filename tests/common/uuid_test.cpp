/*
 * Checks the shape of default ids and that a ScopedUuidGenerator replaces them only while it is in
 * scope.
 */
#include "common/uuid.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace dorvalink;

TEST(UuidTest, DefaultIsVersion4AndGeneratorCanBeInjected)
{
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant.
    const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(v4.match(newUuidV4()).hasMatch());
    {
        int next = 0;
        ScopedUuidGenerator fixed([&] { return QStringLiteral("id-%1").arg(next++); });
        EXPECT_EQ(newUuidV4(), QStringLiteral("id-0"));
        EXPECT_EQ(newUuidV4(), QStringLiteral("id-1"));
    }
    EXPECT_TRUE(v4.match(newUuidV4()).hasMatch());
}

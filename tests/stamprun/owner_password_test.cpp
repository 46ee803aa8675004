/*
 * Checks that an owner password is 32 characters from 0-9 and a-f, and that two calls in
 * succession differ.
 */
#include "engine/run/owner_password.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace dorvalink::engine;

TEST(OwnerPassword, IsThirtyTwoLowercaseHexDigitsAndNeverRepeats)
{
    const QString first = newOwnerPassword();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, newOwnerPassword());
}

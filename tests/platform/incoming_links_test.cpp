// The intake of links the system hands to the app.
#include "platform/incoming_links.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink::platform;

TEST(IncomingLinks, ALinkBeforeAnyListenerWaitsForTheFirstAndListenersHearFromTheEventLoop)
{
    IncomingLinks::instance().reset();
    deliverIncomingLink(QUrl(QStringLiteral("dorvalink://login-callback?code=early")));
    QTest::qWait(10);

    QList<QUrl> first;
    QList<QUrl> second;
    IncomingLinkSubscription one = IncomingLinks::instance().listen([&](const QUrl& link) { first.append(link); });
    EXPECT_TRUE(first.isEmpty()); // never inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.size() == 1; }));
    EXPECT_EQ(first.first().query(), QStringLiteral("code=early"));

    IncomingLinkSubscription two = IncomingLinks::instance().listen([&](const QUrl& link) { second.append(link); });
    deliverIncomingLink(QUrl(QStringLiteral("dorvalink://login-callback?code=later")));
    EXPECT_EQ(first.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.size() == 2 && second.size() == 1; }));
    EXPECT_TRUE(second.first().query().contains(u"later")); // the kept link went to the first listener only

    one.cancel();
    IncomingLinkSubscription moved = std::move(two);
    EXPECT_FALSE(two.isActive());
    deliverIncomingLink(QUrl(QStringLiteral("dorvalink://login-callback?code=last")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.size() == 2; }));
    EXPECT_EQ(first.size(), 2);

    moved.cancel();
    EXPECT_FALSE(IncomingLinks::instance().hasListeners());
    IncomingLinks::instance().reset();
}

// The intake of links the system hands to the app.
#include "platform/incoming_links.h"
#include "support/incoming_links_drain.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink::platform;
using dorvalink::test::IncomingLinksTest;

TEST_F(IncomingLinksTest, ALinkBeforeAnyListenerWaitsForTheFirstAndListenersHearFromTheEventLoop)
{
    deliverIncomingLink(QUrl(QStringLiteral("dorvalink://login-callback?code=early")));
    QCoreApplication::processEvents(); // nobody listens: the link stays kept through the event loop's turn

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
}

TEST_F(IncomingLinksTest, AResetForgetsTheLinksOnTheirWayToAListener)
{
    QList<QUrl> heard;
    {
        IncomingLinkSubscription leaving = IncomingLinks::instance().listen([&](const QUrl& link) { heard.append(link); });
        deliverIncomingLink(QUrl(QStringLiteral("dorvalink://login-callback?code=in-flight")));
    }
    IncomingLinks::instance().reset();
    IncomingLinkSubscription next = IncomingLinks::instance().listen([&](const QUrl& link) { heard.append(link); });
    QCoreApplication::processEvents(); // the hand-out queued before the reset comes to nothing
    EXPECT_TRUE(heard.isEmpty());
}

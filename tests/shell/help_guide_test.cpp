// The in-app guide: which addresses it may use, which entries it keeps, how its downloads are bounded,
// and the catalog's load and fallbacks.
#include "common/errors.h"
#include "common/site_url.h"
#include "common/video_hosts.h"
#include "localization/inline_texts.h"
#include "platform/http_request.h"
#include "shell/help/app_guide.h"
#include "shell/help/help_downloads.h"
#include "shell/help/help_video_catalog.h"
#include "shell/help/trusted_help_url.h"
#include "support/routed_network_access.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::test;
using shell::defaultOnboardingEntry;
using shell::HelpVideoEntry;

namespace {

// The hosts in these helpers come from the program's own functions, so the tests follow a change
// of host without edits.
QString site(const QString& path = QStringLiteral("/tutorial"))
{
    return QStringLiteral("https://") + siteHost() + path;
}

QString videoHost()
{
    return videoPageHosts().first();
}

QString imageUrl(const QString& path = QStringLiteral("/vi/x/0.jpg"))
{
    return QStringLiteral("https://") + videoImageHost() + path;
}

// A complete entry that passes every check. The tests below spoil one field at a time, so a
// refusal can only come from that field.
Json entryJson(const QString& title)
{
    Json entry = Json::object();
    entry["title"] = title.toStdString();
    entry["body"] = "Body";
    entry["platform"] = "Video";
    entry["url"] = (QStringLiteral("https://") + videoHost() + QStringLiteral("/watch?v=abc")).toStdString();
    entry["thumbnail"] = imageUrl().toStdString();
    return entry;
}

// Builds a guide from tag and entry pairs. The version can be set to try an unsupported one, and a
// tag given twice keeps its last entry.
Json guideWith(std::initializer_list<std::pair<const char*, Json>> entries, int version = 1)
{
    Json guide = Json::object();
    guide["version"] = version;
    guide["entries"] = Json::object();
    for (const auto& [tag, entry] : entries)
        guide["entries"][tag] = entry;
    return guide;
}

// Turns the outcome into text that can be compared. An AppError gives its bare message and any
// other standard exception gets the prefix "other: ", so an unexpected kind of error cannot pass
// for an expected message. A normal return gives "no failure".
std::string errorText(const std::function<void()>& run)
{
    try {
        run();
    } catch (const AppError& error) {
        return error.message().toStdString();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "no failure";
}

} // namespace

TEST(HelpGuide, TrustsOnlyHttpsAddressesOnItsHostLists)
{
    // thumbnailList chooses which host list applies: the one for pictures when true, the one for
    // videos when false.
    struct Case {
        QString url;
        bool thumbnailList;
        bool trusted;
    };
    const QString video = QStringLiteral("https://") + videoHost();
    // The lists are separate: the video host passes only as a video and the image host only as a
    // thumbnail, while the site itself passes on both. The whole host has to match, so one that
    // merely begins with the site's name is refused. A query is allowed, but a fragment, a user
    // name or plain http is not. Port 443 passes because it is what https uses anyway; 8443 does
    // not.
    const Case cases[] = {
        {site(), false, true},
        {site(QStringLiteral("/tutorial?lang=ja")), false, true},
        {site() + QStringLiteral("#part"), false, false},
        {QStringLiteral("http://") + siteHost() + QStringLiteral("/tutorial"), false, false},
        {QStringLiteral("https://user@") + siteHost() + QStringLiteral("/tutorial"), false, false},
        {QStringLiteral("https://") + siteHost() + QStringLiteral(":8443/tutorial"), false, false},
        {QStringLiteral("https://") + siteHost() + QStringLiteral(":443/tutorial"), false, true},
        {QStringLiteral("https://evil.example/tutorial"), false, false},
        {QStringLiteral("https://") + siteHost() + QStringLiteral(".evil.example/"), false, false},
        {video + QStringLiteral("/watch?v=abc"), false, true},
        {video + QStringLiteral("/watch?v=abc"), true, false},
        {imageUrl(), true, true},
        {imageUrl(), false, false},
        {site(QStringLiteral("/api/app-guide")), true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::isTrustedHelpUrl(QUrl(c.url), c.thumbnailList), c.trusted)
            << c.url.toStdString() << (c.thumbnailList ? " (thumbnail list)" : " (video list)");
}

TEST(HelpGuide, KeepsOnlyValidEntriesOfAVersionOneGuide)
{
    // Lengths count UTF-16 units: 50 emoji make a title of 100 units, 51 one of 102.
    QString fiftyEmoji;
    for (int i = 0; i < 50; ++i)
        fiftyEmoji += QString::fromUcs4(U"\U0001F600", 1);
    // The body and the platform are each tried with one length that is refused, 701 and 41. The
    // title is tried on both sides of its limit, with 100 units kept and 102 dropped.
    Json longBody = entryJson(QStringLiteral("Long"));
    longBody["body"] = std::string(701, 'b');
    Json longPlatform = entryJson(QStringLiteral("Long"));
    longPlatform["platform"] = std::string(41, 'p');
    // The address is https and its host is on the video list, so only the separate list for
    // thumbnails can refuse it.
    Json thumbnailOnVideoHost = entryJson(QStringLiteral("Thumb"));
    thumbnailOnVideoHost["thumbnail"] = (QStringLiteral("https://") + videoHost() + QStringLiteral("/x.jpg")).toStdString();
    Json videoOverHttp = entryJson(QStringLiteral("Http"));
    videoOverHttp["url"] = (QStringLiteral("http://") + videoHost() + QStringLiteral("/watch")).toStdString();
    Json numberTitle = entryJson(QStringLiteral("x"));
    numberTitle["title"] = 5;

    struct Case {
        const char* name;
        Json entry;
        bool kept;
    };
    const Case cases[] = {
        {"a valid entry", entryJson(QStringLiteral("Hello")), true},
        {"a title of 100 UTF-16 units", entryJson(fiftyEmoji), true},
        {"a title of 102 UTF-16 units", entryJson(fiftyEmoji + QString::fromUcs4(U"\U0001F600", 1)), false},
        {"a blank title", entryJson(QStringLiteral("   ")), false},
        {"a title that is no text", numberTitle, false},
        {"a body of 701", longBody, false},
        {"a platform of 41", longPlatform, false},
        {"a thumbnail on the video host", thumbnailOnVideoHost, false},
        {"a video over http", videoOverHttp, false},
        {"not an object", Json("text"), false},
    };
    for (const Case& c : cases) {
        // Each entry under test travels with a valid English one. A bad entry must be dropped
        // alone, so English has to remain in every row, even when the Korean entry is not an
        // object.
        const QMap<QString, HelpVideoEntry> kept =
            shell::appGuideEntries(guideWith({{"ko", c.entry}, {"en", entryJson(QStringLiteral("English"))}}));
        EXPECT_EQ(kept.contains(QStringLiteral("ko")), c.kept) << c.name;
        EXPECT_TRUE(kept.contains(QStringLiteral("en"))) << c.name << ": the other entries stay";
    }
    // Spaces around a title are kept as they are, although a title of nothing but spaces was
    // refused above. The blank check must therefore not alter the stored text.
    const std::optional<HelpVideoEntry> untrimmed = shell::parseHelpVideoEntry(entryJson(QStringLiteral(" Hi ")));
    ASSERT_TRUE(untrimmed);
    EXPECT_EQ(untrimmed->title, QStringLiteral(" Hi "));

    // The entry itself is valid, so only the version can empty the result. An unsupported version
    // gives no entries instead of an error.
    EXPECT_TRUE(shell::appGuideEntries(guideWith({{"ko", entryJson(QStringLiteral("x"))}}, 2)).isEmpty());
    Json noEntries = Json::object();
    noEntries["version"] = 1;
    // An array where an object belongs also gives an empty result, without an exception.
    noEntries["entries"] = Json::array();
    EXPECT_TRUE(shell::appGuideEntries(noEntries).isEmpty());
    // The entry is valid and the version right, but "fr" is not a language of the program, so its
    // tag is left out.
    EXPECT_TRUE(shell::appGuideEntries(guideWith({{"fr", entryJson(QStringLiteral("x"))}})).isEmpty());
}

TEST(HelpGuide, DownloadsAreBoundedAndTrustedOnly)
{
    ScriptedHttpServer server;
    const platform::NetworkAccessFactory network = networkAccessRoutedTo(server.baseUrl());
    const QString path = QStringLiteral("/vi/x/0.jpg");
    // Every download in this test asks for the same path, so each result depends on the reply
    // queued just before it and on the cap.
    const auto download = [&](qint64 cap) {
        return runTask(shell::downloadTrustedResource(QUrl(imageUrl(path)), cap, std::chrono::seconds(5), network));
    };

    // The cap is inclusive: 5 bytes pass with a cap of 5, and the first row below refuses 6 bytes
    // with the same cap.
    server.queueReply("GET", path, ScriptedReply::text(200, "image/jpeg", "12345"));
    EXPECT_EQ(download(5), QByteArray("12345"));

    struct Case {
        const char* name;
        ScriptedReply reply;
        qint64 cap;
        const char* expected;
    };
    // Size is checked in two places. The first row announces 6 bytes against a cap of 5 and can be
    // refused from the header alone. The second sends 65,536 bytes without announcing a length, so
    // the 1,024 limit has to be applied while the body arrives. Redirects and error statuses share
    // one message.
    const Case cases[] = {
        {"a declared length over the cap", ScriptedReply::text(200, "image/jpeg", "123456"), 5, "resource too large"},
        {"a body that grows past the cap",
         ScriptedReply::text(200, "image/jpeg", QByteArray(64 * 1024, 'x')).withoutDeclaredLength(), 1024,
         "resource too large"},
        {"a redirect is not followed", ScriptedReply::redirect(301, imageUrl(QStringLiteral("/elsewhere")).toUtf8()),
         1024, "resource unavailable"},
        {"another status", ScriptedReply::text(404, "text/plain", "no"), 1024, "resource unavailable"},
    };
    for (const Case& c : cases) {
        server.queueReply("GET", path, c.reply);
        EXPECT_EQ(errorText([&] { download(c.cap); }), c.expected) << c.name;
    }
    // The message above would be the same if the redirect had been followed to a page that was not
    // found, so the server's record is what proves that the second address was never asked for.
    EXPECT_TRUE(server.requestsTo("GET", QStringLiteral("/elsewhere")).isEmpty());

    // The routed network would bring a request for any host to this server, so an unchanged count
    // means that the address was refused before anything was sent.
    const qsizetype asked = server.requests().size();
    EXPECT_EQ(errorText([&] {
                  runTask(shell::downloadTrustedResource(QUrl(QStringLiteral("https://evil.example/x.jpg")), 10,
                                                         std::chrono::seconds(5), network));
              }),
              "untrusted resource");
    EXPECT_EQ(server.requests().size(), asked) << "nothing is asked of a host off the list";
}

TEST(HelpGuide, TheGuideIsStrictJsonFetchedWithinItsTimeLimit)
{
    ScriptedHttpServer server;
    const platform::NetworkAccessFactory network = networkAccessRoutedTo(server.baseUrl());
    const QString path = QStringLiteral("/api/app-guide");
    // Passed to errorText for the failing cases and called directly for the good one, each time
    // taking the next queued reply.
    const auto fetch = [&] { return runTask(shell::fetchAppGuideJson(network)); };

    server.queueReply("GET", path, ScriptedReply::json(200, R"({"version":1,"entries":{}})"));
    EXPECT_EQ(fetch()["version"], 1);
    // The request ends up at the local server, so its own address says nothing. The header carries
    // the address the program asked for, which has to be the guide's path on the site.
    EXPECT_EQ(server.requestsTo("GET", path).first().header("x-requested-url").toStdString(),
              site(path).toStdString());

    // Valid JSON, but a guide must be an object at the top.
    server.queueReply("GET", path, ScriptedReply::json(200, "[1]"));
    EXPECT_EQ(errorText(fetch), "invalid guide");
    // The byte C3 opens a two-byte UTF-8 sequence, and 28 cannot continue one. The rest is a
    // well-formed guide, so only a strict decoder refuses it. The exact message is left open.
    server.queueReply("GET", path, ScriptedReply::json(200, "{\"version\":1,\"x\":\"\xC3\x28\"}"));
    EXPECT_NE(errorText(fetch), "no failure") << "malformed UTF-8 is refused";
    // The 33,792 spaces are not JSON either. Getting the size message shows that the size is
    // checked before the text is parsed.
    server.queueReply("GET", path, ScriptedReply::json(200, QByteArray(33 * 1024, ' ')));
    EXPECT_EQ(errorText(fetch), "resource too large");

    // A head that never comes and a body that trickles past the limit both end at about 3 s.
    for (ScriptedReply slow : {ScriptedReply::silent(),
                               ScriptedReply::drip(R"({"version":1,"entries":{}})", std::chrono::milliseconds(400))}) {
        // The dripped text is the same guide that was accepted at the top of this test, so time is
        // the only thing that can make it fail.
        server.queueReply("GET", path, slow);
        QElapsedTimer clock;
        clock.start();
        EXPECT_NE(errorText(fetch), "no failure");
        // Twice the limit leaves room for a slow machine. The dripping reply needs a limit on the
        // whole fetch: one that started again with each piece would never run out with pieces 400
        // ms apart.
        EXPECT_LT(clock.elapsed(), 6'000);
    }
}

TEST(HelpGuide, TheCatalogLoadsOnceAndFallsBackPerLanguage)
{
    ScriptedHttpServer server;
    const QString path = QStringLiteral("/api/app-guide");
    // Has English and Korean but no Japanese, which the fallback check below relies on.
    const Json guide = guideWith({{"en", entryJson(QStringLiteral("English"))}, {"ko", entryJson(QStringLiteral("한국어"))}});
    // A handler answers any number of requests, where a queued reply would serve only one. A
    // second fetch would thus succeed unnoticed, and the request count below is what rules it out.
    server.setHandler("GET", path, [&](const RecordedRequest&) {
        return ScriptedReply::json(200, QByteArray::fromStdString(guide.dump()));
    });
    shell::HelpVideoCatalog catalog(networkAccessRoutedTo(server.baseUrl()));
    QSignalSpy changed(&catalog, &shell::HelpVideoCatalog::changed);
    // Before anything is loaded the catalog already has an entry to show, so callers need not wait
    // for the network.
    EXPECT_EQ(catalog.entryFor(QStringLiteral("ko")), defaultOnboardingEntry(QStringLiteral("ko")));

    // Both calls are made before either result is awaited, so the second has to join the load in
    // progress instead of starting another.
    const SharedPromise<void> first = catalog.loadOnce();
    const SharedPromise<void> second = catalog.loadOnce();
    // Awaits both promises in one task, as runTask takes a single one. They are passed as
    // parameters, which are copied into the coroutine's frame.
    runTask([](SharedPromise<void> a, SharedPromise<void> b) -> QCoro::Task<void> {
        co_await a;
        co_await b;
    }(first, second));
    EXPECT_EQ(server.requestsTo("GET", path).size(), 1);
    EXPECT_TRUE(catalog.isLoaded());
    // Two callers, but one change: views that listen to the signal refresh once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(catalog.entryFor(QStringLiteral("ko")).title, QStringLiteral("한국어"));
    // With a loaded guide the order is the language's own entry, then the guide's English one. The
    // built-in Japanese entry is not used here, even though it exists.
    EXPECT_EQ(catalog.entryFor(QStringLiteral("ja")).title, QStringLiteral("English")) << "no Japanese entry";

    // A guide that cannot be had leaves the built-in entry, in the UI language.
    ScriptedHttpServer failing;
    // The connection is dropped without any answer, which stands for being offline.
    failing.queueReply("GET", path, ScriptedReply::hangUp());
    shell::HelpVideoCatalog offline(networkAccessRoutedTo(failing.baseUrl()));
    // The load has to end normally although the request failed: an exception from the awaited
    // promise would come out of runTask and fail the test.
    runTask([](SharedPromise<void> load) -> QCoro::Task<void> { co_await load; }(offline.loadOnce()));
    // A failed load does not count as loaded, so the flag tells a fetched guide from the built-in
    // fallback.
    EXPECT_FALSE(offline.isLoaded());
    EXPECT_EQ(offline.entryFor(QStringLiteral("ja")), defaultOnboardingEntry(QStringLiteral("ja")));
    // The built-in entry has to meet the same address rules as a downloaded one. With a thumbnail
    // address off the list, downloadTrustedResource would refuse to fetch the picture.
    EXPECT_TRUE(shell::isTrustedHelpUrl(defaultOnboardingEntry(QStringLiteral("ja")).url));
    EXPECT_TRUE(shell::isTrustedHelpUrl(defaultOnboardingEntry(QStringLiteral("ja")).thumbnail, true));
}

// The two downloads against the scripted server of tests/support; the test network manager sends the
// official https addresses there (the address asked for travels in "X-Requested-Url").
#include "account/release/release_documents.h"
#include "account/release/release_fetch.h"
#include "platform/http_request.h"
#include "release/release_documents_fixture.h"
#include "support/routed_network_access.h"
#include "support/run_task.h"
#include "support/scripted_http_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::account;
using namespace dorvalink::test;
using namespace std::chrono_literals;

namespace {

const InstalledAppInfo kWindowsX64{InstalledPlatform::windows, PackageVersion{1, 0, 0, 1}, ReleaseArch::x64};
const QString kPointerPath = QStringLiteral("/channels/stable.json");
const QString kManifestPath = QStringLiteral("/releases/2.4.1+37/manifest.json");

struct ReleaseServer {
    ReleaseServer()
    {
        manifest = dumpJsonUtf8(manifestJson());
        pointer = dumpJsonUtf8(pointerJson(manifest));
    }

    UpdateStatus query(std::chrono::milliseconds budget = kReleaseQueryBudget)
    {
        return runTask(queryReleaseStatus(kWindowsX64, {networkAccessRoutedTo(server.baseUrl()), budget}));
    }

    // The message of the failure, or "no failure".
    std::string fetchFailure(const QString& address)
    {
        try {
            runTask(fetchReleaseDocument(address, 5s, networkAccessRoutedTo(server.baseUrl())));
        } catch (const ReleaseMetadataException& error) {
            return error.message().toStdString();
        } catch (const platform::HttpTransportError& error) {
            return error.what();
        }
        return "no failure";
    }

    ScriptedHttpServer server;
    QByteArray manifest;
    QByteArray pointer;
};

} // namespace

TEST(ReleaseFetch, BothDocumentsAreAskedForAsJsonAtTheirOfficialAddresses)
{
    ReleaseServer release;
    release.server.queueReply("GET", kPointerPath, ScriptedReply::json(200, release.pointer));
    release.server.queueReply("GET", kManifestPath, ScriptedReply::json(200, release.manifest));
    EXPECT_EQ(textForm(release.query()), textForm(UpdateStatus::unsupportedWindows));

    const QList<RecordedRequest>& requests = release.server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].header("x-requested-url").toStdString(), stableChannelPointerUrl().toStdString());
    EXPECT_EQ(requests[1].header("x-requested-url").toStdString(), releaseManifestUrl(kOfferedVersion).toStdString());
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.header("accept"), "application/json");
        EXPECT_EQ(request.header("accept-encoding"), "identity");
    }
}

TEST(ReleaseFetch, AnswersOfEachDocumentTable)
{
    struct Case {
        const char* name;
        ScriptedReply pointer;
        std::optional<ScriptedReply> manifest;
        UpdateStatus expected;
    };
    ReleaseServer documents;
    const Case cases[] = {
        {"no pointer yet", ScriptedReply::json(404, "{}"), std::nullopt, UpdateStatus::pending},
        {"a pointer without release", ScriptedReply::json(200, dumpJsonUtf8(pointerJson({}, false))), std::nullopt,
         UpdateStatus::pending},
        {"the pointer's server fails", ScriptedReply::json(503, "{}"), std::nullopt, UpdateStatus::unavailable},
        {"the pointer not modified", ScriptedReply::json(304, ""), std::nullopt, UpdateStatus::metadataError},
        {"the pointer redirected", ScriptedReply::redirect(302, "https://downloads.dorvalink.app/elsewhere.json"),
         std::nullopt, UpdateStatus::metadataError},
        {"an empty pointer", ScriptedReply::json(200, ""), std::nullopt, UpdateStatus::metadataError},
        {"no manifest", ScriptedReply::json(200, documents.pointer), ScriptedReply::json(404, "{}"),
         UpdateStatus::metadataError},
        {"the manifest's server fails", ScriptedReply::json(200, documents.pointer), ScriptedReply::json(500, "{}"),
         UpdateStatus::unavailable},
        {"the manifest redirected", ScriptedReply::json(200, documents.pointer),
         ScriptedReply::redirect(307, "https://downloads.dorvalink.app/elsewhere.json"), UpdateStatus::metadataError},
        {"a manifest of other bytes", ScriptedReply::json(200, documents.pointer),
         ScriptedReply::json(200, documents.manifest + " "), UpdateStatus::metadataError},
    };
    for (const Case& c : cases) {
        ReleaseServer release;
        release.server.queueReply("GET", kPointerPath, c.pointer);
        if (c.manifest)
            release.server.queueReply("GET", kManifestPath, *c.manifest);
        EXPECT_EQ(textForm(release.query()), textForm(c.expected)) << c.name;
        EXPECT_EQ(release.server.requests().size(), c.manifest ? 2 : 1) << c.name;
        EXPECT_TRUE(release.server.requestsTo("GET", QStringLiteral("/elsewhere.json")).isEmpty()) << c.name;
    }

    // A server that hangs up on every attempt (Qt tries a dropped request once more).
    ReleaseServer release;
    release.server.setHandler("GET", kPointerPath, [](const RecordedRequest&) { return ScriptedReply::hangUp(); });
    EXPECT_EQ(textForm(release.query()), textForm(UpdateStatus::unavailable));
}

TEST(ReleaseFetch, TheAddressGuardRefusesBeforeAnyConnection)
{
    ReleaseServer release;
    const char* refused[] = {
        "http://downloads.dorvalink.app/channels/stable.json",
        "https://downloads.example.com/channels/stable.json",
        "https://downloads.dorvalink.app:8443/channels/stable.json",
        "https://user@downloads.dorvalink.app/channels/stable.json",
        "https://user:secret@downloads.dorvalink.app/channels/stable.json",
        "https://@downloads.dorvalink.app/channels/stable.json",
        "https://downloads.dorvalink.app/channels/stable.json?x=1",
        "https://downloads.dorvalink.app/channels/stable.json?",
        "https://downloads.dorvalink.app/channels/stable.json#top",
        "not an address",
    };
    for (const char* address : refused) {
        EXPECT_FALSE(isOfficialReleaseUrl(QString::fromLatin1(address))) << address;
        EXPECT_EQ(release.fetchFailure(QString::fromLatin1(address)), "release URL is not official HTTPS") << address;
    }
    EXPECT_TRUE(release.server.requests().isEmpty());
    EXPECT_TRUE(isOfficialReleaseUrl(QStringLiteral("https://downloads.dorvalink.app:443/channels/stable.json")));
    EXPECT_TRUE(isOfficialReleaseUrl(stableChannelPointerUrl()));
}

TEST(ReleaseFetch, TheSizeCapHoldsWhileTheBodyArrives)
{
    ReleaseServer release;
    for (const qsizetype size : {kReleaseJsonMaxBytes, kReleaseJsonMaxBytes + 1}) {
        // No declared length: the size shows only as the bytes come in.
        release.server.queueReply(
            "GET", kPointerPath, ScriptedReply::json(200, QByteArray(size, ' ')).withoutDeclaredLength());
        EXPECT_EQ(release.fetchFailure(stableChannelPointerUrl()),
                  size == kReleaseJsonMaxBytes ? "no failure" : "release JSON exceeds size limit")
            << size;
    }
}

TEST(ReleaseFetch, ACompressedBodyArrivesAsItWasSent)
{
    ReleaseServer release;
    const QByteArray gzipped("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x4a\x54\xb2\x32\xac\x05\x00\xaf\xac\x1b\x56"
                             "\x07\x00\x00\x00",
                             27);
    release.server.queueReply("GET", kPointerPath,
                              ScriptedReply::json(200, gzipped).withHeader("Content-Encoding", "gzip"));
    const platform::HttpResponse answer =
        runTask(fetchReleaseDocument(stableChannelPointerUrl(), 5s, networkAccessRoutedTo(release.server.baseUrl())));
    EXPECT_EQ(answer.body, gzipped);

    release.server.queueReply("GET", kPointerPath,
                              ScriptedReply::json(200, gzipped).withHeader("Content-Encoding", "gzip"));
    EXPECT_EQ(textForm(release.query()), textForm(UpdateStatus::metadataError));
}

TEST(ReleaseFetch, OneDeadlineCoversBothRequests)
{
    ReleaseServer release;
    // The pointer trickles in over about 0.6 s, the manifest would take minutes: the manifest gets only what
    // is left of the query's budget, not a budget of its own.
    const std::chrono::milliseconds budget = 1'500ms;
    release.server.queueReply("GET", kPointerPath, ScriptedReply::drip(release.pointer, 120ms, release.pointer.size() / 5 + 1));
    release.server.queueReply("GET", kManifestPath, ScriptedReply::drip(release.manifest, 200ms));
    QElapsedTimer clock;
    clock.start();
    qint64 manifestAskedAt = -1;
    QObject::connect(&release.server, &ScriptedHttpServer::requestReceived, [&](const RecordedRequest& request) {
        if (request.path() == kManifestPath)
            manifestAskedAt = clock.elapsed();
    });
    EXPECT_EQ(textForm(release.query(budget)), textForm(UpdateStatus::unavailable));
    const qint64 elapsed = clock.elapsed();
    ASSERT_GE(manifestAskedAt, 0) << "the pointer arrived within the budget";
    EXPECT_GE(elapsed, budget.count() - 50);
    EXPECT_LT(elapsed, manifestAskedAt + budget.count() - 200);
}

// The checks of the stable-channel pointer and the release manifest, on documents made in code: each case
// breaks one rule of a document that otherwise passes.
#include "account/release/release_documents.h"
#include "release/release_documents_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dorvalink;
using namespace dorvalink::account;
using namespace dorvalink::test;

namespace {

// The message of the ReleaseMetadataException `check` raised, or "passed".
std::string failureOf(const std::function<void()>& check)
{
    try {
        check();
    } catch (const ReleaseMetadataException& error) {
        return error.message().toStdString();
    }
    return "passed";
}

QByteArray bytesOf(const Json& value)
{
    return dumpJsonUtf8(value);
}

// Validates a changed manifest against a pointer that hashes exactly its bytes.
std::string manifestFailure(const std::function<void(Json&)>& change)
{
    Json manifest = manifestJson();
    change(manifest);
    const QByteArray bytes = bytesOf(manifest);
    return failureOf([&] { validateReleaseManifest(bytes, parseStableChannelPointer(bytesOf(pointerJson(bytes)))); });
}

std::string pointerFailure(const std::function<void(Json&)>& change)
{
    Json pointer = pointerJson("{}");
    change(pointer);
    return failureOf([&] { parseStableChannelPointer(bytesOf(pointer)); });
}

} // namespace

TEST(ReleaseDocuments, AValidPairNamesTheOfferedVersionAndBothInstallers)
{
    const QByteArray manifestBytes = bytesOf(manifestJson());
    const StableChannelPointer pointer = parseStableChannelPointer(bytesOf(pointerJson(manifestBytes)));
    ASSERT_TRUE(pointer.release);
    EXPECT_EQ(pointer.release->packageVersion, kOfferedVersion);
    EXPECT_EQ(pointer.release->manifestUrl.toStdString(),
              "https://downloads.dorvalink.app/releases/2.4.1+37/manifest.json");

    const ReleaseManifest manifest = validateReleaseManifest(manifestBytes, pointer);
    EXPECT_EQ(manifest.packageVersion, kOfferedVersion);
    ASSERT_EQ(manifest.artifacts.size(), 2u);
    EXPECT_EQ(manifest.artifacts.at(ReleaseArch::arm64).url.toStdString(),
              "https://downloads.dorvalink.app/releases/2.4.1+37/windows/arm64/dorvalink-setup-arm64.exe");

    EXPECT_FALSE(parseStableChannelPointer(bytesOf(pointerJson({}, false))).release);
    EXPECT_EQ(failureOf([&] { validateReleaseManifest(manifestBytes, StableChannelPointer{}); }),
              "manifest: stable has no release");
}

TEST(ReleaseDocuments, PointerRulesTable)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"an additional key", [](Json& p) { p["mirror"] = "x"; }, "stable: unexpected or missing fields"},
        {"a missing key", [](Json& p) { p.erase("revision"); }, "stable: unexpected or missing fields"},
        {"schema version 2", [](Json& p) { p["schemaVersion"] = 2; }, "stable: wrong schema/product/channel"},
        {"schema version 1.0", [](Json& p) { p["schemaVersion"] = 1.0; }, "stable: wrong schema/product/channel"},
        {"another channel", [](Json& p) { p["channel"] = "beta"; }, "stable: wrong schema/product/channel"},
        {"revision 0", [](Json& p) { p["revision"] = 0; }, "stable: invalid revision"},
        {"revision as text", [](Json& p) { p["revision"] = "7"; }, "stable: invalid revision"},
        {"a time without Z", [](Json& p) { p["updatedAt"] = "2026-11-02T09:05:00"; },
         "stable.updatedAt: UTC timestamp required"},
        {"the 30th of February", [](Json& p) { p["updatedAt"] = "2026-02-30T09:05:00Z"; },
         "stable.updatedAt: invalid UTC calendar time"},
        {"hour 24", [](Json& p) { p["updatedAt"] = "2026-11-02T24:00:00Z"; },
         "stable.updatedAt: invalid UTC calendar time"},
        {"a release with an extra key", [](Json& p) { p["release"]["notes"] = "x"; },
         "stable.release: unexpected or missing fields"},
        {"a release that is a list", [](Json& p) { p["release"] = Json::array(); }, "stable.release: object required"},
        {"a version without build", [](Json& p) { p["release"]["packageVersion"] = "2.4.1"; },
         "stable: invalid packageVersion"},
        {"a manifest elsewhere",
         [](Json& p) { p["release"]["manifestUrl"] = "https://downloads.dorvalink.app/releases/2.4.0+37/manifest.json"; },
         "stable: invalid manifest URL"},
        {"an upper-case hash", [](Json& p) { p["release"]["manifestSha256"] = std::string(64, 'A'); },
         "stable.manifestSha256: invalid SHA-256"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointerFailure(c.change), c.expected) << c.name;

    const struct {
        const char* name;
        QByteArray bytes;
        const char* expected;
    } raw[] = {
        {"an empty body", QByteArray(), "stable: JSON size exceeds limit"},
        {"one byte over the limit", QByteArray(kReleaseJsonMaxBytes + 1, ' '), "stable: JSON size exceeds limit"},
        {"broken UTF-8", "{\"product\":\"\xC3\x28\"}", "stable: malformed JSON or UTF-8"},
        {"a byte-order mark", "\xEF\xBB\xBF{}", "stable: malformed JSON or UTF-8"},
        {"not JSON", "{", "stable: malformed JSON or UTF-8"},
        {"a list", "[]", "stable: object required"},
    };
    for (const auto& c : raw)
        EXPECT_EQ(failureOf([&] { parseStableChannelPointer(c.bytes); }), c.expected) << c.name;
}

TEST(ReleaseDocuments, ManifestRulesTable)
{
    const auto note = [](const char* language, QString text) {
        return [language, text](Json& m) { m["releaseNotes"][language] = text.toStdString(); };
    };
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"a note of 1,000 code points", note("ja", QString(1000, QChar(u'가'))), "passed"},
        {"a note of 1,001 code points", note("ja", QString(1001, QChar(u'가'))), "manifest: invalid release note"},
        {"a carriage return", note("en", QStringLiteral("one\r\ntwo")), "manifest: invalid release note"},
        {"markup", note("zhTW", QStringLiteral("<b>new</b>")), "manifest: invalid release note"},
        {"blank English and Korean notes",
         [](Json& m) {
             m["releaseNotes"]["en"] = " \t";
             m["releaseNotes"]["ko"] = "";
         },
         "manifest: English or Korean note required"},
        {"a missing note", [](Json& m) { m["releaseNotes"].erase("ja"); },
         "manifest.releaseNotes: unexpected or missing fields"},
        {"another build number", [](Json& m) { m["buildNumber"] = 38; }, "manifest: version/build mismatch"},
        {"another core version", [](Json& m) { m["version"] = "2.4.0"; }, "manifest: version/build mismatch"},
        {"an upper-case commit", [](Json& m) { m["sourceCommit"] = std::string(40, 'F'); }, "manifest: invalid sourceCommit"},
        {"one installer", [](Json& m) { m["artifacts"].erase(1); }, "manifest: two Windows artifacts required"},
        {"two x64 installers",
         [](Json& m) { m["artifacts"][1] = artifactJson(QStringLiteral("x64"), QStringLiteral("second-x64.exe")); },
         "artifact: missing or duplicate CPU"},
        {"publishers differing by a trailing blank",
         [](Json& m) { m["artifacts"][1]["signature"]["publisherSubject"] = "CN=Kestrow Line Ltd "; },
         "manifest: CPU/publisher mismatch"},
        {"Windows 10", [](Json& m) { m["artifacts"][0]["minimumOs"] = "Windows 10"; }, "artifact: unsupported OS"},
        {"an unsigned build's name",
         [](Json& m) { m["artifacts"][0] = artifactJson(QStringLiteral("x64"), QStringLiteral("dorvalink-unsigned.exe")); },
         "artifact: unsafe file name"},
        {"a path in the name", [](Json& m) { m["artifacts"][0]["fileName"] = "../setup.exe"; }, "artifact: unsafe file name"},
        {"size 0", [](Json& m) { m["artifacts"][0]["sizeBytes"] = 0; }, "artifact: zero or invalid size"},
        {"the other CPU's address", [](Json& m) { m["artifacts"][0]["url"] = m["artifacts"][1]["url"]; },
         "artifact: invalid URL/path"},
        {"a signature not valid", [](Json& m) { m["artifacts"][0]["signature"]["status"] = "NotSigned"; },
         "artifact: invalid signature/publisher"},
        {"a publisher of 513 units",
         [](Json& m) { m["artifacts"][0]["signature"]["publisherSubject"] = std::string(513, 'p'); },
         "artifact: invalid signature/publisher"},
        {"a signature time without Z",
         [](Json& m) { m["artifacts"][0]["signature"]["verifiedAt"] = "2026-11-02T08:15:00+00:00"; },
         "artifact.signature.verifiedAt: UTC timestamp required"},
        {"an installer hash too short", [](Json& m) { m["artifacts"][1]["sha256"] = std::string(63, 'a'); },
         "artifact.sha256: invalid SHA-256"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manifestFailure(c.change), c.expected) << c.name;
}

TEST(ReleaseDocuments, AChangedByteFailsTheHashBeforeTheManifestIsRead)
{
    const QByteArray hashed = bytesOf(manifestJson());
    const StableChannelPointer pointer = parseStableChannelPointer(bytesOf(pointerJson(hashed)));
    QByteArray changed = hashed;
    changed[0] = '['; // would also fail as JSON, had it been read
    EXPECT_EQ(failureOf([&] { validateReleaseManifest(changed, pointer); }), "manifest: raw-byte SHA-256 mismatch");
}

TEST(ReleaseDocuments, TheInstalledSystemDecidesTheStatus)
{
    const QByteArray bytes = bytesOf(manifestJson());
    const ReleaseManifest both = validateReleaseManifest(bytes, parseStableChannelPointer(bytesOf(pointerJson(bytes))));
    ReleaseManifest x64Only = both;
    x64Only.artifacts.erase(ReleaseArch::arm64);
    ReleaseManifest misfiled = both;
    misfiled.artifacts[ReleaseArch::arm64].arch = ReleaseArch::x64;

    struct Case {
        const char* name;
        InstalledAppInfo installed;
        const ReleaseManifest* manifest;
        UpdateStatus expected;
    };
    const Case cases[] = {
        {"Windows on x64", {InstalledPlatform::windows, std::nullopt, ReleaseArch::x64}, &both,
         UpdateStatus::unsupportedWindows},
        {"Windows without a known CPU", {InstalledPlatform::windows, std::nullopt, std::nullopt}, &both,
         UpdateStatus::architectureUnknown},
        {"no installer for this CPU", {InstalledPlatform::windows, std::nullopt, ReleaseArch::arm64}, &x64Only,
         UpdateStatus::architectureUnknown},
        {"an installer filed under the wrong CPU", {InstalledPlatform::windows, std::nullopt, ReleaseArch::arm64},
         &misfiled, UpdateStatus::metadataError},
        {"Linux", {InstalledPlatform::linux, std::nullopt, ReleaseArch::x64}, &both, UpdateStatus::unsupportedPlatform},
        {"macOS", {InstalledPlatform::macos, std::nullopt, ReleaseArch::arm64}, &both, UpdateStatus::unsupportedPlatform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textForm(resolveArtifactStatus(c.installed, *c.manifest)), textForm(c.expected)) << c.name;
}

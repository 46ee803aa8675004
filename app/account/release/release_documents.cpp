/*
 * Turns the raw bytes of the stable-channel pointer and of the release manifest into checked
 * values, and maps a checked manifest to an update status. The pointer has to be parsed first,
 * because the manifest's hash and version are compared with the entry the pointer gave. Both paths
 * decode the bytes, compare the field set and only then read fields, so later steps can rely on
 * the keys being there. Addresses are rebuilt from version, CPU and file name and compared with
 * the written ones. A broken rule throws out of the whole parse, so no partly filled result is
 * returned.
 */
#include "account/release/release_documents.h"

#include "account/release/utc_timestamp.h"
#include "common/build_settings.h"
#include "common/errors.h"
#include "common/text.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace dorvalink::account {

namespace {

// The key lists are exact sets for requireExactFields: an extra field fails a document just as a
// missing one does. A new field therefore has to be added here before the server sends it, or the
// check ends in metadataError.
const QStringList kPointerKeys = {QStringLiteral("schemaVersion"), QStringLiteral("product"), QStringLiteral("channel"),
                                  QStringLiteral("revision"),      QStringLiteral("updatedAt"), QStringLiteral("release")};
const QStringList kPointerReleaseKeys = {QStringLiteral("packageVersion"), QStringLiteral("manifestUrl"),
                                         QStringLiteral("manifestSha256")};
const QStringList kManifestKeys = {
    QStringLiteral("schemaVersion"), QStringLiteral("product"),     QStringLiteral("channel"),
    QStringLiteral("packageVersion"), QStringLiteral("version"),    QStringLiteral("buildNumber"),
    QStringLiteral("publishedAt"),   QStringLiteral("sourceCommit"), QStringLiteral("releaseNotes"),
    QStringLiteral("artifacts")};
// Every language here must be present as a string, though the text may be empty.
// validateReleaseManifest also walks this list to check each note.
const QStringList kReleaseNoteKeys = {QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("zhCN"),
                                      QStringLiteral("zhTW"), QStringLiteral("ja")};
const QStringList kArtifactKeys = {QStringLiteral("os"),        QStringLiteral("arch"),   QStringLiteral("minimumOs"),
                                   QStringLiteral("fileName"),  QStringLiteral("sizeBytes"), QStringLiteral("sha256"),
                                   QStringLiteral("url"),       QStringLiteral("signature")};
const QStringList kSignatureKeys = {QStringLiteral("status"), QStringLiteral("publisherSubject"),
                                    QStringLiteral("verifiedAt")};

// Counted in Unicode code points, so a character outside the basic plane counts as one although it
// takes two QChars.
constexpr qsizetype kMaxReleaseNoteCodePoints = 1'000;
// Counted in UTF-16 units, as QString::size() gives them, so such a character counts as two here.
constexpr qsizetype kMaxPublisherUnits = 512;

// Call this only after requireExactFields has accepted the object. On a missing key at() throws
// the JSON library's own exception, which queryReleaseStatus would report as unavailable and not
// as metadataError. The result refers into the object, so the document must outlive it.
const Json& member(const Json& object, const char* key)
{
    return object.at(key);
}

// Gives nothing for null, numbers and other values that are not strings. Callers can compare the
// result with an expected text in one step, since an empty optional equals no string.
std::optional<QString> textOf(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return jsonToQString(value);
}

bool isText(const Json& value, QLatin1String expected)
{
    const std::optional<QString> text = textOf(value);
    return text && *text == expected;
}

bool isIntegerOne(const Json& value)
{
    return value.is_number_integer() && value == Json(1);
}

// Schema 1 of this product's stable channel.
bool isStableDorvalinkDocument(const Json& document)
{
    return isIntegerOne(member(document, "schemaVersion")) && isText(member(document, "product"), QLatin1String("dorvalink"))
           && isText(member(document, "channel"), QLatin1String("stable"));
}

// A whole number of at least 1, as JSON wrote it (1.0 is not one).
std::optional<quint64> positiveInteger(const Json& value)
{
    // The parser stores whole numbers without a minus sign as unsigned, so 5 is accepted and 0
    // refused here. A value of -3 fails the signed test below, and 1.0 fails both type tests.
    if (value.is_number_unsigned())
        return value.get<quint64>() >= 1 ? std::optional(value.get<quint64>()) : std::nullopt;
    if (value.is_number_integer() && value.get<qint64>() >= 1)
        return static_cast<quint64>(value.get<qint64>());
    return std::nullopt;
}

// The anchors tie the match to both ends of the text; a closing $ would also accept a trailing
// line feed. The group keeps alternatives inside the anchors. The pattern goes in unescaped, so it
// must be a regular expression and not plain text.
bool matchesWhole(const QString& pattern, const QString& text)
{
    return QRegularExpression(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z")).match(text).hasMatch();
}

bool isValidReleaseNote(const Json& value)
{
    const std::optional<QString> note = textOf(value);
    if (!note || codePointLength(*note) > kMaxReleaseNoteCodePoints)
        return false;
    // Looking at single UTF-16 units is enough, because the halves of a surrogate pair are 0xD800
    // or above and cannot match these tests.
    for (const QChar c : *note) {
        const char16_t unit = c.unicode();
        if (unit == u'<' || unit == u'>')
            return false;
        // Tab and line feed pass, but a carriage return (0x0D) does not, so a note with Windows
        // line ends is refused.
        if (unit < 0x20 && unit != u'\t' && unit != u'\n')
            return false;
    }
    return true;
}

bool isSafeInstallerName(const std::optional<QString>& name)
{
    // The name becomes the last path segment of the installer address, and the pattern admits no
    // slash, space or percent sign. The suffix is case-sensitive: "Setup-1.exe" passes,
    // "Setup-1.EXE" does not.
    if (!name || !matchesWhole(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]*\\.exe"), *name))
        return false;
    // Upper-casing makes the word tests ignore case, so "app-unsigned.exe" is refused too.
    const QString upper = name->toUpper();
    return !upper.contains(QLatin1String("UNSIGNED")) && !upper.contains(QLatin1String("DO-NOT-DISTRIBUTE"));
}

QString metadataMessage(const QString& label, const char* rule)
{
    return label + QLatin1String(rule);
}

// The CPU an installer entry names, one no earlier entry took.
ReleaseArch newArtifactArch(const Json& value, const std::map<ReleaseArch, ReleaseArtifact>& recorded)
{
    // A value that is not a string, a name releaseArchFromName does not know and a CPU already
    // recorded all end in the same exception.
    const std::optional<QString> name = textOf(value);
    const std::optional<ReleaseArch> arch = name ? releaseArchFromName(*name) : std::nullopt;
    if (!arch || recorded.contains(*arch))
        throw ReleaseMetadataException(QStringLiteral("artifact: missing or duplicate CPU"));
    return *arch;
}

// One installer entry; its publisher goes into `publishers`.
ReleaseArtifact checkArtifact(const Json& entry, const PackageVersion& version,
                              const std::map<ReleaseArch, ReleaseArtifact>& recorded, QSet<QString>& publishers)
{
    requireExactFields(entry, kArtifactKeys, QStringLiteral("artifact"));
    requireValid(isText(member(entry, "os"), QLatin1String("windows"))
                     && isText(member(entry, "minimumOs"), QLatin1String("Windows 11")),
                 QStringLiteral("artifact: unsupported OS"));
    const ReleaseArch arch = newArtifactArch(member(entry, "arch"), recorded);
    const std::optional<QString> fileName = textOf(member(entry, "fileName"));
    requireValid(isSafeInstallerName(fileName), QStringLiteral("artifact: unsafe file name"));
    const std::optional<quint64> size = positiveInteger(member(entry, "sizeBytes"));
    requireValid(size.has_value(), QStringLiteral("artifact: zero or invalid size"));
    // The address is built only after the file name has passed its check, and the written one must
    // equal it character for character.
    const QString url = releaseInstallerUrl(version, arch, *fileName);
    requireValid(textOf(member(entry, "url")) == url, QStringLiteral("artifact: invalid URL/path"));

    const Json& signature = member(entry, "signature");
    requireExactFields(signature, kSignatureKeys, QStringLiteral("artifact.signature"));
    const std::optional<QString> publisher = textOf(member(signature, "publisherSubject"));
    requireValid(isText(member(signature, "status"), QLatin1String("Valid")) && publisher
                     && !trimText(*publisher).isEmpty() && publisher->size() <= kMaxPublisherUnits,
                 QStringLiteral("artifact: invalid signature/publisher"));
    // Only the check matters here; the parsed time is dropped.
    parseUtcTimestamp(member(signature, "verifiedAt"), QStringLiteral("artifact.signature.verifiedAt"));
    // Inserted as written, not trimmed, so subjects that differ by one space count as two
    // publishers and fail the count in validateReleaseManifest.
    publishers.insert(*publisher);

    ReleaseArtifact artifact;
    artifact.arch = arch;
    artifact.fileName = *fileName;
    // The field is signed, so larger values are capped at 2^63 - 1; a plain cast would turn 2^63
    // into a negative size.
    artifact.sizeBytes = static_cast<qint64>(std::min<quint64>(*size, std::numeric_limits<qint64>::max()));
    artifact.sha256 = requireSha256Hex(member(entry, "sha256"), QStringLiteral("artifact.sha256"));
    artifact.url = url;
    return artifact;
}

} // namespace

QString releaseDownloadUrl(const QString& relativePath)
{
    return QStringLiteral("https://") + QString::fromUtf8(build::kReleaseHost) + QLatin1Char('/') + relativePath;
}

QString stableChannelPointerUrl()
{
    return releaseDownloadUrl(QStringLiteral("channels/stable.json"));
}

// Depends on the version alone, which lets parseStableChannelPointer work out the one manifest
// address it accepts.
QString releaseManifestUrl(const PackageVersion& version)
{
    return releaseDownloadUrl(QStringLiteral("releases/") + formatPackageVersion(version) + QStringLiteral("/manifest.json"));
}

// For x64 and "Setup.exe" the path after the version is "/windows/x64/Setup.exe". Nothing is
// escaped here, so the caller must pass a name that needs no escaping.
QString releaseInstallerUrl(const PackageVersion& version, ReleaseArch arch, const QString& fileName)
{
    return releaseDownloadUrl(QStringLiteral("releases/") + formatPackageVersion(version) + QStringLiteral("/windows/")
                              + releaseArchName(arch) + QLatin1Char('/') + fileName);
}

// The condition is evaluated before the call. One that dereferences an optional must test it first
// with &&, or follow an earlier requireValid that proved it filled.
void requireValid(bool condition, const QString& message)
{
    if (!condition)
        throw ReleaseMetadataException(message);
}

Json decodeReleaseJson(const QByteArray& bytes, const QString& label)
{
    // Empty input is refused as well, with the same message; exactly 262,144 bytes still pass.
    requireValid(!bytes.isEmpty() && bytes.size() <= kReleaseJsonMaxBytes, metadataMessage(label, ": JSON size exceeds limit"));
    // Strict UTF-8, and no byte-order mark (the JSON parser would skip one).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Assigning to a QString makes the decoder run, which has to happen before hasError() is read.
    // The text serves only these tests; the parser gets the original bytes.
    const QString text = utf8.decode(bytes);
    requireValid(!utf8.hasError() && !text.startsWith(QChar(0xFEFF)), metadataMessage(label, ": malformed JSON or UTF-8"));
    Json value;
    try {
        value = parseJson(bytes);
    } catch (const FormatError&) {
        throw ReleaseMetadataException(metadataMessage(label, ": malformed JSON or UTF-8"));
    }
    requireValid(value.is_object(), metadataMessage(label, ": object required"));
    return value;
}

void requireExactFields(const Json& value, const QStringList& keys, const QString& label)
{
    requireValid(value.is_object(), metadataMessage(label, ": object required"));
    // Equal counts plus every key present prove the two sets equal, as long as the list has no
    // repeats. For the six pointer keys, a seventh member fails the count and a misspelled one
    // fails contains().
    bool exact = value.size() == static_cast<std::size_t>(keys.size());
    for (const QString& key : keys)
        exact = exact && value.contains(key.toStdString());
    requireValid(exact, metadataMessage(label, ": unexpected or missing fields"));
}

QDateTime parseUtcTimestamp(const Json& value, const QString& label)
{
    const std::optional<QString> text = textOf(value);
    // The form is tested before the calendar value, so the messages tell badly written text from
    // well-formed text that gives no valid time.
    requireValid(text && matchesUtcTimestampForm(*text), metadataMessage(label, ": UTC timestamp required"));
    const std::optional<QDateTime> time = parseUtcTimestampText(*text);
    requireValid(time.has_value(), metadataMessage(label, ": invalid UTC calendar time"));
    return *time;
}

QString requireSha256Hex(const Json& value, const QString& label)
{
    const std::optional<QString> text = textOf(value);
    // A digest of 32 bytes at two hex digits each. Lower case is required because
    // validateReleaseManifest compares it with toHex(), which writes lower case.
    requireValid(text && matchesWhole(QStringLiteral("[0-9a-f]{64}"), *text), metadataMessage(label, ": invalid SHA-256"));
    return *text;
}

StableChannelPointer parseStableChannelPointer(const QByteArray& bytes)
{
    const QString label = QStringLiteral("stable");
    const Json pointer = decodeReleaseJson(bytes, label);
    requireExactFields(pointer, kPointerKeys, label);
    requireValid(isStableDorvalinkDocument(pointer), QStringLiteral("stable: wrong schema/product/channel"));
    // The revision and the update time must be well formed, but they are not passed on to the
    // caller.
    requireValid(positiveInteger(member(pointer, "revision")).has_value(), QStringLiteral("stable: invalid revision"));
    parseUtcTimestamp(member(pointer, "updatedAt"), QStringLiteral("stable.updatedAt"));

    const Json& release = member(pointer, "release");
    // Null is a valid answer that fetchReleaseStatus reports as pending. A document without the
    // field has already failed the field check.
    if (release.is_null())
        return {};
    requireExactFields(release, kPointerReleaseKeys, QStringLiteral("stable.release"));
    const std::optional<PackageVersion> version = parsePackageVersion(textOf(member(release, "packageVersion")));
    requireValid(version.has_value(), QStringLiteral("stable: invalid packageVersion"));
    const QString manifestUrl = releaseManifestUrl(*version);
    // Since only the rebuilt address is accepted, the pointer cannot send the second request
    // anywhere else.
    requireValid(textOf(member(release, "manifestUrl")) == manifestUrl, QStringLiteral("stable: invalid manifest URL"));
    const QString sha256 = requireSha256Hex(member(release, "manifestSha256"), QStringLiteral("stable.manifestSha256"));
    return {ReleasePointerEntry{*version, manifestUrl, sha256}};
}

ReleaseManifest validateReleaseManifest(const QByteArray& bytes, const StableChannelPointer& pointer)
{
    requireValid(pointer.release.has_value(), QStringLiteral("manifest: stable has no release"));
    const ReleasePointerEntry& offered = *pointer.release;
    requireValid(!bytes.isEmpty() && bytes.size() <= kReleaseJsonMaxBytes, QStringLiteral("manifest: JSON size exceeds limit"));
    // The hash covers the bytes as received and is compared before parsing, so even a change in
    // white space fails the manifest.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    requireValid(digest == offered.manifestSha256, QStringLiteral("manifest: raw-byte SHA-256 mismatch"));

    const QString label = QStringLiteral("manifest");
    const Json manifest = decodeReleaseJson(bytes, label);
    requireExactFields(manifest, kManifestKeys, label);
    requireValid(isStableDorvalinkDocument(manifest), QStringLiteral("manifest: wrong schema/product/channel"));
    const std::optional<PackageVersion> version = parsePackageVersion(textOf(member(manifest, "packageVersion")));
    const Json& buildNumber = member(manifest, "buildNumber");
    // The three fields must agree: packageVersion equals the pointer's, version equals its core
    // and buildNumber its build. For build 7 the number 7 passes, while 7.0 fails the integer
    // test.
    requireValid(version && *version == offered.packageVersion
                     && textOf(member(manifest, "version")) == formatVersionCore(*version)
                     && buildNumber.is_number_integer() && buildNumber == Json(version->build),
                 QStringLiteral("manifest: version/build mismatch"));
    parseUtcTimestamp(member(manifest, "publishedAt"), QStringLiteral("manifest.publishedAt"));
    const std::optional<QString> commit = textOf(member(manifest, "sourceCommit"));
    requireValid(commit && matchesWhole(QStringLiteral("[0-9a-f]{40}"), *commit), QStringLiteral("manifest: invalid sourceCommit"));

    const Json& notes = member(manifest, "releaseNotes");
    requireExactFields(notes, kReleaseNoteKeys, QStringLiteral("manifest.releaseNotes"));
    for (const QString& language : kReleaseNoteKeys)
        requireValid(isValidReleaseNote(notes.at(language.toStdString())), QStringLiteral("manifest: invalid release note"));
    // The loop above has proved every note to be a string, so the optionals may be dereferenced.
    // Blank notes are accepted as long as English or Korean has visible text.
    requireValid(!trimText(*textOf(member(notes, "en"))).isEmpty() || !trimText(*textOf(member(notes, "ko"))).isEmpty(),
                 QStringLiteral("manifest: English or Korean note required"));

    const Json& artifacts = member(manifest, "artifacts");
    requireValid(artifacts.is_array() && artifacts.size() == 2, QStringLiteral("manifest: two Windows artifacts required"));
    ReleaseManifest result;
    result.packageVersion = *version;
    QSet<QString> publishers;
    for (const Json& entry : artifacts) {
        // Passing the map filled so far lets a second entry for the same CPU be refused. With two
        // entries and two known CPUs, both x64 and arm64 must appear, in either order.
        ReleaseArtifact artifact = checkArtifact(entry, *version, result.artifacts, publishers);
        result.artifacts.emplace(artifact.arch, std::move(artifact));
    }
    // A single element in the set means that both installers name the same publisher.
    requireValid(result.artifacts.size() == 2 && publishers.size() == 1, QStringLiteral("manifest: CPU/publisher mismatch"));
    return result;
}

UpdateStatus resolveArtifactStatus(const InstalledAppInfo& installed, const ReleaseManifest& manifest)
{
    // The platform decides first, so an installation that is not Windows gets this answer even
    // when its CPU is unknown.
    if (installed.platform != InstalledPlatform::windows)
        return UpdateStatus::unsupportedPlatform;
    if (!installed.architecture)
        return UpdateStatus::architectureUnknown;
    const auto found = manifest.artifacts.find(*installed.architecture);
    if (found == manifest.artifacts.end())
        return UpdateStatus::architectureUnknown;
    // validateReleaseManifest takes each key from the entry's own CPU, so the two agree in its
    // results; a map filled differently ends here.
    if (found->second.arch != *installed.architecture)
        return UpdateStatus::metadataError;
    return UpdateStatus::unsupportedWindows;
}

} // namespace dorvalink::account

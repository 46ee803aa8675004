/*
 * Turns the parsed guide into a map from language tag to checked entry. appGuideEntries() tests
 * the version, then hands each supported language's member to parseHelpVideoEntry(), which reads
 * its fields through textMember() and trustedUrlMember(). These helpers answer with no value for a
 * bad field, and that drops the one entry it belongs to.
 */
#include "shell/help/app_guide.h"

#include "localization/language_tags.h"
#include "shell/help/trusted_help_url.h"

namespace dorvalink::shell {

namespace {

std::optional<QString> textMember(const Json& object, const char* key, int maxLength)
{
    const Json* member = jsonMember(object, key);
    if (!member || !member->is_string())
        return std::nullopt;
    QString text = jsonToQString(*member);
    // Too long a text is refused, not shortened. An emoji outside the basic plane counts as two
    // units, so 50 of them just fit a title limit of 100.
    if (text.size() > maxLength) // QString counts UTF-16 code units
        return std::nullopt;
    return text;
}

std::optional<QUrl> trustedUrlMember(const Json& object, const char* key, bool thumbnail)
{
    const Json* member = jsonMember(object, key);
    if (!member || !member->is_string())
        return std::nullopt;
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(jsonToQString(*member), QUrl::StrictMode);
    if (!url.isValid() || !isTrustedHelpUrl(url, thumbnail))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<HelpVideoEntry> parseHelpVideoEntry(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> title = textMember(value, "title", kHelpTitleMaxLength);
    // Trimming serves the test only: the stored title keeps its spaces. Body and platform must be
    // present but may be empty.
    if (!title || title->trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QString> body = textMember(value, "body", kHelpBodyMaxLength);
    const std::optional<QString> platform = textMember(value, "platform", kHelpPlatformMaxLength);
    if (!body || !platform)
        return std::nullopt;
    const std::optional<QUrl> url = trustedUrlMember(value, "url", false);
    // Looked up only when the video address passed, so the single test below covers both values
    // and *url is sure to exist.
    const std::optional<QUrl> thumbnail = url ? trustedUrlMember(value, "thumbnail", true) : std::nullopt;
    if (!thumbnail)
        return std::nullopt;
    return HelpVideoEntry{*title, *body, *platform, *url, *thumbnail};
}

QMap<QString, HelpVideoEntry> appGuideEntries(const Json& guide)
{
    QMap<QString, HelpVideoEntry> entries;
    const Json* version = jsonMember(guide, "version");
    if (!version || !version->is_number() || *version != 1)
        return entries;
    const Json* members = jsonMember(guide, "entries");
    if (!members || !members->is_object())
        return entries;
    // Walks the supported tags, not the document's members, so entries for unknown languages are
    // ignored.
    for (const QString& tag : supportedUiLanguageTags()) {
        const Json* member = jsonMember(*members, tag.toUtf8().constData());
        if (!member)
            continue;
        if (std::optional<HelpVideoEntry> entry = parseHelpVideoEntry(*member))
            entries.insert(tag, std::move(*entry));
    }
    return entries;
}

} // namespace dorvalink::shell

/*
 * Supplies the app's named messages in the language of one catalogue variant. Constant messages
 * use their Korean text as the lookup key, while messages with arguments are found by name and
 * have their placeholders filled. Both paths settle Korean first and only then ask the translation
 * table for another language. The free functions at the end choose the variant from a locale, or
 * from the installed controller when the caller has no locale of its own.
 */
#include "localization/app_localizations.h"

#include "common/errors.h"
#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/translation_table.h"

#include <QRegularExpression>

namespace dorvalink::shell {

namespace {

// Fills "{p0}", "{p1}", … in one pass, so an argument that itself reads "{p1}" stays as it is.
QString filledTemplate(const QString& pattern, const QStringList& arguments)
{
    // Exactly one digit is accepted, so the usable placeholders are "{p0}" to "{p9}"; "{p10}" does
    // not match and stays as text.
    static const QRegularExpression placeholder(QStringLiteral("\\{p(\\d)\\}"));
    QString result;
    // End of the part of the pattern already carried over to the result.
    qsizetype copied = 0;
    for (auto it = placeholder.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int index = match.captured(1).toInt();
        // A placeholder without an argument is left readable. Since `copied` does not move here,
        // the next copy includes it: "{p0}/{p1}" with the single argument "3" gives "3/{p1}".
        if (index >= arguments.size())
            continue;
        result += QStringView(pattern).mid(copied, match.capturedStart() - copied);
        result += arguments.at(index);
        copied = match.capturedEnd();
    }
    // The rest after the last filled placeholder; a pattern without any is copied whole here.
    result += QStringView(pattern).mid(copied);
    return result;
}

QString number(qint64 value)
{
    // Plain digits, never grouping separators.
    return QString::number(value);
}

// Serves only the error text for an unsupported locale: French in France reads "fr_Latn_FR".
QString localeName(const QLocale& locale)
{
    return QStringList{QLocale::languageToCode(locale.language()), QLocale::scriptToCode(locale.script()),
                       QLocale::territoryToCode(locale.territory())}
        .join(u'_');
}

} // namespace

// These names join with an underscore ("zh_Hant"), unlike the hyphenated tags of the inline texts
// ("zh-Hant"), so the two cannot be compared directly.
QString AppLocalizations::catalogueLocale() const
{
    switch (m_variant) {
    case Variant::Korean:
        return QStringLiteral("ko");
    case Variant::English:
        return QStringLiteral("en");
    case Variant::Japanese:
        return QStringLiteral("ja");
    case Variant::Chinese:
        return QStringLiteral("zh");
    case Variant::TraditionalChinese:
        return QStringLiteral("zh_Hant");
    }
    return QStringLiteral("ko");
}

// Korean has no value of its own here and would come out as Simplified Chinese. Callers must
// therefore test usesKorean() first, as constantText and parameterised do.
TranslationLanguage AppLocalizations::translationLanguage() const
{
    switch (m_variant) {
    case Variant::English:
        return TranslationLanguage::English;
    case Variant::Japanese:
        return TranslationLanguage::Japanese;
    case Variant::TraditionalChinese:
        return TranslationLanguage::TraditionalChinese;
    case Variant::Chinese:
    case Variant::Korean:
        break;
    }
    return TranslationLanguage::SimplifiedChinese;
}

// Looks at the language alone. The list has to match the cases of catalogueForLocale:
// appLocalizationsOf relies on a true answer here to avoid the exception there.
bool AppLocalizations::supports(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::English:
    case QLocale::Japanese:
    case QLocale::Korean:
    case QLocale::Chinese:
        return true;
    default:
        return false;
    }
}

// The Korean text is both key and fallback: a text the table does not have for the language is
// shown in Korean instead of failing. Rewording a Korean message therefore also changes the key
// its translations are found under.
QString AppLocalizations::constantText(const QString& korean) const
{
    if (usesKorean())
        return korean;
    return TranslationTable::instance().catalogueText(korean, translationLanguage()).value_or(korean);
}

// Defines one accessor per entry of the message list, matching the declarations the header makes
// from the same list. A new constant message needs only a new entry there.
#define DORVALINK_DEFINE_CONSTANT_MESSAGE(name, korean) \
    QString AppLocalizations::name() const { return constantText(QString::fromUtf16(korean)); }
DORVALINK_CATALOGUE_CONSTANT_MESSAGES(DORVALINK_DEFINE_CONSTANT_MESSAGE)
#undef DORVALINK_DEFINE_CONSTANT_MESSAGE

QStringList AppLocalizations::constantMessageKeys()
{
    // Expands the same list into append calls, so the keys cannot drift from the accessors in
    // number or order.
    QStringList keys;
#define DORVALINK_LIST_CONSTANT_MESSAGE(name, korean) keys.append(QString::fromUtf16(korean));
    DORVALINK_CATALOGUE_CONSTANT_MESSAGES(DORVALINK_LIST_CONSTANT_MESSAGE)
#undef DORVALINK_LIST_CONSTANT_MESSAGE
    return keys;
}

// Korean, too, takes its template from the rule, so a missing rule throws in every variant, unlike
// a missing constant text. The message name must match the rule's name.
QString AppLocalizations::parameterised(const char* messageName, const QStringList& arguments) const
{
    const TranslationRule* rule = TranslationTable::instance().ruleForMessage(QLatin1String(messageName));
    if (rule == nullptr)
        throw StateError(QStringLiteral("Translation data lacks the message %1").arg(QLatin1String(messageName)));
    if (usesKorean())
        return filledTemplate(rule->koreanTemplate, arguments);
    const TranslationLanguage language = translationLanguage();
    // English plural: one form for exactly one, the other for every other count (zero included).
    if (language == TranslationLanguage::English && rule->englishSingular && arguments.value(0) == u"1")
        return filledTemplate(*rule->englishSingular, arguments);
    return filledTemplate(rule->templates.in(language), arguments);
}

// Kept by hand: a name here must equal the one its accessor passes to parameterised, and a new
// accessor needs its entry added.
QStringList AppLocalizations::parameterisedMessageNames()
{
    return {QStringLiteral("completedFoldersLabel"), QStringLiteral("pageLimitExceededLabel"),
            QStringLiteral("rasterizedPagesLabel"),  QStringLiteral("shareSelectionSummary"),
            QStringLiteral("importConflictSummary"), QStringLiteral("workloadSummary"),
            QStringLiteral("completedPdfsSavedMessage"), QStringLiteral("exportCountsSummary"),
            QStringLiteral("processedCountSuffix"),  QStringLiteral("savedProgressLabel"),
            QStringLiteral("currentVersionLabel"),   QStringLiteral("exportPlanSummary"),
            QStringLiteral("elapsedSecondsLabel")};
}

// The position in the list is the placeholder number: completed fills "{p0}" and total "{p1}". The
// accessors below work the same way, so reordering arguments means changing the templates of every
// language.
QString AppLocalizations::completedFoldersLabel(int completed, int total) const
{
    return parameterised("completedFoldersLabel", {number(completed), number(total)});
}

QString AppLocalizations::pageLimitExceededLabel(int page) const
{
    return parameterised("pageLimitExceededLabel", {number(page)});
}

QString AppLocalizations::rasterizedPagesLabel(int done, int total) const
{
    return parameterised("rasterizedPagesLabel", {number(done), number(total)});
}

QString AppLocalizations::shareSelectionSummary(int texts, int groups, int recipes) const
{
    return parameterised("shareSelectionSummary", {number(texts), number(groups), number(recipes)});
}

QString AppLocalizations::importConflictSummary(int exactDuplicates, int idConflicts,
                                                int possibleTextDuplicates, int recipeNameConflicts) const
{
    return parameterised("importConflictSummary", {number(exactDuplicates), number(idConflicts),
                                                   number(possibleTextDuplicates), number(recipeNameConflicts)});
}

// The mode is inserted as given for "{p3}"; it is not translated here, so the caller passes the
// wording to be shown.
QString AppLocalizations::workloadSummary(int pages, int widthMm, int heightMm, const QString& mode) const
{
    return parameterised("workloadSummary", {number(pages), number(widthMm), number(heightMm), mode});
}

QString AppLocalizations::completedPdfsSavedMessage(int count) const
{
    return parameterised("completedPdfsSavedMessage", {number(count)});
}

QString AppLocalizations::exportCountsSummary(int completed, int failed, int notCreated) const
{
    return parameterised("exportCountsSummary", {number(completed), number(failed), number(notCreated)});
}

QString AppLocalizations::processedCountSuffix(int done, int total) const
{
    return parameterised("processedCountSuffix", {number(done), number(total)});
}

QString AppLocalizations::savedProgressLabel(int percent, int saved, int planned) const
{
    return parameterised("savedProgressLabel", {number(percent), number(saved), number(planned)});
}

QString AppLocalizations::currentVersionLabel(const QString& version) const
{
    return parameterised("currentVersionLabel", {version});
}

// The output count is 64-bit and stays so through number(), so a value such as 3000000000, too
// large for a 32-bit int, is printed in full.
QString AppLocalizations::exportPlanSummary(int pdfs, int texts, qint64 outputs) const
{
    return parameterised("exportPlanSummary", {number(pdfs), number(texts), number(outputs)});
}

QString AppLocalizations::elapsedSecondsLabel(int seconds) const
{
    return parameterised("elapsedSecondsLabel", {number(seconds)});
}

AppLocalizations catalogueForLocale(const QLocale& locale)
{
    using Variant = AppLocalizations::Variant;
    switch (locale.language()) {
    // Only the script separates the two Chinese catalogues. The territory is not examined here,
    // and any script other than Traditional Han gives the Simplified one.
    case QLocale::Chinese:
        return AppLocalizations(locale.script() == QLocale::TraditionalHanScript ? Variant::TraditionalChinese
                                                                                 : Variant::Chinese);
    case QLocale::English:
        return AppLocalizations(Variant::English);
    case QLocale::Japanese:
        return AppLocalizations(Variant::Japanese);
    case QLocale::Korean:
        return AppLocalizations(Variant::Korean);
    default:
        throw ArgumentError(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                                           "This is likely an issue with the localizations generation tool. "
                                           "Please report it together with the configuration of the "
                                           "localizations generator.")
                                .arg(localeName(locale)));
    }
}

// Korean also covers a controller whose language has no catalogue, so this does not reach the
// exception of catalogueForLocale. The result is a value fixed at the time of the call; after a
// language change it has to be fetched again.
AppLocalizations appLocalizationsOf()
{
    if (const LocaleController* controller = localeControllerOf(); controller && AppLocalizations::supports(controller->locale()))
        return catalogueForLocale(controller->locale());
    return AppLocalizations(AppLocalizations::Variant::Korean);
}

} // namespace dorvalink::shell

#include "localization/korean_translation.h"

#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/translation_table.h"

namespace dorvalink::shell {

namespace {

QString placeholder(int index)
{
    return QStringLiteral("{p%1}").arg(index);
}

QString rebuiltMessage(const TranslationRule& rule, const QRegularExpressionMatch& match,
                       TranslationLanguage language)
{
    QString result = rule.templates.in(language);
    if (language == TranslationLanguage::English && rule.englishSingular && match.captured(1) == u"1")
        result = *rule.englishSingular;
    // One group after another, each on the result of the previous replacement: a captured part that
    // itself reads "{p1}" is replaced again by the next step, as the message was always composed.
    const int groups = rule.pattern.captureCount();
    for (int group = 1; group <= groups; ++group)
        result.replace(placeholder(group - 1), match.captured(group));
    return result;
}

} // namespace

QString translateKoreanText(const QLocale& locale, const QString& text)
{
    const std::optional<TranslationLanguage> language = translationLanguageOf(locale);
    if (!language || text.isEmpty())
        return text;

    const TranslationTable& table = TranslationTable::instance();
    if (const TranslationTexts* exact = table.exact(text))
        return exact->in(*language);

    for (const TranslationRule& rule : table.rules()) {
        const QRegularExpressionMatch match = rule.pattern.match(text);
        if (match.hasMatch())
            return rebuiltMessage(rule, match, *language);
    }
    return text;
}

QString translateForContext(const QString& text)
{
    const LocaleController* controller = localeControllerOf();
    if (controller == nullptr)
        return text;
    return translateKoreanText(controller->locale(), text);
}

QString translateForState(const QString& text)
{
    return translateForContext(text);
}

QString translateForState(const QLocale& locale, const QString& text)
{
    return translateKoreanText(locale, text);
}

} // namespace dorvalink::shell

/*
 * Turns a Korean source text into the UI language: a whole-text lookup comes first, then the first
 * pattern rule that matches, whose template is refilled with the captured parts. Parts that a rule
 * marks as Korean text go through the same lookup again, so the work is recursive. The public
 * functions differ in where the locale comes from: the caller, or the controller installed in the
 * locale scope.
 */
#include "localization/korean_translation.h"

#include "localization/language_tags.h"
#include "localization/locale_controller.h"
#include "localization/settings_scopes.h"
#include "localization/translation_table.h"

namespace dorvalink::shell {

namespace {

// Declared ahead because rebuiltMessage and translatedText call each other.
QString translatedText(TranslationLanguage language, const QString& text);

QString placeholder(int index)
{
    return QStringLiteral("{p%1}").arg(index);
}

QString twoDigitPlaceholder(int index)
{
    return QStringLiteral("{p%1:02}").arg(index);
}

QString twoDigits(const QString& captured)
{
    // Only a single ASCII digit is padded: "7" becomes "07", while "12" or an empty capture stays
    // as it is.
    const bool oneDigit = captured.size() == 1 && captured[0] >= u'0' && captured[0] <= u'9';
    return oneDigit ? u'0' + captured : captured;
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
    for (int group = 1; group <= groups; ++group) {
        const int index = group - 1;
        QString captured = match.captured(group);
        // The part is strictly shorter than the text it came from, so this recursion ends.
        if (rule.translatesCapture(index))
            captured = translatedText(language, captured);
        // Groups count from 1 and placeholders from 0, so group 2 with the capture "3" turns
        // "{p1:02}" into "03" and "{p1}" into "3". The two forms never match inside each other,
        // because the closing brace follows the digit in only one of them.
        result.replace(twoDigitPlaceholder(index), twoDigits(captured));
        result.replace(placeholder(index), captured);
    }
    return result;
}

QString translatedText(TranslationLanguage language, const QString& text)
{
    if (text.isEmpty())
        return text;

    const TranslationTable& table = TranslationTable::instance();
    if (const TranslationTexts* exact = table.exact(text))
        return exact->in(language);

    // The first match wins, so a broad pattern placed ahead of a narrower one hides it.
    for (const TranslationRule& rule : table.rules()) {
        const QRegularExpressionMatch match = rule.pattern.match(text);
        if (match.hasMatch())
            return rebuiltMessage(rule, match, language);
    }
    return text;
}

} // namespace

QString translateKoreanText(const QLocale& locale, const QString& text)
{
    const std::optional<TranslationLanguage> language = translationLanguageOf(locale);
    if (!language)
        return text;
    return translatedText(*language, text);
}

QString translateForContext(const QString& text)
{
    // Looked up on each call, so a text translated after a language change already uses the new
    // locale.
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

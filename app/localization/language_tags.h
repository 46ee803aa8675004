#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::shell {

// The language tag of a locale: the language code, except that Chinese is told apart by script
// ("zh-Hant" for Traditional, "zh-Hans" otherwise). Deprecated codes ("iw", "in", …) already arrive
// as their current ones, because QLocale normalises them when it is built.
QString localeTag(const QLocale& locale);

// The UI locale a tag stands for; none for a tag outside the supported set. Tags are compared exactly.
std::optional<QLocale> localeFromTag(const QString& tag);

// The five UI languages, in the order every language list shows them.
const QStringList& supportedUiLanguageTags();
QList<QLocale> supportedUiLocales();

// The UI language that a Korean source text is translated into; none for Korean and any language the
// translation tables do not carry.
enum class TranslationLanguage { English, SimplifiedChinese, TraditionalChinese, Japanese };
inline constexpr int kTranslationLanguageCount = 4;

std::optional<TranslationLanguage> translationLanguageOf(const QLocale& locale);

// The key under which the translation data stores a language's texts ("en", "zhHans", "zhHant", "ja").
const char* translationLanguageKey(TranslationLanguage language);

} // namespace dorvalink::shell

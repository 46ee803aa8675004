#pragma once

#include "localization/language_tags.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace dorvalink::shell {

// One text in each of the four translated languages.
struct TranslationTexts {
    std::array<QString, kTranslationLanguageCount> texts;

    const QString& in(TranslationLanguage language) const { return texts[static_cast<int>(language)]; }
};

// A composed Korean message: its pattern (anchored at both ends of the whole text, lazy groups) and the
// message rebuilt in each language with "{p0}", "{p1}", … standing for the captured parts. "{p1:02}"
// writes a one-digit capture with a leading zero (month and day of an English date).
struct TranslationRule {
    QRegularExpression pattern;
    QString koreanTemplate;
    TranslationTexts templates;
    // The English text used when the first captured part is exactly "1" (a singular count).
    std::optional<QString> englishSingular;
    // Placeholders whose captured part is itself a Korean source text (a stage label, an error
    // description, a method name): it is translated before it is put in. Every other part (names,
    // paths, numbers) goes in as it was written.
    std::vector<int> translatedCaptures;
    // Name of the catalogue message that shares this wording, if any.
    QString messageName;

    bool translatesCapture(int placeholder) const;
};

// The translation data of the app, parsed once from the compiled-in resource: the exact table (a whole
// Korean text to its translations), the ordered pattern rules and the catalogue's own differences from
// the exact table. Immutable after construction and safe to share.
class TranslationTable {
public:
    // The table of the app's resource, loaded on first use (thread-safe).
    static const TranslationTable& instance();

    // Parses translation data; malformed data raises a FormatError. Tests feed data in directly.
    static TranslationTable fromJson(const QByteArray& utf8);

    const TranslationTexts* exact(const QString& korean) const;
    const std::vector<TranslationRule>& rules() const { return m_rules; }
    const TranslationRule* ruleForMessage(const QString& messageName) const;

    // The catalogue's text for a constant message whose Korean text is `korean`: the exact row's text,
    // unless the catalogue differs from it for that language.
    std::optional<QString> catalogueText(const QString& korean, TranslationLanguage language) const;

    int exactCount() const { return static_cast<int>(m_exact.size()); }
    QStringList exactKeys() const { return m_exactOrder; }
    QStringList catalogueDifferenceKeys() const { return m_catalogueDifferences.keys(); }

private:
    TranslationTable() = default;

    QHash<QString, TranslationTexts> m_exact;
    QStringList m_exactOrder;
    std::vector<TranslationRule> m_rules;
    QHash<QString, std::array<std::optional<QString>, kTranslationLanguageCount>> m_catalogueDifferences;
};

} // namespace dorvalink::shell

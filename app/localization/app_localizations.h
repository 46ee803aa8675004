#pragma once

#include "localization/app_localizations_messages.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace dorvalink::shell {

enum class TranslationLanguage;

// The app's catalogue of named messages in its five UI languages. A catalogue is an immutable value;
// the Traditional Chinese one differs from the Simplified one only where its own texts differ.
class AppLocalizations {
public:
    enum class Variant { Korean, English, Japanese, Chinese, TraditionalChinese };

    explicit AppLocalizations(Variant variant) : m_variant(variant) {}

    Variant variant() const { return m_variant; }
    // Canonical name of the locale the catalogue was made for: "ko", "en", "ja", "zh" or "zh_Hant".
    QString catalogueLocale() const;

    // True for the languages a catalogue exists for (en, ja, ko, zh, any region or script).
    static bool supports(const QLocale& locale);

#define DORVALINK_DECLARE_CONSTANT_MESSAGE(name, korean) QString name() const;
    DORVALINK_CATALOGUE_CONSTANT_MESSAGES(DORVALINK_DECLARE_CONSTANT_MESSAGE)
#undef DORVALINK_DECLARE_CONSTANT_MESSAGE

    // The Korean texts of the constant messages, in catalogue order (the data checks walk them).
    static QStringList constantMessageKeys();

    QString completedFoldersLabel(int completed, int total) const;
    QString pageLimitExceededLabel(int page) const;
    QString rasterizedPagesLabel(int done, int total) const;
    QString shareSelectionSummary(int texts, int groups, int recipes) const;
    QString importConflictSummary(int exactDuplicates, int idConflicts, int possibleTextDuplicates,
                                  int recipeNameConflicts) const;
    QString workloadSummary(int pages, int widthMm, int heightMm, const QString& mode) const;
    QString completedPdfsSavedMessage(int count) const;
    QString exportCountsSummary(int completed, int failed, int notCreated) const;
    // Starts with a space: callers append it to another label.
    QString processedCountSuffix(int done, int total) const;
    QString savedProgressLabel(int percent, int saved, int planned) const;
    QString currentVersionLabel(const QString& version) const;
    QString exportPlanSummary(int pdfs, int texts, qint64 outputs) const;
    QString elapsedSecondsLabel(int seconds) const;

    // Names of the parameterised messages (each shares its wording with a translation rule).
    static QStringList parameterisedMessageNames();

private:
    QString constantText(const QString& korean) const;
    QString parameterised(const char* messageName, const QStringList& arguments) const;
    bool usesKorean() const { return m_variant == Variant::Korean; }
    TranslationLanguage translationLanguage() const;

    Variant m_variant;
};

// The catalogue for a locale: Traditional Chinese for zh with the Hant script, else by language code.
// An unsupported language raises an ArgumentError naming the locale.
AppLocalizations catalogueForLocale(const QLocale& locale);

// The catalogue of the current UI language (the installed LocaleController), Korean when there is none.
AppLocalizations appLocalizationsOf();

} // namespace dorvalink::shell

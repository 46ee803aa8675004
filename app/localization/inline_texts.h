#pragma once

#include "localization/help_video_entry.h"

#include <QString>

namespace dorvalink::shell {

// The help and tutorial labels: "watch", "close" or "help"; English for a tag outside the five, and
// "Help · Tutorial" for any other key.
QString helpVideoLabel(const QString& tag, const QString& key);

// The built-in onboarding entry, used when the in-app guide has none for the language (nor English).
HelpVideoEntry defaultOnboardingEntry(const QString& tag);

// The tooltip switch of the settings menu: "Show tooltips" for a tag outside the five.
QString tooltipToggleLabel(const QString& tag);

// A UI language's name in its own script ("한국어", "English", "简体中文", "繁體中文", "日本語"), the same in
// every UI language; the tag itself for any other.
QString languageDisplayName(const QString& tag);

// A screen's language for its own fixed texts (bulk-add dialog, its entry points, the preview header).
// These texts default to Korean for a tag outside the four translated ones.
class InlineTexts {
public:
    explicit InlineTexts(QString tag = QStringLiteral("ko")) : m_tag(std::move(tag)) {}

    const QString& tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    QString addMultipleWatermarksLabel() const;
    QString updatingPreviewsLabel() const;
    QString bulkAddCancelLabel() const;
    QString bulkAddLengthLimitText() const;
    QString bulkAddPreviewTitle() const;
    QString bulkAddInputLabel() const;
    QString bulkAddHelpText() const;
    QString bulkAddCountLabel(int count) const;
    QString bulkAddExcludedText(int repeatedLines, int alreadyInTask) const;

private:
    QString m_tag;
};

// Stores the current UI language tag into the holder: the installed LocaleController's, else "ko".
void initInlineTexts(InlineTexts& texts);

} // namespace dorvalink::shell

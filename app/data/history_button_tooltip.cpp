/*
 * Composes the undo and redo tooltips from a verb, a translated change label and a shortcut.
 * History labels arrive as Korean text, which doubles as the lookup key into the translation
 * table. The verb and the label each choose their language from the same tag, with Korean as the
 * fallback, so a new language needs a branch in both and a new table column.
 */
#include "data/history_button_tooltip.h"

#include "data/history_labels.h"

#include <array>

namespace dorvalink::data {

namespace {

struct LabelTranslation {
    const char16_t* korean;
    const char16_t* en;
    const char16_t* zhHans;
    const char16_t* zhHant;
    const char16_t* ja;
};

// The first column must be the same constant that historyChangeLabel returns. A label without a
// row here drops out of the tooltip.
constexpr std::array<LabelTranslation, 5> kLabelTranslations{{
    {kPdfListChangeLabel, u"PDF list", u"PDF 列表", u"PDF 清單", u"PDF 一覧"},
    {kLibraryEditLabel, u"Library edit", u"水印库编辑", u"浮水印資料庫編輯", u"ライブラリ編集"},
    {kTaskChangeLabel, u"Task watermarks", u"任务水印", u"工作浮水印", u"作業ウォーターマーク"},
    {kSavedRecipeEditLabel, u"Saved recipe", u"已保存方案", u"已儲存方案", u"保存済みレシピ"},
    {kRecipeSettingsChangeLabel, u"Recipe settings", u"方案设置", u"方案設定", u"レシピ設定"},
}};

// Undo and redo keep the usual desktop shortcuts of this platform.
constexpr char16_t kUndoShortcut[] = u"Ctrl+Z";
// Display text only; changing it here does not change which keys work.
constexpr char16_t kRedoShortcut[] = u"Ctrl+Shift+Z";

QString historyVerb(bool redo, const QString& tag)
{
    if (tag == u"en")
        return redo ? QStringLiteral("Redo") : QStringLiteral("Undo");
    if (tag == u"zh-Hans")
        return redo ? QStringLiteral("重做") : QStringLiteral("撤销");
    if (tag == u"zh-Hant")
        return redo ? QStringLiteral("重做") : QStringLiteral("復原");
    if (tag == u"ja")
        return redo ? QStringLiteral("やり直す") : QStringLiteral("元に戻す");
    return redo ? QStringLiteral("다시 실행") : QStringLiteral("되돌리기");
}

// The tag must match exactly: "en-US" is not "en" and gives the Korean column.
const char16_t* translatedLabel(const LabelTranslation& row, const QString& tag)
{
    if (tag == u"en")
        return row.en;
    if (tag == u"zh-Hans")
        return row.zhHans;
    if (tag == u"zh-Hant")
        return row.zhHant;
    if (tag == u"ja")
        return row.ja;
    return row.korean;
}

} // namespace

QString historyLabelText(const QString& label, const QString& languageTag)
{
    for (const auto& row : kLabelTranslations) {
        // Compares the whole label, so a Korean text that differs by one character finds no row.
        if (label == QStringView(row.korean))
            return QString::fromUtf16(translatedLabel(row, languageTag));
    }
    // Empty means unknown, which historyButtonTooltip uses to leave out the label and its colon.
    return QString();
}

QString historyButtonTooltip(const WorkspaceHistory& history, bool redo, const QString& languageTag)
{
    QString text = historyVerb(redo, languageTag);
    // Undo and redo have separate newest entries, so the label must come from the same side as the
    // verb.
    const auto label = redo ? peekRedoLabel(history) : peekUndoLabel(history);
    const QString labelText = label ? historyLabelText(*label, languageTag) : QString();
    // For an undoable library edit in English the text grows from "Undo" to "Undo: Library edit"
    // and ends as "Undo: Library edit · Ctrl+Z". With nothing to undo it is "Undo · Ctrl+Z".
    if (!labelText.isEmpty())
        text += QStringLiteral(": ") + labelText;
    text += QStringLiteral(" · ") + QString::fromUtf16(redo ? kRedoShortcut : kUndoShortcut);
    return text;
}

} // namespace dorvalink::data

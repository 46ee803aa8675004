#pragma once

// The five kinds of change an undo entry is labelled with (Korean source texts), and how a change is told.

#include <QString>

namespace dorvalink::data {

inline constexpr char16_t kPdfListChangeLabel[] = u"PDF 목록 변경";
inline constexpr char16_t kLibraryEditLabel[] = u"라이브러리 편집";
inline constexpr char16_t kTaskChangeLabel[] = u"작업 문구 변경";
inline constexpr char16_t kSavedRecipeEditLabel[] = u"저장 레시피 편집";
inline constexpr char16_t kRecipeSettingsChangeLabel[] = u"레시피 설정 변경";

// The label of the first of "pdfs", "book", "task" and "presets" whose value differs between the two
// snapshot texts; the recipe-settings label when only "settings" or "active" differ.
QString historyChangeLabel(const QString& beforeJson, const QString& afterJson);

} // namespace dorvalink::data

#pragma once

#include <QString>

namespace dorvalink::engine {

// The last segment of a path, split at "/" and "\" (extension included).
QString fontFileNameOfPath(const QString& path);

// The name the font list shows for an installed file: its file name cut before the last "." (a name whose
// only "." comes first, such as ".ttf", stays whole).
QString fontDisplayNameOfPath(const QString& path);

// A name reduced for matching a recipe's family against installed files: trimmed, lower case, one font
// extension dropped, white space, "_" and "-" removed ("Noto Sans KR", "noto_sans-kr.ttf" and
// "NotoSansKR.TTF" all give "notosanskr").
QString normalizeFontName(const QString& name);

} // namespace dorvalink::engine

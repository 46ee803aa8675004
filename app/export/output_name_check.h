#pragma once

#include <QString>
#include <QStringList>

namespace dorvalink::exporting {

// Checks, before anything is written, every name a run of these texts over these sources will use: each
// text's folder name, each output file name and, for outputs whose folder and file name repeat, the name
// of the last copy (" (n).pdf"). Each must fit in 255 bytes of UTF-8. A name that is too long raises the
// FormatError "출력 파일명이 너무 깁니다. 워터마크 문구를 짧게 고쳐주세요."; a text or stem with nothing
// usable raises the naming's own FormatError.
void checkOutputNames(const QStringList& watermarkTexts, const QStringList& sourcePaths);

} // namespace dorvalink::exporting

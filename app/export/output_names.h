#pragma once

#include <QString>

namespace dorvalink::exporting {

// The longest file or folder name the export writes, in bytes of UTF-8. Only names are measured, never
// whole paths.
inline constexpr int kMaxOutputNameBytes = 255;

// A watermark text or source stem as a single file-system name: line breaks become spaces, "/" and NUL
// go; everything else stays. Fails with a FormatError when nothing usable is left ("", blanks, "." or "..").
QString outputNameFromText(const QString& text);

// The file name of a source path: its last segment after "/" or "\".
QString sourceFileNameOf(const QString& sourcePath);

// The file name without a final ".pdf" in any letter case.
QString sourceStemOf(const QString& sourceFileName);

// The name of the output of one source and one watermark text: stem + "_" + text + ".pdf".
QString outputFileNameFor(const QString& sourceFileName, const QString& watermarkText);

// A path in `folder` for the file `name` that nothing occupies yet: the name itself, else the name with
// " (2).pdf", " (3).pdf" … in place of its last ".pdf". Nothing is created here; the atomic write still
// refuses a name that is taken in the meantime.
QString uniqueOutputFile(const QString& folder, const QString& name);

} // namespace dorvalink::exporting

/*
 * Builds the names a run will use, in the run's nested order of texts and sources, and throws at
 * the first that is too long.
 */
#include "export/output_name_check.h"

#include "common/errors.h"
#include "export/output_names.h"

#include <QHash>

namespace dorvalink::exporting {

namespace {

void requireFits(const QString& name)
{
    // Measured in UTF-8 bytes, not characters: a Hangul syllable takes three, so 85 of them
    // already make 255.
    if (name.toUtf8().size() > kMaxOutputNameBytes)
        throw FormatError(QStringLiteral("출력 파일명이 너무 깁니다. 워터마크 문구를 짧게 고쳐주세요."));
}

} // namespace

void checkOutputNames(const QStringList& watermarkTexts, const QStringList& sourcePaths)
{
    QHash<QString, int> copies; // folder name + "/" + file name → how often the pair occurs
    for (const QString& text : watermarkTexts) {
        const QString folderName = outputNameFromText(text);
        requireFits(folderName);
        for (const QString& source : sourcePaths) {
            const QString fileName = outputFileNameFor(sourceFileNameOf(source), text);
            requireFits(fileName);
            const int count = ++copies[folderName + QLatin1Char('/') + fileName];
            // The four characters of ".pdf" make way for the number, so a third copy is checked as
            // " (3).pdf".
            if (count > 1)
                requireFits(fileName.chopped(4) + QStringLiteral(" (%1).pdf").arg(count));
        }
    }
}

} // namespace dorvalink::exporting

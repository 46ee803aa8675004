/*
 * Builds the names of exported PDFs and finds free paths for them. A source path is cut to its
 * last segment, loses its ".pdf", is cleaned and is joined to the equally cleaned watermark text.
 * A separate step then looks for a path that no entry occupies.
 */
#include "export/output_names.h"

#include "common/errors.h"
#include "common/text.h"
#include "platform/file_entries.h"

namespace dorvalink::exporting {
namespace {

const QString kPdfExtension = QStringLiteral(".pdf");

} // namespace

QString outputNameFromText(const QString& text)
{
    QString name = text;
    // CRLF goes first, so "A\r\nB" becomes "A B" with one space instead of two.
    name.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    name.remove(QLatin1Char('/'));
    name.remove(QChar(u'\0'));
    if (trimText(name).isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        throw FormatError(QStringLiteral("출력 이름으로 쓸 워터마크 문구가 없습니다."));
    return name;
}

QString sourceFileNameOf(const QString& sourcePath)
{
    // With no separator both searches give -1, so mid(0) keeps the whole text.
    const qsizetype cut = std::max(sourcePath.lastIndexOf(QLatin1Char('/')), sourcePath.lastIndexOf(QLatin1Char('\\')));
    return sourcePath.mid(cut + 1);
}

QString sourceStemOf(const QString& sourceFileName)
{
    if (sourceFileName.endsWith(kPdfExtension, Qt::CaseInsensitive))
        return sourceFileName.chopped(kPdfExtension.size());
    return sourceFileName;
}

QString outputFileNameFor(const QString& sourceFileName, const QString& watermarkText)
{
    return outputNameFromText(sourceStemOf(sourceFileName)) + QLatin1Char('_') + outputNameFromText(watermarkText)
        + kPdfExtension;
}

QString uniqueOutputFile(const QString& folder, const QString& name)
{
    const qsizetype extension = name.lastIndexOf(kPdfExtension, -1, Qt::CaseInsensitive);
    const QString stem = extension < 0 ? name : name.left(extension);
    QString candidate = folder + QLatin1Char('/') + name;
    // The plain name is tried first, then "a_b.pdf" becomes "a_b (2).pdf". arg() binds to the
    // literal alone, so a "%1" in the stem stays.
    for (long long n = 2; platform::entryExists(candidate); ++n)
        candidate = folder + QLatin1Char('/') + stem + QStringLiteral(" (%1).pdf").arg(n);
    return candidate;
}

} // namespace dorvalink::exporting

/*
 * Derives file names, menu names and matching keys from font paths and names by text work alone,
 * without touching the disk.
 */
#include "engine/fonts/font_names.h"

#include "common/text.h"

#include <QRegularExpression>

namespace dorvalink::engine {

QString fontFileNameOfPath(const QString& path)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name starts at 0 and comes back
    // whole.
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

QString fontDisplayNameOfPath(const QString& path)
{
    const QString fileName = fontFileNameOfPath(path);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString normalizeFontName(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[\\s_-]+"), QRegularExpression::UseUnicodePropertiesOption);
    QString normalized = trimText(name).toLower();
    for (const QLatin1String ending : {QLatin1String(".ttf"), QLatin1String(".otf"), QLatin1String(".ttc")}) {
        if (normalized.endsWith(ending)) {
            normalized.chop(ending.size());
            // At most one extension goes: "a.ttf.otf" becomes "a.ttf". Trimming and lower-casing
            // come first so that "A.TTF " matches too.
            break;
        }
    }
    return normalized.remove(separators);
}

} // namespace dorvalink::engine

/*
 * Helpers behind the font menu: one finds the row a typed character jumps to, one turns a file
 * chooser's answer into a local path, one cuts a path down to its file name. They share no state
 * and do not call each other. Input that leads nowhere gives nullopt, so callers test the result.
 */
#include "workspace/recipes/font_choice_entry.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace dorvalink::workspace {

namespace {

bool isSingleCodePoint(const QString& text)
{
    // Characters beyond U+FFFF take two QChars, so a valid surrogate pair counts as one character
    // and a lone half as none.
    if (text.size() == 1)
        return !text.at(0).isSurrogate();
    return text.size() == 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate();
}

} // namespace

std::optional<int> findFontEntryByFirstCharacter(const QList<FontChoiceEntry>& entries, const QString& typed)
{
    if (!isSingleCodePoint(typed))
        return std::nullopt;
    const QString wanted = typed.toLower();
    for (int row = 0; row < entries.size(); ++row) {
        if (entries[row].label.toLower().startsWith(wanted))
            return row;
    }
    return std::nullopt;
}

std::optional<QString> localPathOfPickedFile(const QString& picked)
{
    if (picked.isEmpty())
        return std::nullopt;
    if (picked.startsWith(QLatin1Char('/')))
        return picked;
    // Anything with a scheme is a URL ("file:///…", "smb://…"); a Windows-like drive letter is not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (!scheme.match(picked).hasMatch())
        return std::nullopt;
    const QUrl url(picked);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0 || !url.host().isEmpty())
        return std::nullopt;
    const QString local = url.toLocalFile();
    return local.isEmpty() ? std::nullopt : std::optional<QString>(local);
}

QString fontFileDisplayName(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator; with neither present the cut starts at 0 and
    // keeps the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace dorvalink::workspace

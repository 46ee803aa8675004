#pragma once

// The entries of the font menu: the system default font, every font file listed, and the entry that asks
// for a further font file.

#include <QList>
#include <QString>

#include <optional>

namespace dorvalink::workspace {

inline constexpr auto kSystemFontChoice = "__system__";
inline constexpr auto kFontFileChoice = "__file__";

struct FontChoiceEntry {
    QString value; // a font file's path, kSystemFontChoice or kFontFileChoice
    QString label;
    bool operator==(const FontChoiceEntry&) const = default;
};

// The first entry whose label starts with `typed` ignoring case; none unless `typed` is one code point.
std::optional<int> findFontEntryByFirstCharacter(const QList<FontChoiceEntry>& entries, const QString& typed);

// The file-system path of what a file chooser gave: a path as it stands, a "file:" URL as its local path;
// none for any other URL and for nothing at all.
std::optional<QString> localPathOfPickedFile(const QString& picked);

// The last segment of a path, split at "/" and at backslashes, extension included.
QString fontFileDisplayName(const QString& path);

} // namespace dorvalink::workspace

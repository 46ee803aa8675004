#pragma once

// Lists the font files installed on the machine for the font menu.

#include "engine/fonts/system_font_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace dorvalink::engine {

// The folders scanned, in order: the macOS locations the app has always used, then the Linux system,
// local and per-user font folders (the user's only when HOME is set).
QStringList systemFontFolders(const std::optional<QString>& home);
QStringList systemFontFolders();

// Every ".ttf", ".otf" and ".ttc" file (any case) under the folders, listed recursively without following
// links (links are skipped), one entry per path, sorted by lower-cased name. A folder that is missing or
// stops listing contributes what was found.
QList<SystemFontEntry> listFontFolders(const QStringList& folders);

// The scan the main screen runs once at start: the listed fonts plus, at the end, the current recipe's font
// file under its family name when it is a usable font file the listing did not find. The listing runs on a
// worker; the screen stores the result as its font choices (and ends its pending-scan state) when mounted.
QCoro::Task<QList<SystemFontEntry>> scanSystemFonts(QStringList folders, std::optional<QString> currentFontPath,
                                                    QString currentFontFamily);

} // namespace dorvalink::engine

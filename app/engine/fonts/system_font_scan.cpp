/*
 * Collects installed font files into a list sorted for the menu. systemFontFolders names the
 * places, listFontFolders walks them and sorts, and scanSystemFonts runs that walk on a worker
 * before adding the current recipe's file if it is absent.
 */
#include "engine/fonts/system_font_scan.h"

#include "engine/fonts/font_file_reader.h"
#include "engine/fonts/font_names.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace dorvalink::engine {

QStringList systemFontFolders(const std::optional<QString>& home)
{
    QStringList folders{QStringLiteral("/System/Library/Fonts"), QStringLiteral("/Library/Fonts")};
    // A home of "/home/u" adds "/home/u/Library/Fonts" here and two more folders after the system
    // ones.
    if (home)
        folders << *home + QStringLiteral("/Library/Fonts");
    folders << QStringLiteral("/usr/share/fonts") << QStringLiteral("/usr/local/share/fonts");
    if (home)
        folders << *home + QStringLiteral("/.local/share/fonts") << *home + QStringLiteral("/.fonts");
    return folders;
}

QStringList systemFontFolders()
{
    return systemFontFolders(qEnvironmentVariableIsSet("HOME") ? std::optional(qEnvironmentVariable("HOME")) : std::nullopt);
}

QList<SystemFontEntry> listFontFolders(const QStringList& folders)
{
    QList<SystemFontEntry> entries;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            // The set of seen paths matters when folders overlap: with "/a" and "/a/b" both given,
            // a file below "/a/b" is met twice but listed once.
            if (info.isSymLink() || !info.isFile() || !hasFontFileExtension(path) || seen.contains(path))
                continue;
            seen.insert(path);
            entries.append({fontDisplayNameOfPath(path), path});
        }
    }
    // The sort is stable, so entries whose lower-cased names are equal keep the order of the
    // folders they came from.
    std::stable_sort(entries.begin(), entries.end(), [](const SystemFontEntry& a, const SystemFontEntry& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}

QCoro::Task<QList<SystemFontEntry>> scanSystemFonts(QStringList folders, std::optional<QString> currentFontPath,
                                                    QString currentFontFamily)
{
    QFuture<QList<SystemFontEntry>> listing = QtConcurrent::run([folders] { return listFontFolders(folders); });
    QList<SystemFontEntry> entries = co_await listing;
    // Appended after the sort, so it stays last. isUsableFontFile follows links while the listing
    // skips them, so a linked font file can enter the list this way.
    if (currentFontPath && isUsableFontFile(*currentFontPath)
        && std::none_of(entries.begin(), entries.end(), [&](const SystemFontEntry& e) { return e.path == *currentFontPath; }))
        entries.append({currentFontFamily, *currentFontPath});
    co_return entries;
}

} // namespace dorvalink::engine

/*
 * Keeps paths in list order beside a map of passwords keyed by path, and changes both before it
 * emits. A slot called directly therefore finds rows and passwords in step. Calls that change
 * nothing emit nothing.
 */
#include "workspace/document/source_pdfs.h"

namespace dorvalink::workspace {

SourcePdfs::SourcePdfs(QObject* parent) : QObject(parent) {}

std::optional<QString> SourcePdfs::passwordOf(const QString& path) const
{
    const auto found = m_passwords.constFind(path);
    return found == m_passwords.constEnd() ? std::nullopt : std::optional(*found);
}

bool SourcePdfs::append(const QStringList& paths, const QMap<QString, QString>& passwords)
{
    const int first = count();
    for (const QString& path : paths) {
        // Also drops a repeat within `paths`, and a listed path keeps the password it has.
        if (m_paths.contains(path))
            continue;
        m_paths.append(path);
        if (const auto password = passwords.constFind(path); password != passwords.constEnd())
            m_passwords.insert(path, *password);
    }
    if (count() == first)
        return false;
    // With 2 rows held and 3 paths added, first is 2 and rows 2..4 are reported.
    Q_EMIT rowsInserted(first, count() - 1);
    return true;
}

bool SourcePdfs::removeAt(int row)
{
    if (row < 0 || row >= count())
        return false;
    m_passwords.remove(m_paths.takeAt(row));
    Q_EMIT rowsRemoved(row, row);
    return true;
}

void SourcePdfs::clear()
{
    if (m_paths.isEmpty())
        return;
    const int last = count() - 1;
    m_paths.clear();
    m_passwords.clear();
    Q_EMIT rowsRemoved(0, last);
}

void SourcePdfs::replace(const QStringList& paths, const QMap<QString, QString>& passwords)
{
    if (paths == m_paths && passwords == m_passwords)
        return;
    m_paths = paths;
    m_passwords = passwords;
    Q_EMIT listReset();
}

} // namespace dorvalink::workspace

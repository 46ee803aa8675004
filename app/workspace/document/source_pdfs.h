#pragma once

// The workspace's source PDFs in list order, with the passwords of the protected ones (kept in memory
// only). Values only: it says which rows appeared or went, so a list view updates those rows alone.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorvalink::workspace {

class SourcePdfs : public QObject {
    Q_OBJECT

public:
    explicit SourcePdfs(QObject* parent = nullptr);

    const QStringList& paths() const { return m_paths; }
    const QMap<QString, QString>& passwords() const { return m_passwords; }
    // The password `path` opens with; none for a file that needs none.
    std::optional<QString> passwordOf(const QString& path) const;
    bool isEmpty() const { return m_paths.isEmpty(); }
    int count() const { return int(m_paths.size()); }
    bool contains(const QString& path) const { return m_paths.contains(path); }

    // Appends the paths not listed yet, in order, each with its password if `passwords` has one; false when
    // every path was listed already.
    bool append(const QStringList& paths, const QMap<QString, QString>& passwords = {});
    // Removes one row with its password; false for a row that does not exist.
    bool removeAt(int row);
    void clear();
    // Takes another list as a whole (a history step).
    void replace(const QStringList& paths, const QMap<QString, QString>& passwords);

Q_SIGNALS:
    // Rows first..last are new (a password comes only with its row).
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    // The list was replaced as a whole.
    void listReset();

private:
    QStringList m_paths;
    QMap<QString, QString> m_passwords;
};

} // namespace dorvalink::workspace

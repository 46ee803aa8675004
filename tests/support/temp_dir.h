#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace dorvalink::test {

// A private folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes `bytes` to `name` inside the folder (creating sub-folders) and returns the full path.
    QString writeFile(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

QByteArray readWholeFile(const QString& path);

} // namespace dorvalink::test

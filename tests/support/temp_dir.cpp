/*
 * Backs tests with real files in a temporary folder, raising std::runtime_error when the folder
 * cannot be created or a file cannot be opened or fully written.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace dorvalink::test {

TempDir::TempDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("could not create a temporary folder");
}

QString TempDir::writeFile(const QString& name, const QByteArray& bytes) const
{
    const QString full = filePath(name);
    // Opening a file does not create its folders, so for "a/b.txt" the folder "a" is made first.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("could not write " + full.toStdString());
    return full;
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("could not read " + path.toStdString());
    return file.readAll();
}

} // namespace dorvalink::test

#pragma once

#include <QByteArray>
#include <QString>

namespace dorvalink::tools {

// Publishes `bytes` at `target` without replacing anything there: written and flushed to a temporary
// sibling first, then renamed into place only if the name is still free. Throws FileSystemError
// (with errno) or DiskFullException; the temporary file never stays behind.
void writeOutputFile(const QString& target, const QByteArray& bytes);

} // namespace dorvalink::tools

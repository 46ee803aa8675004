/*
 * Reads a whole font file and records a non-fatal failure when nothing was read, so callers still
 * receive the empty bytes.
 */
#include "installed_fonts.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace dorvalink::test {

QByteArray installedFontBytes(const QString& path)
{
    const QByteArray bytes = readWholeFile(path);
    if (bytes.isEmpty())
        ADD_FAILURE() << "font " << path.toStdString() << " is not installed (./dev setup installs it)";
    return bytes;
}

} // namespace dorvalink::test

#pragma once

// The installed fonts the font tests rely on (fonts-dejavu-core and fonts-noto-cjk, installed by ./dev).

#include <QByteArray>
#include <QString>

namespace dorvalink::test {

inline const QString kDejaVuSansPath = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
inline const QString kDejaVuSerifPath = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
inline const QString kNotoSansCjkPath = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

// The file's bytes; fails the running test with a clear message when the font is not installed.
QByteArray installedFontBytes(const QString& path);

} // namespace dorvalink::test

/*
 * Draws icons as text from an icon font. The constructor loads a name-to-codepoint table and
 * registers the font file; paint looks a name up in the table and draws that character, or a
 * placeholder when either source failed to load or the name is unknown.
 */
#include "shell/kit/material_icon_font.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>

namespace dorvalink::shell {

QHash<QString, char32_t> parseMaterialCodepoints(const QByteArray& text)
{
    // Group 1 is the name and group 2 its hexadecimal code, so `"name": e5cd,` yields name and
    // e5cd. Lines of another shape are skipped.
    static const QRegularExpression line(
        QString::fromLatin1(R"re(^\s*"?([a-z0-9_]+)"?\s*:?\s+([0-9a-fA-F]{4,6})\s*,?\s*$)re"));
    QHash<QString, char32_t> codepoints;
    for (const QByteArray& raw : text.split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (!match.hasMatch())
            continue;
        bool ok = false;
        // Six hexadecimal digits can exceed the last Unicode code point, so such values are
        // dropped. A repeated name keeps its last value.
        const uint value = match.captured(2).toUInt(&ok, 16);
        if (ok && value <= 0x10FFFF)
            codepoints.insert(match.captured(1), value);
    }
    return codepoints;
}

const MaterialIconFont& MaterialIconFont::instance()
{
    // Built on the first call, which must come after the application object exists because the
    // font database needs it.
    static const MaterialIconFont font(QString::fromLatin1(kDefaultFontFile), QString::fromLatin1(kDefaultCodepointsFile));
    return font;
}

MaterialIconFont::MaterialIconFont(const QString& fontFile, const QString& codepointsFile)
{
    QFile codepoints(codepointsFile);
    // Reads at most 1 MiB. If the file cannot be opened the table stays empty and isAvailable() is
    // false.
    if (codepoints.open(QIODevice::ReadOnly))
        m_codepoints = parseMaterialCodepoints(codepoints.read(1 << 20));
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            m_family = families.first();
    }
}

std::optional<char32_t> MaterialIconFont::codepointFor(const QString& identifier) const
{
    // The exact name is tried first, so a listed name that itself ends in a style suffix keeps its
    // own glyph; otherwise close_rounded is looked up as close.
    if (const auto found = m_codepoints.constFind(identifier); found != m_codepoints.constEnd())
        return *found;
    static const QRegularExpression styleSuffix(QStringLiteral("_(outlined|rounded|sharp)$"));
    QString base = identifier;
    base.remove(styleSuffix);
    if (const auto found = m_codepoints.constFind(base); found != m_codepoints.constEnd())
        return *found;
    return std::nullopt;
}

void MaterialIconFont::paint(QPainter& painter, const QString& identifier, const QRectF& area, const QColor& color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    const std::optional<char32_t> codepoint = isAvailable() ? codepointFor(identifier) : std::nullopt;
    if (codepoint) {
        QFont font(m_family);
        // A pixel size must be above zero, even for a tiny area.
        font.setPixelSize(qMax(1, qRound(area.height())));
        painter.setFont(font);
        painter.drawText(area, Qt::AlignCenter, QString::fromUcs4(&*codepoint, 1));
    } else {
        // For a 24 by 24 area the inset is 3.6 a side, leaving a 16.8 frame and a 12 pixel
        // question mark.
        const QRectF frame = area.adjusted(area.width() * 0.15, area.height() * 0.15, -area.width() * 0.15,
                                           -area.height() * 0.15);
        painter.drawRoundedRect(frame, 2, 2);
        QFont font = painter.font();
        font.setPixelSize(qMax(1, qRound(frame.height() * 0.7)));
        painter.setFont(font);
        painter.drawText(frame, Qt::AlignCenter, QStringLiteral("?"));
    }
    painter.restore();
}

} // namespace dorvalink::shell

#pragma once

// Qt's stand-in for the toolkit's standard icons: Debian's Material Design icon font, with the names
// read from its codepoints list. Identifiers of the "_outlined", "_rounded" and "_sharp" styles fall back
// to the base glyph (the font has one style).

#include <QHash>
#include <QString>

#include <optional>

class QPainter;
class QRectF;
class QColor;

namespace dorvalink::shell {

class MaterialIconFont {
public:
    static constexpr auto kDefaultFontFile =
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
    static constexpr auto kDefaultCodepointsFile =
        "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";

    static const MaterialIconFont& instance();
    MaterialIconFont(const QString& fontFile, const QString& codepointsFile);

    bool isAvailable() const { return !m_family.isEmpty() && !m_codepoints.isEmpty(); }
    std::optional<char32_t> codepointFor(const QString& identifier) const;

    // Draws the glyph centred in `area`; an unknown name or a missing font draws a framed question mark so
    // that an icon never comes out blank.
    void paint(QPainter& painter, const QString& identifier, const QRectF& area, const QColor& color) const;

private:
    QString m_family;
    QHash<QString, char32_t> m_codepoints;
};

// Reads `"name": e5cd,` (SCSS map) or `name e5cd` (codepoints list) lines.
QHash<QString, char32_t> parseMaterialCodepoints(const QByteArray& text);

} // namespace dorvalink::shell

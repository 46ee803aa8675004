#pragma once

// A font file loaded for drawing stamps: HarfBuzz shapes text on the file's own bytes and gives the glyph
// outlines, so the picture never depends on which fonts the toolkit happens to know. A collection file
// keeps all of its faces; each character is drawn with the first face that maps it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QString>

#include <memory>
#include <vector>

namespace dorvalink::engine {

struct ShapedGlyph {
    unsigned glyph = 0;
    // In font units.
    double xAdvance = 0;
    double xOffset = 0;
    double yOffset = 0;
};

// Vertical metrics of a face in font units (y up: the descender and the underline offset are negative).
struct FaceMetrics {
    double unitsPerEm = 1000;
    double ascender = 800;
    double descender = -200;
    double underlineOffset = -100;
    double underlineThickness = 50;
    bool bold = false;
    bool italic = false;
};

class StampFont {
public:
    // Throws StateError when the bytes hold no face HarfBuzz can read. The font shares the bytes (no copy)
    // unless they are a view of memory they do not own.
    static std::shared_ptr<StampFont> load(const QByteArray& bytes, QString familyName);
    ~StampFont();
    StampFont(const StampFont&) = delete;
    StampFont& operator=(const StampFont&) = delete;

    const QString& familyName() const { return m_familyName; }
    int faceCount() const { return int(m_faces.size()); }
    // The first face that maps the code point to a glyph other than 0, or -1.
    int faceFor(char32_t codePoint) const;
    const FaceMetrics& metrics(int face) const;

    // Shapes text[from, from + length) with the face, left to right, in font units.
    std::vector<ShapedGlyph> shape(int face, const QString& text, qsizetype from, qsizetype length) const;
    // The glyph's outline in font units, y pointing down (kept after the first request).
    const QPainterPath& glyphPath(int face, unsigned glyph);

private:
    struct Face;
    StampFont(QByteArray bytes, QString familyName);

    QByteArray m_bytes;
    QString m_familyName;
    std::vector<std::unique_ptr<Face>> m_faces;
};

} // namespace dorvalink::engine

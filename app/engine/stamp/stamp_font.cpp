/*
 * Loads the faces of a font file through HarfBuzz and answers what the stamp layout asks of them:
 * which face maps a character, its metrics, the shaped glyphs of a run and the glyph outlines.
 * load() does all the parsing and fixes the list of faces; a face number used afterwards is a
 * position in that list. Only the outline tables grow later, filled by glyphPath() without a lock,
 * so calls to it on one font must not overlap. The faces read from m_bytes in place, which
 * therefore has to stay unchanged while they live.
 */
#include "engine/stamp/stamp_font.h"

#include "common/errors.h"

#include <hb-ot.h>
#include <hb.h>

namespace dorvalink::engine {
namespace {

// The destroy function is part of the type, so a handle stores nothing but its pointer, and an
// early return or an exception still drops the reference.
template <typename T, void (*Destroy)(T*)>
struct HbDeleter {
    void operator()(T* object) const { Destroy(object); }
};
using BlobHandle = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using FaceHandle = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using FontHandle = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, hb_font_destroy>>;
using BufferHandle = std::unique_ptr<hb_buffer_t, HbDeleter<hb_buffer_t, hb_buffer_destroy>>;
using DrawFuncsHandle = std::unique_ptr<hb_draw_funcs_t, HbDeleter<hb_draw_funcs_t, hb_draw_funcs_destroy>>;

// HarfBuzz draws with y up; the stamp is painted on a y-down canvas.
void moveTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
{
    static_cast<QPainterPath*>(path)->moveTo(x, -y);
}
void lineTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
{
    static_cast<QPainterPath*>(path)->lineTo(x, -y);
}
void quadraticTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
{
    static_cast<QPainterPath*>(path)->quadTo(cx, -cy, x, -y);
}
void cubicTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*)
{
    static_cast<QPainterPath*>(path)->cubicTo(c1x, -c1y, c2x, -c2y, x, -y);
}
void closePath(hb_draw_funcs_t*, void* path, hb_draw_state_t*, void*)
{
    static_cast<QPainterPath*>(path)->closeSubpath();
}

hb_draw_funcs_t* outlineFuncs()
{
    // Made once and never changed; HarfBuzz objects are safe to share once immutable.
    static const DrawFuncsHandle funcs = [] {
        DrawFuncsHandle made(hb_draw_funcs_create());
        hb_draw_funcs_set_move_to_func(made.get(), moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(made.get(), lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(made.get(), quadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(made.get(), cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(made.get(), closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(made.get());
        return made;
    }();
    return funcs.get();
}

// Gives the font's own value, or `fallback` when its tables do not hold that metric.
double metric(hb_font_t* font, hb_ot_metrics_tag_t tag, double fallback)
{
    hb_position_t value = 0;
    return hb_ot_metrics_get_position(font, tag, &value) ? double(value) : fallback;
}

FaceMetrics readMetrics(hb_face_t* face, hb_font_t* font)
{
    FaceMetrics m;
    // Kept at 1 or more, because the fallbacks below are shares of it and would all become zero
    // with a zero em.
    m.unitsPerEm = std::max(1u, hb_face_get_upem(face));
    m.ascender = metric(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 0.8 * m.unitsPerEm);
    m.descender = metric(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -0.2 * m.unitsPerEm);
    // Ascender and descender are replaced as a pair, so that the line height stays positive. A
    // file that states 0 and 0 with an em of 2048 gets 1638.4 and -409.6.
    if (m.ascender - m.descender <= 0) {
        m.ascender = 0.8 * m.unitsPerEm;
        m.descender = -0.2 * m.unitsPerEm;
    }
    m.underlineOffset = metric(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, -0.1 * m.unitsPerEm);
    m.underlineThickness = metric(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, 0.05 * m.unitsPerEm);
    if (m.underlineThickness <= 0)
        m.underlineThickness = 0.05 * m.unitsPerEm;
    // Semi-bold faces count as bold, since the limit is 600 and not 700. Either an italic setting
    // or a slant makes a face italic.
    m.bold = hb_style_get_value(font, HB_STYLE_TAG_WEIGHT) >= 600;
    m.italic = hb_style_get_value(font, HB_STYLE_TAG_ITALIC) > 0 || hb_style_get_value(font, HB_STYLE_TAG_SLANT_RATIO) != 0;
    return m;
}

} // namespace

// What is kept per usable face. The handles and metrics are set in load(); `outlines` is filled
// glyph by glyph on request.
struct StampFont::Face {
    FaceHandle face;
    FontHandle font;
    FaceMetrics metrics;
    QHash<unsigned, QPainterPath> outlines;
};

StampFont::StampFont(QByteArray bytes, QString familyName) : m_bytes(std::move(bytes)), m_familyName(std::move(familyName)) {}

// Defined here because destroying the list of unique_ptr needs the complete Face, which the header
// only declares.
StampFont::~StampFont() = default;

std::shared_ptr<StampFont> StampFont::load(const QByteArray& bytes, QString familyName)
{
    // HarfBuzz reads the bytes in place for the life of the font. Bytes that own their buffer are shared
    // (a shared buffer cannot change: a write to it copies first); a view of someone else's memory is
    // copied, since that memory may change or go.
    QByteArray kept = bytes;
    if (!kept.data_ptr().isMutable())
        kept = QByteArray(bytes.constData(), bytes.size());
    // The constructor is private, so std::make_shared could not call it. The bytes are moved into
    // the object before the blob is made, so that the blob points at the buffer the font keeps.
    std::shared_ptr<StampFont> loaded(new StampFont(std::move(kept), std::move(familyName)));
    // No destroy callback is given: HarfBuzz borrows the buffer. m_bytes is declared before
    // m_faces and so is destroyed after the faces that read it.
    const BlobHandle blob(hb_blob_create_or_fail(loaded->m_bytes.constData(), unsigned(loaded->m_bytes.size()),
                                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    const unsigned faceCount = blob ? hb_face_count(blob.get()) : 0;
    for (unsigned index = 0; index < faceCount; ++index) {
        FaceHandle face(hb_face_create(blob.get(), index));
        // Skipped faces leave no gap: if face 0 of a collection has no glyphs, the file's face 1
        // becomes number 0 here.
        if (!face || hb_face_get_glyph_count(face.get()) == 0)
            continue;
        // A new HarfBuzz font is scaled to its face's units per em, so metrics, advances and
        // outlines come out in font units. The face keeps its own reference to the blob, which
        // lets the local handle go when load() returns.
        FontHandle font(hb_font_create(face.get()));
        auto entry = std::make_unique<Face>();
        entry->metrics = readMetrics(face.get(), font.get());
        hb_font_make_immutable(font.get());
        entry->face = std::move(face);
        entry->font = std::move(font);
        loaded->m_faces.push_back(std::move(entry));
    }
    if (loaded->m_faces.empty())
        throw StateError(QStringLiteral("워터마크 이미지를 만들지 못했습니다."));
    return loaded;
}

// Asks the faces in file order. Glyph 0 is the missing-glyph picture, so a mapping to it counts as
// none.
int StampFont::faceFor(char32_t codePoint) const
{
    for (int index = 0; index < faceCount(); ++index) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(m_faces[index]->font.get(), codePoint, &glyph) && glyph != 0)
            return index;
    }
    return -1;
}

// The lookup is range-checked: the -1 that faceFor() gives for an unmapped character throws
// std::out_of_range here, as in shape() and glyphPath().
const FaceMetrics& StampFont::metrics(int face) const { return m_faces.at(face)->metrics; }

std::vector<ShapedGlyph> StampFont::shape(int face, const QString& text, qsizetype from, qsizetype length) const
{
    const BufferHandle buffer(hb_buffer_create());
    // The whole text is passed along with the range, so HarfBuzz sees the characters around it as
    // context, which joining scripts need. `from` and `length` count UTF-16 units; a character
    // outside the basic plane takes two.
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()),
                        unsigned(from), int(length));
    // hb_shape needs a direction, and the guess is made from the buffer's content, so this belongs
    // between adding the text and shaping.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(m_faces.at(face)->font.get(), buffer.get(), nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    std::vector<ShapedGlyph> glyphs;
    glyphs.reserve(count);
    // After shaping, `codepoint` holds a glyph index, not a character. The count can differ from
    // the number of characters, for example when a ligature joins two into one glyph.
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back({infos[i].codepoint, double(positions[i].x_advance), double(positions[i].x_offset),
                          double(positions[i].y_offset)});
    return glyphs;
}

// Draws the outline at the first request and keeps it; a glyph without contours, such as a space,
// keeps an empty path. The reference points into the hash, so it may become invalid when another
// glyph of the same face is added.
const QPainterPath& StampFont::glyphPath(int face, unsigned glyph)
{
    Face& entry = *m_faces.at(face);
    auto found = entry.outlines.find(glyph);
    if (found == entry.outlines.end()) {
        QPainterPath path;
        // Winding fill keeps overlapping contours solid; the default odd-even rule would cut holes
        // where they cross.
        path.setFillRule(Qt::WindingFill);
        hb_font_get_glyph_shape(entry.font.get(), glyph, outlineFuncs(), &path);
        found = entry.outlines.insert(glyph, path);
    }
    return *found;
}

} // namespace dorvalink::engine

// The engine client and typed editor against the real qpdf-backed engine library.

#include "common/async.h"
#include "engine/engine_cancel_group.h"
#include "engine/pdf_editor.h"
#include "engine/pdf_errors.h"
#include "engine/stamp/stamp_png_encoder.h"
#include "pdf_fixtures.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>

#include <zlib.h>

namespace dorvalink::engine {
namespace {

using test::runTask;

// Wraps an awaitable EngineOperation in a QCoro::Task, the form runTask takes. The operation is a
// by-value parameter, so it stays in the coroutine frame until the await ends.
template <typename T>
QCoro::Task<T> engineOperationTask(EngineOperation<T> operation)
{
    co_return co_await operation;
}

// Turns the client's coroutines into blocking helpers, so that a test reads as open, save,
// dispose. The client is the one shared() instance: an editor left open fails the test's TearDown,
// and its channel and route would still be counted in tests that run later in the same process.
class EngineIntegrationTest : public ::testing::Test {
protected:
    PdfEngineClient& client = PdfEngineClient::shared();

    void TearDown() override
    {
        // Every handle was disposed: nothing is routed or retained any more.
        EXPECT_EQ(client.retainedChannelCount(), 0);
        EXPECT_EQ(client.routeCount(), 0);
    }

    // Failures come out of runTask as the typed exceptions raised in openEditorTask. No editor
    // exists after a throw, so there is nothing to dispose then.
    PdfEditorPtr open(std::shared_ptr<DataSource> source, std::optional<QString> password = std::nullopt)
    {
        return runTask(openEditorTask(std::move(source), std::move(password)));
    }

    QCoro::Task<PdfEditorPtr> openEditorTask(std::shared_ptr<DataSource> source, std::optional<QString> password)
    {
        try {
            co_return co_await openPdfEditor(client, std::move(source), std::move(password));
        } catch (...) {
            // Throws a typed password exception if the engine's message is about a password. For
            // other errors it returns, and the bare throw below passes the original exception on
            // unchanged.
            mapEnginePasswordError(std::current_exception());
            throw;
        }
    }

    // Saving leaves the editor open and unchanged, so tests save one editor several times with
    // different options and compare the results.
    QByteArray save(const PdfEditorPtr& editor, EditorSaveOptions options)
    {
        auto sink = std::make_shared<BoundedBytesSink>();
        // The coroutine lambda captures nothing and gets everything as parameters. Parameters are
        // copied into the coroutine frame, while captures would stay in the closure object, which
        // a suspended coroutine does not keep alive.
        runTask([](PdfEngineClient* c, PdfEditorPtr e, std::shared_ptr<BoundedBytesSink> s,
                   EditorSaveOptions o) -> QCoro::Task<void> { co_await savePdfEditor(*c, e, s, o); }(
            &client, editor, sink, options));
        // Taken only after the save has finished. A sink that went over its limit reports that
        // here, not during the writes.
        return sink->takeSinkBytes();
    }

    // Asks through the client on each call, so the answer follows selectEditorPages: after picking
    // two of three pages it is 2.
    int pageCount(const PdfEditorPtr& editor) { return runTask(pageCountTask(editor)); }
    QCoro::Task<int> pageCountTask(PdfEditorPtr editor) { co_return co_await readEditorPageCount(client, editor); }

    void dispose(const PdfEditorPtr& editor) { runTask(disposePdfEditor(client, editor)); }

    // Save options for output that can be inspected as bytes. Without withoutSourceEncryption an
    // encrypted source would pass its protection on to the saved file, and
    // isClassicUnencryptedRewrite would reject it.
    static EditorSaveOptions plainSave()
    {
        EditorSaveOptions options;
        options.garbageCollect = true;
        options.withoutSourceEncryption = true;
        return options;
    }
};

struct CorpusCase {
    const char* file;
    // Null means that no password is handed over at all, which openEditorTask receives as nullopt
    // and not as an empty string.
    const char* password;
    int pages; // 0: the open must fail with PdfEngineException
};

// Each readable file goes through open, count, save and dispose, and then the saved bytes are
// opened again. The second page count shows that the rewrite kept the pages, even where the source
// had a damaged cross-reference table or encryption.
TEST_F(EngineIntegrationTest, OpensAndRewritesTheCorpusIntoTheReadersShape)
{
    const CorpusCase cases[] = {
        {"text-14p-tracemonkey.pdf", nullptr, 14},
        {"pdf20-offset-start.pdf", nullptr, 1},
        {"scan-2p-jpeg-bad-xref.pdf", nullptr, 2},
        {"huge-6p-30in-multipage.pdf", nullptr, 6},
        {"huge-1p-116in-jbig2.pdf", nullptr, 1},
        {"huge-1p-A0-rotate90-3rev.pdf", nullptr, 1},
        {"incremental-12rev-comments.pdf", nullptr, 14},
        {"form-irs-f1040-7rev.pdf", nullptr, 2},
        {"xref-hybrid-30p.pdf", nullptr, 30},
        {"boxes-cropbox-beyond-mediabox.pdf", nullptr, 1},
        {"broken-no-startxref-30p.pdf", nullptr, 30},
        {"broken-bad-xref-entry.pdf", nullptr, 1},
        {"broken-truncated-scan.pdf", nullptr, 1},
        {"broken-header-only.pdf", nullptr, 0},
        {"enc-rc4-40-owner-only-30p.pdf", nullptr, 30},
        {"enc-aes128-owner-only-linearized.pdf", nullptr, 1},
        {"enc-aes256-owner-only.pdf", nullptr, 30},
        {"enc-aes256-user-view.pdf", "view", 30},
        {"enc-rc4-128-user-libreoffice.pdf", "openpassword", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto source = std::make_shared<FileDataSource>(test::corpusPath(c.file));
        const std::optional<QString> password =
            c.password ? std::optional<QString>(QString::fromLatin1(c.password)) : std::nullopt;
        // The failed open leaves no editor behind. That the client also let go of the channel
        // shows in the counters that TearDown checks.
        if (c.pages == 0) {
            EXPECT_THROW(open(source, password), PdfEngineException);
            continue;
        }
        PdfEditorPtr editor = open(source, password);
        EXPECT_EQ(pageCount(editor), c.pages);
        const QByteArray saved = save(editor, plainSave());
        dispose(editor);
        EXPECT_TRUE(test::isClassicUnencryptedRewrite(saved));
        // Opened without a password on purpose: this must work for the rows whose source needed
        // one, too.
        PdfEditorPtr reopened = open(std::make_shared<BytesDataSource>(saved));
        EXPECT_EQ(pageCount(reopened), c.pages);
        // An empty algorithm shows that the protection of the encrypted rows is really gone, and
        // not merely that the file opens without a password.
        EXPECT_FALSE(reopened->sourceAlgorithm.has_value());
        dispose(reopened);
    }
}

// Separates the two failures: no password and an empty one both count as "required", while a
// non-empty password that does not fit counts as "wrong".
TEST_F(EngineIntegrationTest, PasswordFailuresAreTyped)
{
    const QString path = test::corpusPath("enc-aes128-user-1234.pdf");
    EXPECT_THROW(open(std::make_shared<FileDataSource>(path)), PdfPasswordRequiredException);
    EXPECT_THROW(open(std::make_shared<FileDataSource>(path), QString()), PdfPasswordRequiredException);
    EXPECT_THROW(open(std::make_shared<FileDataSource>(path), QStringLiteral("nope")), PdfWrongPasswordException);
    PdfEditorPtr editor = open(std::make_shared<FileDataSource>(path), QStringLiteral("1234"));
    EXPECT_EQ(editor->sourceAlgorithm, PdfEncryptionAlgorithm::aes128);
    ASSERT_TRUE(editor->sourcePermissions.has_value());
    // The editor remembers the password that opened it. Carrying the source's protection over to a
    // later save depends on this value.
    EXPECT_EQ(editor->password, QStringLiteral("1234"));
    dispose(editor);
}

TEST_F(EngineIntegrationTest, OpenReportsPagesRotationAndEncryption)
{
    // The rotations lie outside 0 to 270 on purpose. The engine reports them brought into one full
    // turn: -90 + 360 = 270 and 450 - 360 = 90.
    const QByteArray pdf = test::buildPdf({{612, 792, 0}, {300, 400, -90}, {500, 500, 450}});
    auto document = runTask([](PdfEngineClient* c, QByteArray pdf) -> QCoro::Task<EngineDocumentPtr> {
        co_return co_await openEngineDocument(*c, std::make_shared<BytesDataSource>(pdf), std::nullopt);
    }(&client, pdf));
    ASSERT_EQ(document->pageCount, 3);
    ASSERT_EQ(document->pages.size(), 3);
    EXPECT_EQ(document->pages[1].width, 300);
    EXPECT_EQ(document->pages[1].height, 400);
    EXPECT_EQ(document->pages[1].rotation, 270);
    EXPECT_EQ(document->pages[2].rotation, 90);
    EXPECT_FALSE(document->sourceAlgorithm.has_value());
    runTask(disposeEngineDocument(client, document));

    auto owner = runTask([](PdfEngineClient* c) -> QCoro::Task<EngineDocumentPtr> {
        co_return co_await openEngineDocument(
            *c, std::make_shared<FileDataSource>(test::corpusPath("enc-rc4-40-owner-only-30p.pdf")), std::nullopt);
    }(&client));
    EXPECT_EQ(owner->sourceAlgorithm, PdfEncryptionAlgorithm::rc4_40);
    ASSERT_TRUE(owner->sourcePermissions.has_value());
    // An owner password alone does not prevent opening, but the restrictions must still be
    // reported. If this were all(), a later save could not carry the source's limits over.
    EXPECT_NE(*owner->sourcePermissions, PdfPermissions::all());
    runTask(disposeEngineDocument(client, owner));
}

// The order of the selection counts, not just its members: {2, 0} makes the third source page the
// new page 0 and drops the second one.
TEST_F(EngineIntegrationTest, SelectsPagesAndReadsTheirMediaBoxes)
{
    PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(
        test::buildPdf({{100, 200, 0}, {300, 400, 0}, {500, 600, 0}})));
    runTask([](PdfEngineClient* c, PdfEditorPtr e) -> QCoro::Task<void> {
        QList<int> pages{2, 0};
        co_await selectEditorPages(*c, e, pages);
    }(&client, editor));
    EXPECT_EQ(pageCount(editor), 2);
    const EnginePageBox first = runTask([](PdfEngineClient* c, PdfEditorPtr e) -> QCoro::Task<EnginePageBox> {
        co_return co_await readPageMediaBox(*c, e, 0);
    }(&client, editor));
    // 500 by 600 is the size of source page 2, now first. The three pages differ in size so that a
    // wrong order would show here.
    EXPECT_EQ(first.width, 500);
    EXPECT_EQ(first.height, 600);
    // Index 2 was valid in the source, but only indexes 0 and 1 are left after the selection. Page
    // indexes refer to the edited document.
    EXPECT_THROW(runTask([](PdfEngineClient* c, PdfEditorPtr e) -> QCoro::Task<EnginePageBox> {
                     co_return co_await readPageMediaBox(*c, e, 2);
                 }(&client, editor)),
                 PdfEngineException);
    dispose(editor);
}

// Lets two saved files be compared although their streams were deflated differently. What depends
// on the compressed size is cut from the skeleton, and the stream contents are compared
// separately.
struct StreamsApart {
    QString skeleton; // the file without stream data, lengths, offsets or file identifier
    // In file order, each one inflated if it holds valid zlib data and otherwise as stored.
    QList<QByteArray> streams;
};

// Inflates zlib data and returns anything else untouched, such as a page's plain content stream.
// Data that would inflate to more than the 16 MiB buffer also comes back as it was, because
// uncompress then fails.
QByteArray inflatedOrAsIs(const QByteArray& data)
{
    QByteArray out(qsizetype(1) << 24, Qt::Uninitialized); // more than any stream of these small documents
    // Works both ways: it goes in as the room in the buffer and comes out as the number of bytes
    // written, which the truncate below relies on.
    uLongf length = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
                   uLong(data.size()))
        != Z_OK)
        return data;
    out.truncate(qsizetype(length));
    return out;
}

// Walks the file from one stream to the next. The text between the streams goes to rest, the data
// to streams, and the keywords "stream" and "endstream" to neither.
StreamsApart streamsApart(const QByteArray& pdf)
{
    StreamsApart apart;
    QByteArray rest;
    qsizetype at = 0;
    for (;;) {
        const qsizetype begin = pdf.indexOf("stream\n", at);
        const qsizetype end = begin < 0 ? -1 : pdf.indexOf("endstream", begin);
        // No further stream, or one without its end: the loop stops, and the text from at onwards
        // is added to rest as it stands.
        if (end < 0)
            break;
        rest += pdf.mid(at, begin - at);
        // 7 is the length of "stream\n", so the data starts right after the line break.
        apart.streams.append(inflatedOrAsIs(pdf.mid(begin + 7, end - begin - 7)));
        // Skips the 9 characters of "endstream". Stopping earlier would let the next search find
        // the "stream\n" inside "endstream\n" and take the following object for stream data.
        at = end + 9;
    }
    rest += pdf.mid(at);
    // These parts change with the compressed sizes or from save to save: the file identifier, the
    // stream lengths, the cross-reference entries such as "0000000015 00000 n", and the final
    // offset.
    static const QRegularExpression varying(QStringLiteral("/ID\\s*\\[[^\\]]*\\]|/Length \\d+|\\d{10} \\d{5} [nf]|startxref\\s+\\d+"));
    // Latin-1 maps each byte to one character, so bytes outside ASCII are kept and take part in
    // the comparison.
    apart.skeleton = QString::fromLatin1(rest).remove(varying);
    return apart;
}

TEST_F(EngineIntegrationTest, ReadyStampPlanesEmbedTheSamplesOfThePngOfTheSamePixels)
{
    // One ink in every coverage over a transparent background, and an image without any transparency.
    const QColor ink(30, 80, 150);
    // The coverage runs through (x * 7 + y * 13) % 256: pixel (0, 0) is fully transparent, (36, 0)
    // gets 252 and (36, 1) wraps from 265 to 9. The values are premultiplied by hand because the
    // image format expects them so.
    QImage inked(37, 21, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < inked.height(); ++y)
        for (int x = 0; x < inked.width(); ++x)
            inked.setPixel(x, y, qPremultiply(qRgba(ink.red(), ink.green(), ink.blue(), (x * 7 + y * 13) % 256)));
    QImage opaque(16, 9, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(ink);
    const struct {
        const char* name;
        QImage image;
        double opacity;
        // Whether the result has no transparency left. Half opacity makes even the opaque picture
        // translucent, so only the row at opacity 1.0 is true.
        bool opaque;
    } cases[] = {{"translucent ink", inked, 1.0, false},
                 {"ink at half opacity", inked, 0.5, false},
                 {"opaque", opaque, 1.0, true},
                 {"opaque at half opacity", opaque, 0.5, false}};

    // The saved document with every stream's data apart, inflated where it is deflated: the planes may be
    // deflated otherwise than the engine deflates the PNG's pixels, but must hold the same samples.
    const auto stamped = [&](auto stamp) {
        PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(test::buildPdf(QList<test::FixturePage>{{}})));
        // decltype(stamp) lets one body serve both kinds of input: StampPlanes or the bytes of a
        // PNG, whichever the caller passes. Page, box and save options are the same for both, so
        // only the input can cause a difference.
        runTask([](PdfEngineClient* c, PdfEditorPtr e, decltype(stamp) s) -> QCoro::Task<void> {
            co_await addEditorImageStamp(*c, e, s, EnginePageBox{0, 0, 120, 60});
        }(&client, editor, stamp));
        // The default options are enough here: the built source has no encryption to carry over,
        // so the stream data stays readable for streamsApart.
        const QByteArray saved = save(editor, EditorSaveOptions{});
        dispose(editor);
        return streamsApart(saved);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ink is passed along because the premultiplied pixels cannot give it back. At
        // coverage 1 the ink 30, 80, 150 is stored as 0, 0, 1, from which the colour can no longer
        // be worked out.
        const QByteArray png = encodeStampPng(c.image, ink, c.opacity);
        // The ink itself in every pixel, even where the coverage was low enough to lose it in the
        // premultiplied values, under the coverage scaled by the opacity.
        const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(decoded.size(), c.image.size());
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x) {
                const QRgb pixel = decoded.pixel(x, y);
                // For example, coverage 101 at opacity 0.5 is 50.5 and rounds to 51. The tolerance
                // of 1 below leaves room for an encoder that rounds such a value the other way.
                const int alpha = qRound(qAlpha(c.image.pixel(x, y)) * c.opacity);
                ASSERT_NEAR(qAlpha(pixel), alpha, 1) << x << "," << y;
                // The colour is not checked where nothing is visible. QColor(pixel) ignores the
                // alpha and takes the colour as opaque, so the comparison with ink.rgb() covers
                // red, green and blue only.
                if (alpha > 0)
                    ASSERT_EQ(QColor(pixel).rgb(), ink.rgb()) << x << "," << y;
            }

        const StampPlanes planes = encodeStampPlanes(c.image, ink, c.opacity);
        // An empty alpha plane means that the picture is fully opaque. A plane filled with 255
        // would fail this check.
        EXPECT_EQ(planes.alpha.isEmpty(), c.opaque);
        const StreamsApart fromPlanes = stamped(planes);
        const StreamsApart fromPng = stamped(png);
        // Compared as std::string so that a mismatch is printed as readable text. The skeleton
        // covers the dictionaries, so a differing colour space, size or mask entry would show
        // here.
        EXPECT_EQ(fromPlanes.skeleton.toStdString(), fromPng.skeleton.toStdString());
        EXPECT_EQ(fromPlanes.streams, fromPng.streams);
    }
}

TEST_F(EngineIntegrationTest, StampPlanesOfImpossibleSizesAreRefused)
{
    // The planes are listed as colour, alpha, width, height. The last case claims 100,000 x
    // 100,000 = 10,000,000,000 pixels, a number that does not fit into 32 bits, with a single byte
    // of colour behind it.
    const struct {
        const char* name;
        StampPlanes planes;
    } cases[] = {
        {"no width", {QByteArray("x"), {}, 0, 10}},
        {"alpha without colour", {{}, QByteArray("abc"), 2, 2}},
        {"beyond the pixel limit", {QByteArray("x"), {}, 100'000, 100'000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(test::buildPdf(QList<test::FixturePage>{{}})));
        EXPECT_THROW(runTask([](PdfEngineClient* cl, PdfEditorPtr e, StampPlanes p) -> QCoro::Task<void> {
                         co_await addEditorImageStamp(*cl, e, p, EnginePageBox{0, 0, 10, 10});
                     }(&client, editor, c.planes)),
                     PdfEngineException);
        // The refused stamp leaves an editor that can still be disposed normally. A fresh editor
        // for each case keeps one refusal from influencing the next.
        dispose(editor);
    }
}

TEST_F(EngineIntegrationTest, StampIsTheLastAnnotationOfPageZeroWithAnUntransformedFormAppearance)
{
    // Two default pages without annotations of their own, so any /Annots entry in the saved file
    // comes from the stamp.
    QList<test::FixturePage> pages{{}, {}};
    PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(test::buildPdf(pages)));
    const QByteArray png = test::makePng(40, 20, true);
    runTask([](PdfEngineClient* c, PdfEditorPtr e, QByteArray png) -> QCoro::Task<void> {
        co_await addEditorImageStamp(*c, e, png, EnginePageBox{0, 0, 150.25, 75.5});
    }(&client, editor, png));
    EditorSaveOptions composite;
    const QByteArray saved = save(editor, composite);
    dispose(editor);
    ASSERT_TRUE(test::isClassicUnencryptedRewrite(saved));

    const Json json = test::qpdfJson(saved);
    // In qpdf's JSON the second element of "qpdf" maps keys such as "obj:7 0 R" to the objects,
    // and the first one describes the file.
    const Json& objects = json["qpdf"][1];
    // Resolves a reference such as "7 0 R" to its object. This works for plain objects; a stream
    // has its dictionary under "stream" and "dict" instead, as read for the appearance below.
    auto object = [&](const std::string& ref) { return objects["obj:" + ref]["value"]; };
    const Json page = object(json["pages"][0]["object"]);
    const Json annots = page["/Annots"];
    ASSERT_TRUE(annots.is_array());
    const Json stamp = object(annots.back());
    EXPECT_EQ(stamp["/Subtype"], "/Stamp");
    EXPECT_EQ(stamp["/Name"], "/ImageStamp");
    // The picture is half transparent, yet the annotation itself carries no opacity entry, and no
    // optional content entry either.
    EXPECT_FALSE(stamp.contains("/CA"));
    EXPECT_FALSE(stamp.contains("/OC"));
    const Json rect = stamp["/Rect"];
    // /Rect holds two opposite corners, so the width is a difference. The tolerance allows for
    // rounding when the numbers are written as text.
    EXPECT_NEAR(rect[2].get<double>() - rect[0].get<double>(), 150.25, 0.01);
    const Json appearance = objects["obj:" + stamp["/AP"]["/N"].get<std::string>()]["stream"]["dict"];
    EXPECT_EQ(appearance["/Subtype"], "/Form");
    // Without a /Matrix the form uses the identity. Its /BBox starts at 0 and has the requested
    // height, so the picture is not scaled a second time.
    EXPECT_FALSE(appearance.contains("/Matrix"));
    EXPECT_EQ(appearance["/BBox"][0], 0);
    EXPECT_NEAR(appearance["/BBox"][3].get<double>(), 75.5, 0.01);
    // The second page carries no stamp.
    EXPECT_FALSE(object(json["pages"][1]["object"]).contains("/Annots"));
}

TEST_F(EngineIntegrationTest, FilteredStreamDataIsCopiedAsItIsAndCompressTouchesOnlyUnfilteredStreams)
{
    // Bytes declared FlateDecode that are not even valid deflate: any decode attempt would fail or change them.
    const QByteArray opaque = QByteArray("OPAQUE-FILTERED-BYTES-") + QByteArray(3000, '\x7f');
    // Only the first page refers to the extra Flate stream, and its own content is unfiltered. One
    // file thus holds both kinds of stream that the two saves must treat differently.
    test::FixturePage page;
    page.content = "BT /F1 12 Tf 72 720 Td (HELLO-UNFILTERED-CONTENT) Tj ET\n";
    const QByteArray pdf = test::buildPdf({page}, opaque);

    PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(pdf));
    const QByteArray plain = save(editor, plainSave());
    EditorSaveOptions compressed = plainSave();
    compressed.compress = true;
    // Same editor and same options as before except for compress, so the differences between the
    // two outputs come from that switch alone.
    const QByteArray packed = save(editor, compressed);
    dispose(editor);

    EXPECT_TRUE(plain.contains(opaque));
    EXPECT_TRUE(plain.contains("HELLO-UNFILTERED-CONTENT"));
    EXPECT_TRUE(packed.contains(opaque));
    // The text disappears because the content stream is now deflated. The check on the plain save
    // above proves that it could be found before.
    EXPECT_FALSE(packed.contains("HELLO-UNFILTERED-CONTENT"));
}

TEST_F(EngineIntegrationTest, SavesWithEachEncryptionAndCarriesTheSourcesProtectionWhenAsked)
{
    const QByteArray pdf = test::buildPdf({{}});
    PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(pdf));
    // Pairs each algorithm with the security handler revision as qpdf prints it, so the result is
    // confirmed by the command line tool and not only by the engine's own reading.
    const std::pair<PdfEncryptionAlgorithm, const char*> algorithms[] = {
        {PdfEncryptionAlgorithm::rc4_40, "R = 2"},
        {PdfEncryptionAlgorithm::rc4_128, "R = 3"},
        {PdfEncryptionAlgorithm::aes128, "R = 4"},
        {PdfEncryptionAlgorithm::aes256, "R = 6"},
    };
    for (const auto& [algorithm, revision] : algorithms) {
        SCOPED_TRACE(revision);
        EditorSaveOptions options;
        options.compress = true;
        PdfPermissions permissions;
        // One single right is taken away, so it can be followed through qpdf's listing and then
        // through the reopened editor.
        permissions.copy = false;
        options.encryption = EncryptWith{QStringLiteral("owner-pw"), QStringLiteral("user-pw"), algorithm, permissions};
        const QByteArray saved = save(editor, options);
        test::TempDir dir;
        const QString path = dir.writeFile(QStringLiteral("out.pdf"), saved);
        const QByteArray shown =
            test::runQpdf({QStringLiteral("--show-encryption"), QStringLiteral("--password=user-pw"), path});
        EXPECT_TRUE(shown.contains(revision)) << shown.toStdString();
        EXPECT_TRUE(shown.contains("extract for any purpose: not allowed")) << shown.toStdString();
        // The file has a non-empty user password, so opening it without one must fail. If it
        // opened, the encryption would not have taken effect.
        EXPECT_THROW(open(std::make_shared<BytesDataSource>(saved)), PdfPasswordRequiredException);
        PdfEditorPtr reopened = open(std::make_shared<BytesDataSource>(saved), QStringLiteral("user-pw"));
        EXPECT_EQ(reopened->sourceAlgorithm, algorithm);
        EXPECT_FALSE(reopened->sourcePermissions->copy);
        // Without the internal switch, a plain save keeps the source's protection; with it, none.
        EditorSaveOptions carried;
        // The options name no encryption, so the save uses the algorithm and password that the
        // reopened editor remembers.
        const QByteArray protectedAgain = save(reopened, carried);
        EXPECT_THROW(open(std::make_shared<BytesDataSource>(protectedAgain)), PdfPasswordRequiredException);
        // Comes after the protected save of the same editor, which also shows that carrying the
        // protection over once does not stick to the editor.
        EXPECT_TRUE(test::isClassicUnencryptedRewrite(save(reopened, plainSave())));
        dispose(reopened);
    }
    dispose(editor);
}

TEST_F(EngineIntegrationTest, AnOwnerProtectedSourceReachesTheReaderUnencryptedAndItsProtectionCanBeCarriedOver)
{
    // As the stamp run works: intermediate saves without the source's encryption, the source's protection
    // put back explicitly on the final save.
    PdfEditorPtr editor = open(std::make_shared<FileDataSource>(test::corpusPath("enc-aes256-owner-only.pdf")));
    ASSERT_EQ(editor->sourceAlgorithm, PdfEncryptionAlgorithm::aes256);
    ASSERT_TRUE(editor->sourcePermissions.has_value());
    runTask([](PdfEngineClient* c, PdfEditorPtr e) -> QCoro::Task<void> {
        QList<int> first{0};
        // Reduces the document to its first page, which is why the composite opened later must
        // have exactly one.
        co_await selectEditorPages(*c, e, first);
        co_await addEditorImageStamp(*c, e, test::makePng(10, 10, false), EnginePageBox{0, 0, 50, 50});
    }(&client, editor));
    EditorSaveOptions intermediate;
    intermediate.withoutSourceEncryption = true;
    const QByteArray composite = save(editor, intermediate);
    // Copied out before the dispose, because the final save uses another editor whose source is
    // the unprotected composite and therefore has no permissions to offer.
    const PdfPermissions permissions = *editor->sourcePermissions;
    dispose(editor);
    EXPECT_TRUE(test::isClassicUnencryptedRewrite(composite));
    // The name can be found as plain text because this save is neither encrypted nor packed into
    // object streams.
    EXPECT_TRUE(composite.contains("/ImageStamp"));

    PdfEditorPtr finalEditor = open(std::make_shared<BytesDataSource>(composite));
    EXPECT_EQ(pageCount(finalEditor), 1);
    EditorSaveOptions protect;
    protect.compress = true;
    protect.garbageCollect = true;
    // The empty user password keeps the file open to read for anybody, as the source was, while
    // the owner password guards the restrictions. The open of the output below therefore needs no
    // password.
    protect.encryption = EncryptWith{QStringLiteral("owner"), QString(), PdfEncryptionAlgorithm::aes256, permissions};
    const QByteArray output = save(finalEditor, protect);
    dispose(finalEditor);
    PdfEditorPtr check = open(std::make_shared<BytesDataSource>(output));
    EXPECT_EQ(check->sourceAlgorithm, PdfEncryptionAlgorithm::aes256);
    EXPECT_EQ(check->sourcePermissions->copy, permissions.copy);
    EXPECT_EQ(check->sourcePermissions->modify, permissions.modify);
    dispose(check);
}

TEST_F(EngineIntegrationTest, FlattensFormFieldsOnlyWhenAsked)
{
    PdfEditorPtr editor =
        open(std::make_shared<FileDataSource>(test::corpusPath("form-libreoffice.pdf")));
    // Serves as the control: /AcroForm must be found here, or its absence after flattening would
    // prove nothing.
    const QByteArray kept = save(editor, plainSave());
    EditorSaveOptions flatten = plainSave();
    flatten.flattenFormFields = true;
    const QByteArray flattened = save(editor, flatten);
    dispose(editor);
    EXPECT_TRUE(kept.contains("/AcroForm"));
    EXPECT_FALSE(flattened.contains("/AcroForm"));
    EXPECT_FALSE(flattened.contains("/Widget"));
    EXPECT_TRUE(test::isClassicUnencryptedRewrite(flattened));
}

TEST_F(EngineIntegrationTest, DamagedInputFailsWithATypedErrorAndReleasesItsChannel)
{
    const QByteArray good = test::buildPdf({{}, {}});
    // No bytes at all, text that is no PDF, and 5000 zero bytes. There is nothing to recover in
    // these, so the open itself must fail.
    const QByteArray unreadable[] = {QByteArray(), QByteArray("not a pdf at all"), QByteArray(5000, '\0')};
    for (const QByteArray& input : unreadable)
        EXPECT_THROW(open(std::make_shared<BytesDataSource>(input)), PdfEngineException);
    // Damaged files either recover or fail cleanly; they never crash or hang.
    const QByteArray damaged[] = {
        good.left(good.size() / 2),
        QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 1 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF"),
        QByteArray(good).replace("/Kids", "/Kidz"),
    };
    for (const QByteArray& input : damaged) {
        // Both outcomes are accepted, but only PdfEngineException is caught. An exception of
        // another type leaves the test body and fails it.
        try {
            PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(input));
            save(editor, plainSave());
            dispose(editor);
        } catch (const PdfEngineException&) {
        }
    }
}

TEST_F(EngineIntegrationTest, AFailedDisposeStillReleasesTheChannelAndDisposesTheDocument)
{
    PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(test::buildPdf({{}})));
    // The engine has never heard of this handle number: it fails the editorDispose.
    PdfEditorPtr stranger = std::make_shared<PdfEditor>(*editor);
    stranger->handle = 999'999;
    stranger->channelId = std::nullopt;
    // Copying the editor copies only the pointer to the document. Without a document of its own,
    // disposing the stranger would mark the real editor's document as disposed.
    stranger->document = std::make_shared<EngineDocument>(*editor->document);
    stranger->document->handle = 999'998;
    stranger->document->channelId = std::nullopt;
    EXPECT_THROW(runTask(disposePdfEditor(client, stranger)), PdfEngineException);
    // The flag must be set although the request for the editor failed: the disposal goes on to the
    // document before the error reaches the caller.
    EXPECT_TRUE(stranger->document->disposed);
    dispose(editor);
    dispose(editor); // a second dispose does nothing
}

TEST_F(EngineIntegrationTest, DisposedEditorRefusesWork)
{
    PdfEditorPtr editor = open(std::make_shared<BytesDataSource>(test::buildPdf({{}})));
    dispose(editor);
    EXPECT_THROW(pageCount(editor), StateError);
}

// Bytes whose reads wait while the source is held, as a file on a stalled disk.
class StallingSource : public DataSource {
public:
    explicit StallingSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    // Set as soon as the engine asks for bytes, so a test can tell that the job has reached its
    // read.
    bool waiting = false;
    bool released = false;

    std::int64_t length() const override { return m_bytes.size(); }
    // Waits on a local copy of the promise and reads m_bytes only afterwards, so the source must
    // outlive a pending read.
    QCoro::Task<QByteArray> readAt(std::int64_t offset, std::int64_t count) override
    {
        waiting = true;
        SharedPromise<void> release = m_release;
        co_await release;
        co_return m_bytes.mid(offset, count);
    }
    void release()
    {
        // Set before the promise is resolved, so that whatever runs because of the release already
        // sees it.
        released = true;
        m_release.resolve();
    }

private:
    QByteArray m_bytes;
    SharedPromise<void> m_release;
};

// Cancelling the run's group stops the engine job where it waits for a read, without the read's answer.
TEST_F(EngineIntegrationTest, ACancelGroupStopsTheEngineJobWaitingForARead)
{
    // Shared because the timer below holds it as well. If the test ends before the timer fires,
    // the source is still there for it.
    auto source = std::make_shared<StallingSource>(test::buildPdf({{}, {}}));
    auto group = std::make_shared<EngineCancelGroup>();
    // Yields true only if the open was cancelled while its read was still unanswered. A normal
    // end, or a cancel that took effect after the release, yields false.
    auto run = [](PdfEngineClient* client, std::shared_ptr<StallingSource> source,
                  EngineCancelGroupPtr group) -> QCoro::Task<bool> {
        auto opening = group->watch(openPdfEditor(*client, source, std::nullopt));
        // Cancelling earlier could hit the operation before it has started. The loop gives the
        // event loop its turns until the engine's read has arrived.
        while (!source->waiting)
            co_await yieldToEventLoop();
        group->cancel();
        // Should the cancel not reach the lane, the read is answered after a while and the open ends.
        QTimer::singleShot(3000, [source] { source->release(); });
        try {
            co_await opening;
        } catch (const EngineCancelledException&) {
            // If released is still false, the timer has not answered the read, so the cancel alone
            // ended the open.
            co_return !source->released;
        }
        co_return false;
    };
    auto stopped = run(&client, source, group);
    EXPECT_TRUE(runTask(std::move(stopped))) << "the open ended only once its read was answered";

    // An operation watched after the stop never reaches a lane.
    auto late = group->watch(openPdfEditor(client, source, std::nullopt));
    // watch returns an EngineOperation, so it needs the wrapper to be run as a task. The group
    // stays cancelled: work added afterwards fails in the same way as work that was already
    // running.
    EXPECT_THROW(runTask(engineOperationTask(late)), EngineCancelledException);

    // The late answer finds its channel still there and is taken without harm.
    source->release();
    // Gives the event loop a turn to deliver the late answer before TearDown counts channels and
    // routes.
    runTask(delayFor(std::chrono::milliseconds(0)));
}

TEST(EngineLibraryTest, AMissingLibraryFailsTheFirstRequestWithALookupError)
{
    // Has a client of its own, since the shared one uses the real library. Loading from a missing
    // path must not throw here: the line stands outside EXPECT_THROW, and the error is expected
    // from the first request.
    PdfEngineClient client(loadEngineLibrary(QStringLiteral("/nonexistent/libfolioforge.so")), 2);
    EXPECT_THROW(test::runTask([](PdfEngineClient* c) -> QCoro::Task<EngineMap> {
                     co_return co_await c->sendEngineRequest(EngineOp::editorGetMetadata, {});
                 }(&client)),
                 StateError);
}

} // namespace
} // namespace dorvalink::engine

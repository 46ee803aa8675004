/*
 * Stamps PDFs through a kept parse of their source and again on the usual road, and requires both
 * outputs to agree object for object and in their protection. An Output carries what one run
 * needs; stamp() turns it into options and runs stampPdf to its end, while the StageLog collects
 * the stages begun, which tell the road taken. Runs that share one KeptStampSource reuse its
 * parse. Other tests stop a run, break a request, rewrite the source or shrink the budget, and
 * check what is kept and that the next output is right. Once kept is reset, the engine must end up
 * with no live handle.
 */
#include "engine/run/kept_stamp_source.h"
#include "engine/run/stamp_pdf.h"

#include "common/errors.h"
#include "engine/pdf_editor.h"
#include "engine/pdf_engine_client.h"
#include "engine/pdf_errors.h"
#include "engine/run/engine_handles.h"
#include "stamprun_fixtures.h"
#include "support/classic_pdf.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace dorvalink;
using namespace dorvalink::engine;
using dorvalink::test::runTask;

namespace {

// Lists the stages a run begins; stops the run as `stopAt` begins, by refusing to go on or by cancelling
// the engine group the run was given.
class StageLog : public StageRecorder {
public:
    // Filled in the order the stages begin and never cleared, so a run whose road is to be judged
    // needs a fresh log.
    std::vector<PdfExportStage> begun;
    // While empty it equals no stage, so a default log stops nothing.
    std::optional<PdfExportStage> stopAt;
    // Null makes the stop an exception. Otherwise it must be the same group the run got as
    // engineCancel, or the cancel would not reach that run.
    EngineCancelGroupPtr cancelOnStop;

    std::int64_t beginStage(PdfExportStage stage) override
    {
        begun.push_back(stage);
        if (stage == stopAt) {
            // The two stops reach the run differently: the exception leaves through this call,
            // while a cancelled group lets the call return normally and the run has to notice the
            // cancel in its engine work.
            if (!cancelOnStop)
                throw JobCancelledException();
            cancelOnStop->cancel();
        }
        // endStage ignores the value it is given, so a constant will do.
        return 0;
    }
    void endStage(PdfExportStage, std::int64_t) override {}
    void addPagesSeen(int) override {}
    void addRasterizedPage() override {}
    void setReadStats(const Json&) override {}

    // compositeSave is the mark of the usual road: a run that stamps through the kept parse must
    // never begin it.
    bool tookTheUsualRoad() const
    {
        return std::find(begun.begin(), begun.end(), PdfExportStage::compositeSave) != begun.end();
    }
};

// Copying an Output copies its pointers, not what they point to: kept, log and engineCancel stay
// shared with the copy. Stages of a run made from a copy therefore land in the original's log too.
struct Output {
    QString path;
    std::optional<QString> sourcePassword;
    StampSettings settings = defaultSettings();
    QString text = QStringLiteral("Kept for 홍길동");
    // The tests let go of the kept parse by resetting this, after which the engine's handles
    // should drain.
    std::shared_ptr<KeptStampSource> kept;
    std::shared_ptr<StageLog> log = std::make_shared<StageLog>();
    EngineCancelGroupPtr engineCancel;
    PdfStampEngine engine;

    // Static, so that withSettings can start from the same base without building an Output.
    static StampSettings defaultSettings()
    {
        StampSettings settings;
        settings.fontSize = 30;
        return settings;
    }
};

// Runs one output to its end on the calling thread and returns its bytes; an exception from the
// run comes out here, which the stop test relies on.
QByteArray stamp(const Output& output)
{
    StampPdfOptions options;
    options.keptSource = output.kept;
    options.recorder = output.log;
    options.engineCancel = output.engineCancel;
    // A new cache for each call, so nothing read by one run reaches the next by way of the cache;
    // what two runs share, they share through output.kept.
    auto cache = std::make_shared<PdfInputCache>();
    return runTask(stampPdf(output.engine, cache, output.path, output.settings, {}, output.sourcePassword, output.text,
                            std::move(options)));
}

// The same output on the usual road: no kept source.
QByteArray stampOnTheUsualRoad(Output output)
{
    // The parameter is a copy, so this drops only the copy's reference and the caller's kept parse
    // lives on.
    output.kept.reset();
    return stamp(output);
}

// Where the two outputs differ once normalised (objects, then protection); empty when they are the same.
QString differenceBetween(const QByteArray& usual, const QByteArray& kept, const QString& outputPassword)
{
    // The directory has to outlive the inspections below, which read both files by path; the
    // results are plain strings and may leave it behind.
    test::TempDir dir;
    const QString usualPath = dir.writeFile("usual.pdf", usual);
    const QString keptPath = dir.writeFile("kept.pdf", kept);
    const QString objects =
        test::firstDifference(test::normalisedObjects(usualPath, outputPassword), test::normalisedObjects(keptPath, outputPassword));
    // Objects come first: the protection is compared only when they match, so the text returned
    // names one kind of difference at a time.
    if (!objects.isEmpty())
        return objects;
    const QString usualProtection = test::showEncryption(usualPath, outputPassword);
    const QString keptProtection = test::showEncryption(keptPath, outputPassword);
    return usualProtection == keptProtection ? QString() : "protection: " + usualProtection + " vs " + keptProtection;
}

// Turns the event loop until the engine holds nothing more (kept parses go without being waited for).
bool engineLetGoOfEverything()
{
    QElapsedTimer timer;
    timer.start();
    // Waits at most ten seconds. Each round handles pending events, through which releases can
    // proceed, then sleeps a millisecond so that other threads get on with theirs.
    while (test::liveEngineHandles() != 0 && timer.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Asks the engine again instead of the clock, so a release finished just at the limit still
    // counts.
    return test::liveEngineHandles() == 0;
}

// /Length counts the content alone, not the line breaks around it: "0 0 10 10 re f" gives /Length
// 14.
std::string streamObject(const std::string& dictionary, const std::string& content)
{
    return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Three pages that meet every shape of page dictionary the stamp form has to take apart: resources
// inherited from the page tree, given indirectly, or with indirect XObjects; the form's name taken once and
// twice; contents as one stream and as an array; an empty annotation array shared by two pages; a real
// written with trailing zeros; a turned page.
QByteArray pageShapesPdf()
{
    // Objects are numbered by their place in the list, from 1, and the references depend on it:
    // pages are 3 to 5, the form is 9, the font 10, the shared empty array 11. The "null" holds
    // place 8, so removing it would shift all later numbers. The first page inherits a resource
    // dictionary that already uses the form's name, and the third finds both that name and its
    // variant ending in 1 taken.
    return test::classicPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612.00 792] /Resources << /XObject << "
        "/DorvalinkWatermark 9 0 R >> /Font << /F1 10 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Annots 11 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] /Resources 12 0 R /Annots [13 0 R] /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources << /XObject 14 0 R /Font << /F1 10 0 R >> >> "
        "/Annots 11 0 R >>",
        streamObject("", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET"),
        streamObject("", "0 0 1 rg 10 10 50 50 re f"),
        "null",
        streamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 10 10 re f"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "[ ]",
        "<< /Font << /F1 10 0 R >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /Contents (note) >>",
        "<< /DorvalinkWatermark 9 0 R /DorvalinkWatermark1 9 0 R >>",
    });
}

// A full disk: refuses every chunk.
class FullDiskSink : public DataSink {
public:
    // The co_return is never reached, but it makes this function a coroutine. The exception is
    // thus held in the task and comes out where the write is awaited, not where it is called.
    QCoro::Task<void> write(QByteArray) override
    {
        throw FileSystemError(QStringLiteral("No space left on device"));
        co_return;
    }
};

StampSettings withSettings(const std::function<void(StampSettings&)>& change)
{
    StampSettings settings = Output::defaultSettings();
    change(settings);
    return settings;
}

} // namespace

// Each case is stamped with two texts through one kept source, and each result is compared with
// the same text stamped on the usual road.
TEST(KeptSourceStamp, EveryOutputIsTheUsualRoadsDocumentObjectForObject)
{
    struct Case {
        const char* name;
        QString file;
        std::optional<QString> sourcePassword;
        StampSettings settings;
        // Opens the outputs for comparison, not the source. It differs from sourcePassword where
        // the settings set new protection, and stays empty where an output opens without a
        // password.
        QString outputPassword;
        // Empty means the default text of Output.
        QString text;
    };
    const QString cjk = QStringLiteral("社外秘 山田太郎 · 홍길동");
    test::TempDir dir;
    const Case cases[] = {
        {"every shape of page dictionary", dir.writeFile("page-shapes.pdf", pageShapesPdf()), {},
         withSettings([](StampSettings& s) { s.anchor = WatermarkAnchor::topRight; }), {}, {}},
        {"plain paper", "text-14p-tracemonkey.pdf", {}, Output::defaultSettings(), {}, {}},
        {"rotated pages, stamp at a corner", "rotate-0-90-180-270-360-arabic.pdf", {},
         withSettings([](StampSettings& s) {
             // Offsets in both directions, so that a mix-up of axes or signs on a turned page
             // would show as a different matrix.
             s.anchor = WatermarkAnchor::topLeft;
             s.offsetX = 12;
             s.offsetY = -8;
         }),
         {}, {}},
        {"rotation and resources inherited", "rotate-inherited-90.pdf", {},
         withSettings([](StampSettings& s) { s.anchor = WatermarkAnchor::bottomRight; }), {}, {}},
        {"odd rotations and annotations", "rotate-odd-values-16p-annots.pdf", {}, Output::defaultSettings(), {}, {}},
        {"filled form, several revisions", "form-irs-f1040-7rev.pdf", {}, Output::defaultSettings(), {}, {}},
        {"form fields", "form-libreoffice.pdf", {}, Output::defaultSettings(), {}, {}},
        {"comments over many revisions", "incremental-12rev-comments.pdf", {}, Output::defaultSettings(), {}, {}},
        {"hybrid cross-reference", "xref-hybrid-30p.pdf", {}, Output::defaultSettings(), {}, {}},
        {"boxes far from the origin", "boxes-nonzero-origin-3p.pdf", {}, Output::defaultSettings(), {}, {}},
        {"linearized book with annotations", "large-352p-freeculture-linearized.pdf", {}, Output::defaultSettings(), {}, {}},
        {"CJK text", "cjk-ja-noembed-sjis.pdf", {}, Output::defaultSettings(), {}, cjk},
        {"protection carried over, opened with the user password", "enc-aes256-user-view.pdf", QStringLiteral("view"),
         Output::defaultSettings(), QStringLiteral("view"), {}},
        {"owner-only protection carried over", "enc-rc4-40-owner-only-30p.pdf", {}, Output::defaultSettings(), {}, {}},
        {"AES output with an open password from a protected source", "enc-aes128-user-1234.pdf", QStringLiteral("1234"),
         withSettings([](StampSettings& s) {
             // The source opens with one password and the output with another, so neither may be
             // used in place of the other.
             s.protectPdf = true;
             s.requireOpenPassword = true;
             s.openPassword = QStringLiteral("열어라 42");
         }),
         QStringLiteral("열어라 42"), {}},
        {"AES output without an open password", "text-1p-libreoffice-writer.pdf", {},
         withSettings([](StampSettings& s) {
             // Protected but without an open password: the comparison opens this output with an
             // empty one.
             s.protectPdf = true;
             s.allowPrinting = false;
         }),
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output output;
        // Files written by the test come as absolute paths; bare names are looked up in the
        // corpus.
        output.path = c.file.startsWith('/') ? c.file : test::corpusFile(c.file);
        output.sourcePassword = c.sourcePassword;
        output.settings = c.settings;
        output.kept = std::make_shared<KeptStampSource>();
        // Two texts one after the other on the same kept parse: the second output shows that the first
        // left nothing behind.
        for (const QString& text : {c.text.isEmpty() ? output.text : c.text, QStringLiteral("Second reader, a longer line")}) {
            output.text = text;
            // A fresh log for each text, or stages of the usual run just made would be found in
            // it.
            output.log = std::make_shared<StageLog>();
            const QByteArray kept = stamp(output);
            // Has to be asked before the next line: stampOnTheUsualRoad works on a copy that
            // shares this log and adds its own stages, compositeSave among them.
            EXPECT_FALSE(output.log->tookTheUsualRoad());
            EXPECT_EQ(differenceBetween(stampOnTheUsualRoad(output), kept, c.outputPassword), QString());
        }
        // Drops the kept source before the next case, so handles still alive after the wait belong
        // to this case.
        output.kept.reset();
        EXPECT_TRUE(engineLetGoOfEverything());
    }
}

// Four stages, each stopped in two ways, make eight rounds. Each round stops one run and then
// makes a full one with the same kept source.
TEST(KeptSourceStamp, AStopInAnyStageEndsTheOutputAndTheNextOneIsRight)
{
    Output output;
    output.path = test::corpusFile("rotate-odd-values-16p-annots.pdf");
    // One reference serves all rounds, as path, settings and text stay the same throughout.
    const QByteArray usual = stampOnTheUsualRoad(output);
    const PdfExportStage stages[] = {PdfExportStage::stampPrepare, PdfExportStage::inputRead, PdfExportStage::inputParse,
                                     PdfExportStage::finalCompressEncrypt};
    for (const PdfExportStage stage : stages) {
        for (const bool throughTheEngine : {false, true}) {
            SCOPED_TRACE(QString("%1, %2").arg(pdfExportStageName(stage), throughTheEngine ? "engine cancelled" : "refused").toStdString());
            // A new source for each round, so the stop meets a parse not yet made, except in the
            // last stage, where one is made first.
            output.kept = std::make_shared<KeptStampSource>();
            if (stage == PdfExportStage::finalCompressEncrypt)
                stamp(output); // the parse is kept before the stop
            output.log = std::make_shared<StageLog>();
            output.log->stopAt = stage;
            output.engineCancel = std::make_shared<EngineCancelGroup>();
            if (throughTheEngine)
                output.log->cancelOnStop = output.engineCancel;
            EXPECT_THROW(stamp(output), JobCancelledException);

            // The old log still has stopAt set and would stop this run at the same stage again.
            output.log = std::make_shared<StageLog>();
            // In the engine rounds the old group has been cancelled, so the next run needs one of
            // its own.
            output.engineCancel = std::make_shared<EngineCancelGroup>();
            const QByteArray next = stamp(output);
            EXPECT_FALSE(output.log->tookTheUsualRoad());
            EXPECT_EQ(differenceBetween(usual, next, {}), QString());
        }
    }
    output.kept.reset();
    EXPECT_TRUE(engineLetGoOfEverything());
}

// Two limits apply together: the file may take at most a sixteenth of the PDF budget and at most
// kMaxFileBytes. Each is tested at its last accepted size and one byte above.
TEST(KeptSourceStamp, OnlySourcesThatFitTheCacheAndTheBudgetAreKept)
{
    const PdfMemoryBudget standard;
    PdfMemoryBudget roomy;
    // A sixteenth of this is four times kMaxFileBytes, so in the roomy cases the cache's file
    // limit alone decides.
    roomy.maxPdfBytes = 4 * PdfInputCache::kMaxFileBytes * 16;
    struct Case {
        std::int64_t bytes;
        PdfMemoryBudget budget;
        bool kept;
    };
    const Case cases[] = {
        {2'598'727, standard, true}, // the linearized book
        {standard.maxPdfBytes / 16, standard, true},
        {standard.maxPdfBytes / 16 + 1, standard, false},
        {PdfInputCache::kMaxFileBytes, roomy, true},
        {PdfInputCache::kMaxFileBytes + 1, roomy, false},
        {-1, standard, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isKeepableSourceSize(c.bytes, c.budget), c.kept) << c.bytes;
}

// The run must still deliver a PDF; only the keeping is given up. A sixteenth of the 8 MiB budget
// is 524,288 bytes, and the paper is larger than that.
TEST(KeptSourceStamp, ASourceTooLargeToKeepTakesTheUsualRoad)
{
    Output output;
    output.path = test::corpusFile("text-14p-tracemonkey.pdf");
    output.kept = std::make_shared<KeptStampSource>();
    // The paper's parse would not fit: the budget holds less than 16 times the file.
    output.engine.budget.maxPdfBytes = 8 * 1024 * 1024;
    const QByteArray bytes = stamp(output);
    EXPECT_TRUE(output.log->tookTheUsualRoad());
    // Null shows that the run left no parse behind for this path and file status.
    EXPECT_EQ(output.kept->documentFor(output.path, std::nullopt, sourceFileStatusOf(output.path)), nullptr);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(engineLetGoOfEverything());
}

// The file is replaced between two runs under the same path, so only its status can tell the kept
// source that its parse is out of date.
TEST(KeptSourceStamp, ASourceRewrittenDuringTheRunDropsItsKeptParse)
{
    test::TempDir dir;
    Output output;
    output.path = dir.writeFile("source.pdf", test::readWholeFile(test::corpusFile("rotate-inherited-90.pdf")));
    output.kept = std::make_shared<KeptStampSource>();
    stamp(output);
    const EngineDocumentPtr first = output.kept->documentFor(output.path, std::nullopt, sourceFileStatusOf(output.path));
    // Stops the test here on null, as first is dereferenced further down.
    ASSERT_NE(first, nullptr);

    dir.writeFile("source.pdf", test::readWholeFile(test::corpusFile("boxes-nonzero-origin-3p.pdf")));
    output.log = std::make_shared<StageLog>();
    const QByteArray rewritten = stamp(output);
    EXPECT_FALSE(output.log->tookTheUsualRoad());
    // The engine document is disposed although the test still holds a pointer to it: holding an
    // EngineDocumentPtr does not keep the engine's side alive.
    EXPECT_TRUE(first->disposed);
    EXPECT_NE(output.kept->documentFor(output.path, std::nullopt, sourceFileStatusOf(output.path)), nullptr);
    EXPECT_EQ(differenceBetween(stampOnTheUsualRoad(output), rewritten, {}), QString());
    output.kept.reset();
    EXPECT_TRUE(engineLetGoOfEverything());
}

// Failing requests are made one after another on the same kept document. The stamp that follows
// must still use that parse and match the output made before them, so whatever a request changed
// has to be undone.
TEST(KeptSourceStamp, AFailedRequestLeavesTheKeptDocumentAsItWas)
{
    Output output;
    output.path = test::corpusFile("form-libreoffice.pdf");
    output.kept = std::make_shared<KeptStampSource>();
    const QByteArray first = stamp(output);
    const EngineDocumentPtr document = output.kept->documentFor(output.path, std::nullopt, sourceFileStatusOf(output.path));
    ASSERT_NE(document, nullptr);

    // A 2 × 2 grey stamp drawn in the middle of the page.
    DocumentStamp grey;
    // 2 × 2 pixels with three samples each make the 12 bytes, all of the same mid grey.
    grey.planes.rgb = qCompress(QByteArray(12, '\x80')).mid(4); // qCompress puts the length before the zlib stream
    grey.planes.pixelWidth = 2;
    grey.planes.pixelHeight = 2;
    grey.width = 50;
    grey.height = 50;
    grey.formName = "DorvalinkWatermark";
    // One matrix for each page, which is what the "one matrix too few" case breaks. This one keeps
    // the scale and moves the stamp by 200 and 300.
    grey.matrices = std::vector<std::string>(std::size_t(document->pageCount), "1 0 0 1 200 300");
    EditorSaveOptions unknownProtection;
    unknownProtection.compress = true;
    unknownProtection.encryption = EncryptWith{"owner", "", PdfEncryptionAlgorithm(9), PdfPermissions::all()};
    EditorSaveOptions plain;
    plain.compress = true;
    struct Case {
        const char* name;
        std::function<void(DocumentStamp&)> change;
        EditorSaveOptions options;
        // A function, so each case gets a sink of its own and no bytes from an earlier failure.
        std::function<std::shared_ptr<DataSink>()> sink;
    };
    const auto roomy = [] { return std::make_shared<BoundedBytesSink>(); };
    const Case cases[] = {
        {"a protection the engine does not know, met once the pages are stamped", [](DocumentStamp&) {}, unknownProtection,
         roomy},
        {"a full disk under the output being written", [](DocumentStamp&) {}, plain,
         [] { return std::make_shared<FullDiskSink>(); }},
        {"one matrix too few", [](DocumentStamp& s) { s.matrices.pop_back(); }, plain, roomy},
        {"a form without a name", [](DocumentStamp& s) { s.formName.clear(); }, plain, roomy},
    };
    PdfEngineClient& client = PdfEngineClient::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed on a copy, so a matrix removed or a name cleared does not carry over to the next
        // case.
        DocumentStamp failing = grey;
        c.change(failing);
        // Goes to the engine client without stampPdf, on the very document the kept source holds.
        // The operation has a name because engineTask is given it while it runs.
        EngineOperation<void> saving = stampAndSaveDocument(client, document, failing, c.sink(), c.options);
        EXPECT_ANY_THROW(runTask(engineTask(saving)));
    }
    output.log = std::make_shared<StageLog>();
    const QByteArray after = stamp(output);
    EXPECT_FALSE(output.log->tookTheUsualRoad());
    EXPECT_EQ(differenceBetween(first, after, {}), QString());
    output.kept.reset();
    EXPECT_TRUE(engineLetGoOfEverything());
}

// Counts only the crossings of outputs made from a parse already kept, so the cost of parsing
// stays out of the figure.
TEST(KeptSourceStamp, AnOutputOfTheFourteenPagePaperCrossesToTheUiThreadAtMostEightTimes)
{
    // Releases left over from earlier tests could cross as well and be counted here, so they must
    // be finished first.
    ASSERT_TRUE(engineLetGoOfEverything());
    Output output;
    output.path = test::corpusFile("text-14p-tracemonkey.pdf");
    output.kept = std::make_shared<KeptStampSource>();
    stamp(output); // parses the source
    PdfEngineClient& client = PdfEngineClient::shared();
    constexpr int kOutputs = 3;
    const std::int64_t before = client.uiThreadCrossings();
    for (int i = 0; i < kOutputs; ++i) {
        output.text = QStringLiteral("Reader %1").arg(i);
        stamp(output);
    }
    // Division of whole numbers: 24 crossings over three outputs give 8. A total below 3 gives 0
    // and fails the lower bound, which catches a counter that stands still.
    const std::int64_t perOutput = (client.uiThreadCrossings() - before) / kOutputs;
    EXPECT_LE(perOutput, 8);
    EXPECT_GT(perOutput, 0);
    output.kept.reset();
    EXPECT_TRUE(engineLetGoOfEverything());
}

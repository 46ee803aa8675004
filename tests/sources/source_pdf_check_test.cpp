// Opening a source PDF once before it is listed, on real files: plain, protected, empty, damaged; and the
// names the list shows.
#include "engine/pdf_engine_client.h"
#include "engine/pdf_errors.h"
#include "support/outside_tool.h"
#include "support/paged_pdf.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "workspace/preview/preview_cache_key.h"
#include "workspace/sources/source_pdf_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace dorvalink;
using namespace dorvalink::workspace;
using dorvalink::test::runTask;

namespace {

// Adds up the routes and retained channels held by the process-wide engine client. The client is
// shared by the tests of this program, so the sum is 0 only when each document opened so far has
// been released.
int liveEngineHandles()
{
    auto& client = engine::PdfEngineClient::shared();
    return client.routeCount() + client.retainedChannelCount();
}

// The four results a check can have here. The two password results stay apart because one means no
// password was given and the other that the given one was refused.
enum class Outcome { opens, passwordRequired, wrongPassword, openFailure };

// checkSourcePdf reports failure by throwing, so this runs it to its end and turns the exception
// type into a value that a table can compare. An exception of another type is not caught and fails
// the calling test. failureText is written only for openFailure and may be left null.
Outcome checkOutcome(const QString& path, std::optional<QString> password, QString* failureText = nullptr)
{
    try {
        runTask(checkSourcePdf(engine::PdfStampEngine{}, path, std::move(password)));
        return Outcome::opens;
    } catch (const engine::PdfPasswordRequiredException&) {
        return Outcome::passwordRequired;
    } catch (const engine::PdfWrongPasswordException&) {
        return Outcome::wrongPassword;
    } catch (const engine::PdfStageException& failure) {
        // A failure that is not about a password must name the opening stage. EXPECT does not
        // return, so the outcome still reaches the caller when the label differs.
        EXPECT_EQ(failure.label(), engine::pdf_stage::openSource);
        if (failureText)
            *failureText = failure.message();
        return Outcome::openFailure;
    }
}

class SourcePdfCheck : public ::testing::Test {
public:
    void SetUp() override
    {
        // The plain file comes first because qpdf reads it as the input of both encrypted copies.
        plain = dir.writeFile("plain.pdf", test::pagedPdf(3));
        locked = dir.filePath("locked.pdf");
        ownerOnly = dir.filePath("owner-only.pdf");
        empty = dir.filePath("empty.pdf");
        // The user password has a space inside, so cutting it at the space would leave "user",
        // which does not open the file. A fatal failure in SetUp keeps the test body from running,
        // so no case sees a half-made set of files.
        ASSERT_EQ(test::runTool("qpdf", {"--encrypt", "user pw", "owner", "256", "--", plain, locked}).exitCode, 0);
        ASSERT_EQ(test::runTool("qpdf", {"--encrypt", "", "owner", "256", "--", plain, ownerOnly}).exitCode, 0);
        ASSERT_EQ(test::runTool("qpdf", {"--empty", empty}).exitCode, 0);
        // Starts with a PDF header and ends with an end marker but holds no objects between them,
        // so looking at the header alone would take it for a document.
        damaged = dir.writeFile("damaged.pdf", "%PDF-1.7\nthis is not a document\n%%EOF\n");
    }

    // These members are public because the case table's lambdas read them through a SourcePdfCheck
    // reference. A derived test class may not reach protected members through a reference to its
    // base.
    test::TempDir dir;
    QString plain, locked, ownerOnly, empty, damaged;
};

TEST_F(SourcePdfCheck, OpensOnceAndSortsEveryFailure)
{
    struct Case {
        const char* name;
        // Takes the fixture as a parameter, so one table can hold both the prepared files and a
        // path worked out on the spot, such as that of the missing file.
        std::function<QString(const SourcePdfCheck&)> path;
        std::optional<QString> password;
        Outcome outcome;
    };
    // A password given for a plain file is no error. For the locked file, "user" must fail and
    // "user pw" must open, which shows that the text is compared whole.
    const Case cases[] = {
        {"a plain file", [](auto& f) { return f.plain; }, std::nullopt, Outcome::opens},
        {"a plain file given a password", [](auto& f) { return f.plain; }, QStringLiteral("x"), Outcome::opens},
        {"a user password, none given", [](auto& f) { return f.locked; }, std::nullopt, Outcome::passwordRequired},
        {"a user password, wrong", [](auto& f) { return f.locked; }, QStringLiteral("user"), Outcome::wrongPassword},
        {"a user password, right (spaces kept)", [](auto& f) { return f.locked; }, QStringLiteral("user pw"), Outcome::opens},
        {"an owner password only", [](auto& f) { return f.ownerOnly; }, std::nullopt, Outcome::opens},
        {"no pages", [](auto& f) { return f.empty; }, std::nullopt, Outcome::openFailure},
        {"damaged", [](auto& f) { return f.damaged; }, std::nullopt, Outcome::openFailure},
        {"missing", [](auto& f) { return f.dir.filePath("gone.pdf"); }, std::nullopt, Outcome::openFailure},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkOutcome(c.path(*this), c.password), c.outcome) << c.name;
        // Checked after each case, not once at the end, so that a handle left behind is reported
        // under the name of the case that left it. The failing cases must release their document
        // as well.
        EXPECT_EQ(liveEngineHandles(), 0) << c.name << ": the document was not disposed";
    }
}

TEST_F(SourcePdfCheck, AFileWithoutPagesSaysSo)
{
    QString text;
    ASSERT_EQ(checkOutcome(empty, std::nullopt, &text), Outcome::openFailure);
    // The message is the stage's text, a colon and then the reason, so the reader learns both what
    // was being done and why it stopped.
    EXPECT_EQ(text, QStringLiteral("원본 PDF 열기 실패: 페이지가 없는 PDF입니다."));
}

TEST_F(SourcePdfCheck, RealDocumentsOfTheCorpus)
{
    // The macro must expand to a string literal, since it is joined to the slash at compile time.
    const QString corpus = QStringLiteral(DORVALINK_CORPUS_DIR "/");
    EXPECT_EQ(checkOutcome(corpus + "enc-aes128-user-1234.pdf", std::nullopt), Outcome::passwordRequired);
    EXPECT_EQ(checkOutcome(corpus + "enc-aes128-user-1234.pdf", QStringLiteral("1234")), Outcome::opens);
    EXPECT_EQ(checkOutcome(corpus + "enc-aes256-owner-only.pdf", std::nullopt), Outcome::opens);
    EXPECT_EQ(checkOutcome(corpus + "broken-header-only.pdf", std::nullopt), Outcome::openFailure);
    EXPECT_EQ(liveEngineHandles(), 0);
}

// Pins three path helpers with one table. The extension is matched without regard to case and only
// at the end, so "x.pdf.txt" is no PDF and keeps its full name. A backslash separates segments as
// a slash does, so "/a/b\c.pdf.pdf" gives "c.pdf.pdf", and just one ".pdf" is dropped for the
// shown "c.pdf".
TEST(SourcePdfNames, ExtensionAndDisplayName)
{
    struct Case {
        QString path;
        bool isPdf;
        QString segment;
        QString shown;
    };
    const Case cases[] = {
        {"/home/u/Report.pdf", true, "Report.pdf", "Report"},
        {"/home/u/SCAN.PDF", true, "SCAN.PDF", "SCAN"},
        {"/home/u/x.pdf.txt", false, "x.pdf.txt", "x.pdf.txt"},
        {"/home/u/notes.txt", false, "notes.txt", "notes.txt"},
        {"C:\\docs\\계약서.Pdf", true, QStringLiteral("계약서.Pdf"), QStringLiteral("계약서")},
        {"/a/b\\c.pdf.pdf", true, "c.pdf.pdf", "c.pdf"},
        {"relative.pdf", true, "relative.pdf", "relative"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasPdfExtension(c.path), c.isPdf) << c.path.toStdString();
        EXPECT_EQ(lastPathSegment(c.path), c.segment) << c.path.toStdString();
        EXPECT_EQ(sourcePdfDisplayName(c.path), c.shown) << c.path.toStdString();
    }
}

// The prefix is the opening bracket, the path as a JSON string and the comma after it. The closing
// quote and comma are what keep "/a/b.pdf" from matching "/a/b.pdf.pdf".
TEST(PreviewKeyPathPrefix, IsTheStartOfTheJsonArrayOfThePath)
{
    EXPECT_EQ(previewKeyPathPrefix(QStringLiteral("/a/b.pdf")), QStringLiteral("[\"/a/b.pdf\","));
    const QString tricky = QStringLiteral("/문서/say \"hi\"\\x.pdf");
    // Quotes and backslashes are escaped as JSON asks, while the Korean letters stay as they are.
    // A prefix built from the raw path would differ from this one.
    EXPECT_EQ(previewKeyPathPrefix(tricky), QStringLiteral("[\"/문서/say \\\"hi\\\"\\\\x.pdf\","));
    // Paths that begin alike keep distinct prefixes.
    EXPECT_FALSE(previewKeyPathPrefix(QStringLiteral("/a/b.pdf.pdf")).startsWith(previewKeyPathPrefix(QStringLiteral("/a/b.pdf"))));
}

} // namespace

// The refusals an export meets before anything touches the disk, in the order the run asks them.
#include "export/export_refusal.h"

#include <gtest/gtest.h>

using namespace dorvalink;
using namespace dorvalink::exporting;

namespace {

// The whole message as shown: the reason, then a line asking to change the text or the folder. A
// folder name and a file name that are too long share it.
const QString kNameTooLong = QStringLiteral("출력 파일명이 너무 깁니다. 워터마크 문구를 짧게 고쳐주세요.\n"
                                            "출력 전에 문구 또는 저장 위치를 고쳐주세요.");

// The name doubles as the id, so texts in one request need different names to stay distinct.
data::WatermarkContact textOf(const QString& name, const QString& text)
{
    data::WatermarkContact contact;
    contact.id = name;
    contact.name = name;
    contact.watermarkText = text;
    return contact;
}

QList<data::WatermarkContact> textsCounted(int count)
{
    // Short texts that are not blank, so that the count alone can cause a refusal.
    QList<data::WatermarkContact> texts;
    for (int i = 0; i < count; ++i)
        texts.append(textOf(QStringLiteral("n%1").arg(i), QStringLiteral("text %1").arg(i)));
    return texts;
}

ExportRequest requestOf(QList<data::WatermarkContact> texts, QStringList sources)
{
    ExportRequest request;
    request.texts = std::move(texts);
    request.sourcePdfs = std::move(sources);
    request.outputFolder = QStringLiteral("/out");
    return request;
}

// Turns on both settings that together make an open password necessary. An empty typed value then
// leads to the refusal.
void requireOpenPassword(ExportRequest& request, const QString& typed)
{
    request.recipe.protectPdf = true;
    request.recipe.requireOpenPassword = true;
    request.openPassword = typed;
}

} // namespace

TEST(ExportRefusal, TheFirstRefusalInTheRunsOrder)
{
    const QStringList one{QStringLiteral("/in/a.pdf")};
    // The same file name from two folders, so the second output needs a numbered name.
    const QStringList twoAlike{QStringLiteral("/in/a.pdf"), QStringLiteral("/other/a.pdf")};
    struct Case {
        const char* name;
        ExportRequest request;
        std::optional<ExportRefusal> expected;
    };
    std::vector<Case> cases;
    // 250 texts times 2 sources is exactly the limit of 500 and passes; one more text makes 502,
    // the next possible count with two sources.
    cases.push_back({"500 outputs run", requestOf(textsCounted(250), {"/in/a.pdf", "/in/b.pdf"}), std::nullopt});
    cases.push_back({"502 outputs are too many", requestOf(textsCounted(251), {"/in/a.pdf", "/in/b.pdf"}),
                     ExportRefusal{ExportRefusalStep::plan,
                                   QStringLiteral("예상 결과 502개가 작업당 최대 500개를 초과합니다. PDF 또는 워터마크 선택을 "
                                                  "줄여 여러 작업으로 나눠주세요. 선택한 항목은 유지됩니다.")}});
    for (const auto& [name, texts, sources] :
         {std::tuple("no sources", textsCounted(1), QStringList{}), std::tuple("no texts", textsCounted(0), one)})
        cases.push_back({name, requestOf(texts, sources),
                         ExportRefusal{ExportRefusalStep::plan, QStringLiteral("PDF와 워터마크를 각각 하나 이상 선택해주세요.")}});
    {
        // Too many outputs is told before the blank text among them.
        QList<data::WatermarkContact> texts = textsCounted(501);
        // The blank text would be refused too, so this shows that the count of 501 is asked first.
        texts[3].watermarkText = QStringLiteral(" ");
        cases.push_back({"too many outputs before a blank text", requestOf(texts, one),
                         ExportRefusal{ExportRefusalStep::plan,
                                       QStringLiteral("예상 결과 501개가 작업당 최대 500개를 초과합니다. PDF 또는 워터마크 "
                                                      "선택을 줄여 여러 작업으로 나눠주세요. 선택한 항목은 유지됩니다.")}});
    }
    {
        // The first blank text's contact is named; a line break alone is blank too. The missing open password
        // comes after it.
        ExportRequest request = requestOf({textOf("Anna", "Anna"), textOf("Ben", "\n \t"), textOf("Cleo", "")}, one);
        // The empty password would be refused on its own; the blank text of Ben has to win.
        requireOpenPassword(request, QString());
        cases.push_back({"a blank text before the open password", request,
                         ExportRefusal{ExportRefusalStep::blankText, QStringLiteral("Ben의 워터마크 문구를 입력해주세요.")}});
    }
    {
        // 256 letters are too long for a folder name, but the names are asked after the password.
        ExportRequest request = requestOf({textOf("Anna", QString(256, QLatin1Char('x')))}, one);
        requireOpenPassword(request, QString());
        cases.push_back({"a missing open password before a long name", request,
                         ExportRefusal{ExportRefusalStep::openPassword, QStringLiteral("PDF 열기 암호를 입력해주세요.")}});
    }
    {
        ExportRequest request = requestOf(textsCounted(1), one);
        // A single blank is not empty, so the password is taken as typed and not trimmed.
        requireOpenPassword(request, QStringLiteral(" "));
        cases.push_back({"an open password of a blank is a password", request, std::nullopt});
        // The same request is changed step by step; the case before holds its own copy and is not
        // affected. The password stays empty from here on, so only the two settings decide.
        request.openPassword.clear();
        request.recipe.protectPdf = false;
        cases.push_back({"no password is needed without protection", request, std::nullopt});
        request.recipe.protectPdf = true;
        request.recipe.requireOpenPassword = false;
        cases.push_back({"nor when protection asks for none", request, std::nullopt});
    }
    const ExportRefusal nameTooLong{ExportRefusalStep::outputNames, kNameTooLong};
    // The folder takes the text as its name, and 256 one-byte letters are one over the limit of
    // 255 bytes.
    cases.push_back({"a folder name of 256 bytes", requestOf({textOf("A", QString(256, QLatin1Char('x')))}, one),
                     nameTooLong});
    // The folder name just fits, but the file name adds "a_" and ".pdf": 2 + 255 + 4 = 261 bytes.
    cases.push_back({"255 letters with a.pdf make a file name too long",
                     requestOf({textOf("A", QString(255, QLatin1Char('x')))}, one), nameTooLong});
    // 2 + 249 + 4 = 255 bytes, the longest file name that is accepted.
    cases.push_back({"a file name of exactly 255 bytes fits",
                     requestOf({textOf("A", QString(249, QLatin1Char('x')))}, one), std::nullopt});
    // The second a.pdf needs " (2)" in its name, four more bytes, which makes 259. Numbered names
    // therefore have to be worked out before the length is checked.
    cases.push_back({"the second copy of that name does not",
                     requestOf({textOf("A", QString(249, QLatin1Char('x')))}, twoAlike), nameTooLong});
    // Slashes are not blank, so the text gets past the blank check and is refused only when taking
    // them out leaves an empty name.
    cases.push_back({"a text of slashes leaves no name",
                     requestOf({textOf("A", QStringLiteral("//"))}, one),
                     ExportRefusal{ExportRefusalStep::outputNames,
                                   QStringLiteral("출력 이름으로 쓸 워터마크 문구가 없습니다.\n"
                                                  "출력 전에 문구 또는 저장 위치를 고쳐주세요.")}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ExportRefusal> refusal = firstExportRefusal(c.request);
        // Has to be an ASSERT: it ends the test on a mismatch, so past the continue both optionals
        // hold a value and can be dereferenced.
        ASSERT_EQ(refusal.has_value(), c.expected.has_value());
        if (!refusal)
            continue;
        // Compares the step as well as the message, so a right text from the wrong step fails too.
        EXPECT_EQ(*refusal, *c.expected);
        // Only the names wait for the folder question; every other refusal comes before it.
        EXPECT_EQ(refusal->waitsForFolderQuestion(), refusal->step == ExportRefusalStep::outputNames);
    }
}

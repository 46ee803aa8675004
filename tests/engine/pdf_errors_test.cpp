/*
 * Checks the text that PDF errors produce and how a full disk is recognised. A stage exception
 * joins its label to a cause given as text or as an exception, and isOutOfSpaceError follows
 * exception causes to the error underneath.
 */
#include "engine/pdf_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace dorvalink;
using namespace dorvalink::engine;

TEST(PdfErrorsTest, StageTextsNestLabelAndCause)
{
    const PdfStageException missing(QStringLiteral("원본 PDF 읽기"), QStringLiteral("파일을 찾을 수 없습니다: /a b.pdf"));
    EXPECT_EQ(missing.message(), QStringLiteral("원본 PDF 읽기 실패: 파일을 찾을 수 없습니다: /a b.pdf"));

    // A nested stage contributes its whole text, so the labels read from the outermost to the
    // innermost, with "x" at the end.
    const PdfStageException outer(QStringLiteral("보안 적용 및 PDF 저장"),
                                  std::make_exception_ptr(PdfStageException(QStringLiteral("A"), QStringLiteral("x"))));
    EXPECT_EQ(outer.textForm(), QStringLiteral("보안 적용 및 PDF 저장 실패: A 실패: x"));

    // An engine exception built without details still has a text to show as the cause.
    const PdfStageException engine(QStringLiteral("원본 PDF 열기"), std::make_exception_ptr(PdfEngineException({})));
    EXPECT_EQ(engine.causeText(), QStringLiteral("Engine error"));
}

TEST(PdfErrorsTest, OutOfSpaceIsFoundThroughStageCauses)
{
    // EDQUOT counts like ENOSPC, since a used-up quota also leaves no room to write. A cause given
    // as text is not interpreted, so "full" yields false, and neither a missing error code nor a
    // PDF size limit is mistaken for a full disk.
    struct Case { const char* name; std::exception_ptr error; bool expected; };
    const Case cases[] = {
        {"disk full", std::make_exception_ptr(DiskFullException()), true},
        {"wrapped disk full", std::make_exception_ptr(PdfStageException(QStringLiteral("L"), std::make_exception_ptr(DiskFullException()))), true},
        {"ENOSPC", std::make_exception_ptr(FileSystemError(QStringLiteral("write"), ENOSPC)), true},
        {"EDQUOT", std::make_exception_ptr(FileSystemError(QStringLiteral("write"), EDQUOT)), true},
        {"EACCES", std::make_exception_ptr(FileSystemError(QStringLiteral("write"), EACCES)), false},
        {"no code", std::make_exception_ptr(FileSystemError(QStringLiteral("write"))), false},
        {"text cause", std::make_exception_ptr(PdfStageException(QStringLiteral("L"), QStringLiteral("full"))), false},
        {"limit", std::make_exception_ptr(PdfLimitException(PdfLimitReason::pdfBytes)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOutOfSpaceError(c.error), c.expected) << c.name;
}

TEST(PdfErrorsTest, LimitReasonTextForm)
{
    EXPECT_EQ(pdfLimitReasonText(PdfLimitReason::unknown), QStringLiteral("PdfLimitReason.unknown"));
    const PdfLimitException limit(PdfLimitReason::pagePixels, QStringLiteral("/x.pdf"), 3);
    EXPECT_EQ(limit.reason(), PdfLimitReason::pagePixels);
    EXPECT_EQ(limit.pageNumber(), 3);
}

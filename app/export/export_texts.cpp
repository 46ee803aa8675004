#include "export/export_texts.h"

namespace dorvalink::exporting {

QString ExportTexts::translate(const QString& korean) const { return korean; }

QString ExportTexts::processingLimitMessage() const
{
    return QStringLiteral("문서가 처리 메모리 예산을 초과합니다. PDF를 나누거나 원본 이미지 용량을 줄여주세요.");
}

std::optional<QString> ExportTexts::limitAdvice(engine::PdfLimitReason reason) const
{
    switch (reason) {
    case engine::PdfLimitReason::pdfBytes:
        return QStringLiteral("PDF 데이터가 처리 한도를 넘어요. PDF를 나누거나 원본 이미지 용량을 줄여 주세요.");
    case engine::PdfLimitReason::pagePixels:
        return QStringLiteral("페이지 크기가 처리 한도를 넘어요. 페이지의 실제 크기를 줄여 다시 시도해 주세요.");
    case engine::PdfLimitReason::embeddedDecode:
        return QStringLiteral("페이지 이미지의 압축 해제 용량이 처리 한도를 넘어요. 원본 이미지 해상도를 줄여 주세요.");
    case engine::PdfLimitReason::unknown:
        break;
    }
    return std::nullopt;
}

QString ExportTexts::pageLimitExceededLabel(int pageNumber) const
{
    return QStringLiteral("%1페이지 처리 한도 초과").arg(pageNumber);
}

QString ExportTexts::stageGroupLabel(ExportStageGroup group) const
{
    switch (group) {
    case ExportStageGroup::open: return QStringLiteral("PDF 여는 중");
    case ExportStageGroup::render: return QStringLiteral("이미지화 준비·처리 중");
    case ExportStageGroup::compress: return QStringLiteral("이미지 압축 중");
    case ExportStageGroup::security: return QStringLiteral("보안 설정 저장 중");
    case ExportStageGroup::save: return QStringLiteral("PDF 저장 중");
    case ExportStageGroup::other: break;
    }
    return QStringLiteral("본문·워터마크 합성 중");
}

const ExportTexts& koreanExportTexts()
{
    static const ExportTexts texts;
    return texts;
}

} // namespace dorvalink::exporting

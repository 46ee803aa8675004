/*
 * Finds the first reason an export request can't run and answers it as a step with the text for
 * the user. firstExportRefusal goes through plan, blank texts, open password and output names in
 * that order and stops at the first refusal; an empty optional means that none applied. The
 * free-space refusal stands outside this chain and is built on request, without measuring anything
 * here.
 */
#include "export/export_refusal.h"

#include "common/errors.h"
#include "export/export_summary.h"
#include "export/output_name_check.h"

#include <algorithm>

namespace dorvalink::exporting {
namespace {

std::optional<ExportRefusal> planRefusal(const ExportPlan& plan)
{
    if (plan.isRunnable())
        return std::nullopt;
    // Tested before the missing-selection case: 501 PDFs with 1 text give 501 and are refused
    // here, while 0 PDFs with 600 texts give 0 and fall through.
    if (plan.exceedsLimit())
        return ExportRefusal{ExportRefusalStep::plan,
                             QStringLiteral("예상 결과 %1개가 작업당 최대 500개를 초과합니다. PDF 또는 워터마크 선택을 줄여 여러 "
                                            "작업으로 나눠주세요. 선택한 항목은 유지됩니다.")
                                 .arg(plan.outputCount())};
    return ExportRefusal{ExportRefusalStep::plan, QStringLiteral("PDF와 워터마크를 각각 하나 이상 선택해주세요.")};
}

std::optional<ExportRefusal> blankTextRefusal(const QList<data::WatermarkContact>& texts)
{
    // Trimmed, so a text of spaces alone counts as blank; the first such contact in list order is
    // named.
    const auto blank = std::find_if(texts.cbegin(), texts.cend(), [](const data::WatermarkContact& contact) {
        return contact.watermarkText.trimmed().isEmpty();
    });
    if (blank == texts.cend())
        return std::nullopt;
    return ExportRefusal{ExportRefusalStep::blankText, blank->name + QStringLiteral("의 워터마크 문구를 입력해주세요.")};
}

std::optional<ExportRefusal> openPasswordRefusal(const ExportRequest& request)
{
    // The password is taken as typed: blanks are a password.
    if (!request.recipe.protectPdf || !request.recipe.requireOpenPassword || !request.openPassword.isEmpty())
        return std::nullopt;
    return ExportRefusal{ExportRefusalStep::openPassword, QStringLiteral("PDF 열기 암호를 입력해주세요.")};
}

std::optional<ExportRefusal> outputNamesRefusal(const ExportRequest& request)
{
    QStringList watermarkTexts;
    for (const data::WatermarkContact& contact : request.texts)
        watermarkTexts.append(contact.watermarkText);
    // A name problem arrives as a FormatError and becomes a refusal; other exceptions pass on to
    // the caller.
    try {
        checkOutputNames(watermarkTexts, request.sourcePdfs);
    } catch (const FormatError& error) {
        return ExportRefusal{ExportRefusalStep::outputNames,
                             error.message() + QStringLiteral("\n출력 전에 문구 또는 저장 위치를 고쳐주세요.")};
    }
    return std::nullopt;
}

} // namespace

std::optional<ExportRefusal> firstExportRefusal(const ExportRequest& request)
{
    if (auto refusal = planRefusal(request.plan()))
        return refusal;
    if (auto refusal = blankTextRefusal(request.texts))
        return refusal;
    if (auto refusal = openPasswordRefusal(request))
        return refusal;
    // Runs last, so the names are checked only for non-blank texts and at most 500 outputs.
    return outputNamesRefusal(request);
}

ExportRefusal freeSpaceRefusal()
{
    return ExportRefusal{ExportRefusalStep::freeSpace, outOfSpaceText()};
}

} // namespace dorvalink::exporting

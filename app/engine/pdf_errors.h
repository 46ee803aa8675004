#pragma once

// The failures of the stamping engine. The export sorts them by type: a cancellation stops the run quietly,
// a full disk or a processing limit ends it, anything else is recorded against its output.

#include "common/errors.h"

#include <QString>

#include <array>
#include <exception>
#include <optional>

namespace dorvalink::engine {

enum class PdfLimitReason { pdfBytes, pagePixels, embeddedDecode, unknown };

QString pdfLimitReasonName(PdfLimitReason reason);
// "PdfLimitReason." followed by the value name.
QString pdfLimitReasonText(PdfLimitReason reason);

// The Korean labels that stage failures are reported under; like every Korean text the user sees, they
// are translated where the failure is shown.
namespace pdf_stage {
inline const QString drawWatermark = QStringLiteral("워터마크 그리기");
inline const QString readSource = QStringLiteral("원본 PDF 읽기");
inline const QString loadFonts = QStringLiteral("글꼴 불러오기");
inline const QString openSource = QStringLiteral("원본 PDF 열기");
inline const QString secureAndSave = QStringLiteral("보안 적용 및 PDF 저장");
inline const QString preview = QStringLiteral("PDF 미리보기");
// Every label above; a new stage joins this list.
inline const std::array all{drawWatermark, readSource, loadFonts, openSource, secureAndSave, preview};
} // namespace pdf_stage

// A step of the stamp run failed: the text reads label + " 실패: " + the text of the cause.
class PdfStageException : public AppError {
public:
    PdfStageException(QString label, std::exception_ptr cause);
    PdfStageException(QString label, QString causeText);

    const QString& label() const { return m_label; }
    // The underlying error, or null when the cause is a plain text.
    const std::exception_ptr& cause() const { return m_cause; }
    const QString& causeText() const { return m_causeText; }
    QString textForm() const override { return message(); }

private:
    QString m_label;
    std::exception_ptr m_cause;
    QString m_causeText;
};

// A document or bitmap exceeds the processing memory budget. The source and the page that passed the
// limit are named where they are known (the stamp run names its source, rasterising the page).
class PdfLimitException : public AppError {
public:
    explicit PdfLimitException(PdfLimitReason reason, std::optional<QString> sourcePath = std::nullopt,
                               std::optional<int> pageNumber = std::nullopt);

    PdfLimitReason reason() const { return m_reason; }
    const std::optional<QString>& sourcePath() const { return m_sourcePath; }
    std::optional<int> pageNumber() const { return m_pageNumber; }
    QString textForm() const override;

private:
    PdfLimitReason m_reason;
    std::optional<QString> m_sourcePath;
    std::optional<int> m_pageNumber;
};

// The user asked the run to stop.
class JobCancelledException : public AppError {
public:
    JobCancelledException();
    QString textForm() const override { return QStringLiteral("JobCancelledException"); }
};

// The disk filled up; outputs already saved stay.
class DiskFullException : public AppError {
public:
    DiskFullException();
    QString textForm() const override { return message(); }
};

class PdfPasswordRequiredException : public AppError {
public:
    PdfPasswordRequiredException();
    QString textForm() const override { return message(); }
};

class PdfWrongPasswordException : public AppError {
public:
    PdfWrongPasswordException();
    QString textForm() const override { return message(); }
};

// Any other failure the native PDF editing engine reports.
class PdfEngineException : public AppError {
public:
    explicit PdfEngineException(QString message);
    QString textForm() const override { return message(); }
};

bool isPdfLimitError(const std::exception_ptr& error);

// Whether an error means that the disk is full (looking inside stage failures at their cause).
bool isOutOfSpaceError(const std::exception_ptr& error);
bool isOutOfSpaceErrorCode(int osErrorCode);

} // namespace dorvalink::engine

#pragma once

// A start-up check of the page-rendering component (PDFium inside Qt PDF): a tiny built-in PDF is opened
// and rendered once. The app goes on whatever the outcome; a failure is logged, and every later use of the
// renderer reports its own error.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace dorvalink::engine {

// One page of 12 × 12 points, its left half filled black.
QByteArray pdfRendererCheckDocument();

// Opens and renders `document` (the built-in one by default); none when the page came out as drawn,
// otherwise why not.
QCoro::Task<std::optional<QString>> checkPdfRenderer(QByteArray document = pdfRendererCheckDocument());

// The log line of a failed check.
QString pdfRendererFailureLine(const QString& reason);

// Runs the check once per process (later calls do nothing) and logs a failure. Never throws.
QCoro::Task<void> runPdfRendererCheckOnce();

} // namespace dorvalink::engine

#pragma once

// Before a PDF joins the source list it is opened once with the engine and closed again, so that a file
// the export could not open never gets listed. The names the list shows come from here too.

#include "engine/run/pdf_stamp_engine.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace dorvalink::workspace {

// Opens the file with the engine (with the password, when given), checks that it has a page, and disposes
// the document on every path. Fails with PdfPasswordRequiredException or PdfWrongPasswordException for a
// missing or wrong password, and otherwise with a PdfStageException of the stage "원본 PDF 열기".
QCoro::Task<void> checkSourcePdf(engine::PdfStampEngine engine, QString path, std::optional<QString> password);

// Whether the path names a PDF by its name: it ends in ".pdf" in any letter case.
bool hasPdfExtension(const QString& path);

// The last segment of a path (segments split at "/" or "\").
QString lastPathSegment(const QString& path);

// The name a listed PDF shows: its last segment without a trailing ".pdf" in any letter case.
QString sourcePdfDisplayName(const QString& path);

} // namespace dorvalink::workspace

#pragma once

// What went wrong when the PDF engine or the page renderer could not do its work, sorted into the few
// kinds a user can act on. The engine's own failure texts are English details for diagnostics; the user
// is told the kind.

#include <QString>

#include <exception>
#include <optional>

namespace dorvalink::engine {

enum class PdfFailureKind {
    passwordRequired,
    wrongPassword,
    damagedFile,
    unsupportedSecurity,
    unreadableSource,
    unwritableOutput,
    outOfMemory,
    engineFailure,
};

// The kind of a failure text the native engine answered with.
PdfFailureKind engineFailureKindOf(const QString& engineMessage);

// The kind of a failure of the PDF engine, the page renderer or their memory; none for any other error.
std::optional<PdfFailureKind> pdfFailureKindOf(const std::exception_ptr& error);

} // namespace dorvalink::engine

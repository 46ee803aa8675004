#pragma once

#include <QString>

#include <exception>

namespace dorvalink::exporting {

// The user-visible text of an error, in the UI language: every processing limit gives the catalogue's one
// message; a failure of the PDF engine gives the text of its kind, also as the cause of a failed step
// (the engine's own English detail is never shown); text that is not JSON and data of the wrong shape give
// one fixed text; any other format or state error gives its message; anything else its text form. All but
// the limit message go through the Korean-keyed translation.
QString describeError(const std::exception_ptr& error);

} // namespace dorvalink::exporting

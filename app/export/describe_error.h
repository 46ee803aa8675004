#pragma once

#include <QString>

#include <exception>

namespace dorvalink::exporting {

// The user-visible text of an error, in the UI language: every processing limit gives the catalogue's one
// message; a format or state error gives its message; anything else its text form. All but the limit
// message go through the Korean-keyed translation.
QString describeError(const std::exception_ptr& error);

} // namespace dorvalink::exporting

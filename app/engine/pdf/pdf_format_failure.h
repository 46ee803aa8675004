#pragma once

#include "common/errors.h"

namespace dorvalink::engine {

// Every refusal of the app's PDF layer is a format error with a fixed English message.
[[noreturn]] inline void failPdfFormat(const char* message)
{
    throw FormatError(QString::fromLatin1(message));
}

} // namespace dorvalink::engine

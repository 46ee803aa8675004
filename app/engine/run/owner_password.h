#pragma once

#include <QString>

namespace dorvalink::engine {

// A fresh owner password for a protected output: 16 bytes from the system's secure random source, written
// as 32 lowercase hexadecimal digits. Nobody ever needs to type it; it only keeps the permissions binding.
QString newOwnerPassword();

} // namespace dorvalink::engine

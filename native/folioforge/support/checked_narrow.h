#pragma once

// Sizes and counts that change integer type on their way (across the engine's C boundary, into zlib's
// 32-bit counters, out of a reply's 64-bit numbers) go through checkedNarrow: a value the target type
// cannot hold is an error, never a silent wrap or truncation.

#include <concepts>
#include <stdexcept>
#include <string>
#include <utility>

namespace folioforge {

class NarrowingError : public std::range_error {
public:
    using std::range_error::range_error;
};

template <std::integral To, std::integral From>
constexpr To checkedNarrow(From value)
{
    if (!std::in_range<To>(value))
        throw NarrowingError("the number " + std::to_string(value) + " is out of range here");
    return static_cast<To>(value);
}

} // namespace folioforge

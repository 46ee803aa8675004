// Sizes that change integer type keep their value or fail; they never wrap.

#include "checked_narrow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace folioforge::test {

// The accepted values sit on the target's limits and the refused ones one step beyond, so a check
// that is off by one fails here.
TEST(CheckedNarrow, KeepsEveryValueTheTargetHoldsAndRefusesTheRest)
{
    EXPECT_EQ(checkedNarrow<std::int32_t>(std::int64_t{-2'147'483'648}), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(checkedNarrow<std::int32_t>(std::size_t{2'147'483'647}), 2'147'483'647);
    EXPECT_EQ(checkedNarrow<std::uint32_t>(std::uint64_t{4'294'967'295}), 4'294'967'295u);
    EXPECT_EQ(checkedNarrow<std::size_t>(std::int32_t{0}), 0u);

    EXPECT_THROW(checkedNarrow<std::int32_t>(std::int64_t{2'147'483'648}), NarrowingError);
    EXPECT_THROW(checkedNarrow<std::int32_t>(std::size_t{1} << 31), NarrowingError);
    // A plain cast would keep the low 32 bits and give 0.
    EXPECT_THROW(checkedNarrow<std::uint32_t>(std::uint64_t{1} << 32), NarrowingError);
    // A plain cast would turn -1 into the largest size_t, which could pass for a real length.
    EXPECT_THROW(checkedNarrow<std::size_t>(std::int32_t{-1}), NarrowingError);
    EXPECT_THROW(checkedNarrow<std::uint8_t>(-1), NarrowingError);
}

} // namespace folioforge::test

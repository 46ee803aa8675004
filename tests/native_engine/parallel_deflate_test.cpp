// The engine's chunked deflate: whatever the chunking, the pieces must join into one zlib stream that
// inflates to exactly the input.

#include "fault_injection.h"
#include "parallel_deflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace folioforge::test {
namespace {

std::vector<std::uint8_t> inflated(const std::string& stream, std::size_t expectedSize)
{
    std::vector<std::uint8_t> out(expectedSize + 1);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                         static_cast<uLong>(stream.size())),
              Z_OK);
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> noise(std::size_t size)
{
    std::vector<std::uint8_t> data(size);
    std::uint32_t state = 12345;
    for (auto& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = std::uint8_t(state >> 24);
    }
    return data;
}

} // namespace

TEST(ParallelDeflate, InflatesBackToTheInput)
{
    struct Case { const char* name; std::size_t size; bool noisy; };
    const Case cases[] = {
        {"empty", 0, false},
        {"one byte", 1, false},
        {"smaller than a chunk", 100'000, true},
        {"a stamp plane of one colour with repeats across chunk edges", 3 * 886 * 886, false},
        {"incompressible, several chunks", 5'000'000, true},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> data = noise(c.size);
        if (!c.noisy) {
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = std::uint8_t((i / 4096) % 3 == 0 ? 0x20 : 0);
        }
        const std::string stream = zlibCompress(data.data(), data.size());
        ASSERT_GE(stream.size(), 6u) << c.name;
        EXPECT_EQ(std::uint8_t(stream[0]), 0x78) << c.name;
        EXPECT_EQ(inflated(stream, data.size()), data) << c.name;
    }
}

} // namespace folioforge::test

namespace folioforge::test {

// Helper threads that cannot start leave their chunks to the caller's thread; an allocation that fails on
// any thread is thrown on the caller's thread after every started helper has been joined. Neither ends
// the process.
TEST(ParallelDeflate, ThreadsThatCannotStartAndAllocationsThatFailNeverEndTheProcess)
{
    const std::vector<std::uint8_t> data = noise(5'000'000);
    for (int failedStarts : {1, 3, 64}) {
        faults::failNext(faults::Fault::threadStart, failedStarts);
        const std::string stream = zlibCompress(data.data(), data.size());
        faults::failNext(faults::Fault::threadStart, 0);
        EXPECT_EQ(inflated(stream, data.size()), data) << failedStarts << " helpers could not start";
    }
    for (int failedAllocations : {1, 2}) {
        faults::failNext(faults::Fault::allocation, failedAllocations);
        EXPECT_THROW(zlibCompress(data.data(), data.size()), std::bad_alloc);
        faults::failNext(faults::Fault::allocation, 0);
    }
    EXPECT_EQ(inflated(zlibCompress(data.data(), data.size()), data.size()), data);
}

} // namespace folioforge::test

// libFuzzer entry: every input goes through the whole PDF layer; only the app's own errors may come out.
#include "fuzz/pdf_fuzz_steps.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dorvalink::fuzz::exercisePdfLayer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}

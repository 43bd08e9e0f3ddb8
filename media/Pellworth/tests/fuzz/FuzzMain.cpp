// libFuzzer programs: one per entry point, chosen at build time.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return MRV_FUZZ_ENTRY(data, size);
}

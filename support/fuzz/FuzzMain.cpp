// The libFuzzer program of one entry, chosen at build time (MRV_FUZZ_ENTRY_NAME).
#include "mrv/fuzz/FuzzEntry.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mrv::fuzz::Entry entry = [] {
        const auto it = mrv::fuzz::entries().find(MRV_FUZZ_ENTRY_NAME);
        if (it == mrv::fuzz::entries().end()) {
            std::fprintf(stderr, "no fuzz entry %s\n", MRV_FUZZ_ENTRY_NAME);
            std::abort();
        }
        return it->second;
    }();
    return entry(data, size);
}

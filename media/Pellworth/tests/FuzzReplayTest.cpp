// Replays the seed corpus (and inputs the fuzzers once found harmful)
// through the fuzz entry points.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using namespace mrv::pellworth::fuzz;

namespace {
// Feeds each entry of one corpus folder to a fuzz entry point and returns how many were fed. The
// entry point's result is ignored, so a bad input shows itself by crashing the test. A missing
// folder makes the directory iterator throw.
int replay(const char* folder, int (*entry)(const std::uint8_t*, std::size_t))
{
    const fs::path dir = fs::path(MRV_TEST_DATA_DIR) / "tests" / "fuzz" / "corpus" / folder;
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entry(data.data(), data.size());
        ++n;
    }
    return n;
}
} // namespace

// Asking for more than zero inputs keeps an empty corpus folder from passing unnoticed.
TEST(FuzzReplayTest, RtpCorpus) { EXPECT_GT(replay("rtp", FuzzRtp), 0); }
TEST(FuzzReplayTest, HttpCorpus) { EXPECT_GT(replay("http", FuzzHttp), 0); }
TEST(FuzzReplayTest, RelayCorpus) { EXPECT_GT(replay("relay", FuzzRelayAndSps), 0); }

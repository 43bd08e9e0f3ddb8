// Replays a corpus through a fuzz entry in the ordinary (sanitized) build:
//   <module>_fuzz_replay ENTRY FOLDER
// runs every file of FOLDER, in name order, through ENTRY. The sanitizers
// turn a harmful input into a failure; no input at all is a failure too.
#include "mrv/fuzz/FuzzEntry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ENTRY FOLDER\n", argv[0]);
        return 2;
    }
    const auto it = mrv::fuzz::entries().find(argv[1]);
    if (it == mrv::fuzz::entries().end()) {
        std::fprintf(stderr, "no fuzz entry %s\n", argv[1]);
        return 2;
    }
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[2], ec))
        if (e.is_regular_file())
            files.push_back(e.path());
    if (ec) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        it->second(data.data(), data.size());
    }
    std::printf("replayed %zu inputs through %s\n", files.size(), argv[1]);
    return files.empty() ? 1 : 0;
}

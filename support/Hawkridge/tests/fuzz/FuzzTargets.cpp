// Fuzz entry of the camera model database: the cabinet file and the model
// lines it holds.
#include "ModelRecord.h"
#include "mrvcabinet.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// A file of this process for inputs the reader takes by path.
const std::string& scratchFile()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/mrv-fuzz-hawkridge-" + std::to_string(::getpid()) + ".bin";
    }();
    return path;
}

// Byte 0 picks what the rest is: even, the database file (a cabinet);
// odd, the model text, CR LF lines of ';'-separated fields.
int fuzzModelDatabase(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        const std::string& path = scratchFile();
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(rest.data(), 1, rest.size(), f);
            std::fclose(f);
        }
        const int n = GetHawkridgeFromFile(path.c_str(), nullptr, 0);
        if (n > 0 && n < (1 << 24)) {
            std::vector<char> text(static_cast<std::size_t>(n));
            GetHawkridgeFromFile(path.c_str(), text.data(), n);
        }
        ::unlink(path.c_str());
        return 0;
    }
    for (std::size_t start = 0; start <= rest.size();) {
        auto end = rest.find("\r\n", start);
        if (end == std::string_view::npos)
            end = rest.size();
        mrv::hawkridge::ModelRecord record;
        mrv::hawkridge::parseModelRecord(rest.substr(start, end - start), record);
        start = end + 2;
    }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(ModelDatabase, fuzzModelDatabase);

// G.711 against sox, and the encoder's framing of talk-back PCM.
#include "mrv/sonnickode/G711.h"
#include "mrv/sonnickode/MRV_Sonnick.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace fs = std::filesystem;
using namespace mrv::sonnickode;

namespace {

// A file that cannot be opened reads as an empty string, so a missing output shows up as a
// mismatch in the caller's comparison.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs sox without dither on a raw file and returns its raw output.
std::string sox(const std::string& inType, const std::string& outType, const std::string& input)
{
    // The process id keeps test processes that run side by side apart; calls within one process
    // reuse the name in turn, as the directory is removed before returning.
    const fs::path dir = fs::temp_directory_path() / ("sonnick-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the data is on disk
    // before sox opens the file.
    std::ofstream(dir / "in.raw", std::ios::binary) << input;
    const std::string cmd = "sox -D -t raw -r 8000 -c 1 " + inType + " " + (dir / "in.raw").string() +
                            " -t raw " + outType + " " + (dir / "out.raw").string() + " 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    std::string out = rc == 0 ? slurp(dir / "out.raw") : std::string();
    fs::remove_all(dir);
    return out;
}

} // namespace

// The codec works on 14-bit (mu-law) and 13-bit (A-law) values: every such
// value over the whole range is compared, so every code and every segment
// boundary is covered; sox rounds the dropped low bits where the codec
// truncates them, so only exact values are comparable.
TEST(G711, EncodingMatchesSoxOverTheWholeRange)
{
    // The step follows from the dropped bits: 16 - 14 = 2 bits give a step of 4 and 16384 samples,
    // 16 - 13 = 3 bits give a step of 8 and 8192 samples.
    struct Case {
        const char* name;
        int step;
        std::uint8_t (*encode)(std::int16_t);
    } cases[] = {{"u-law", 4, LinearToMuLaw}, {"a-law", 8, LinearToALaw}};
    for (const auto& c : cases) {
        std::string pcm;
        std::string ours;
        for (int v = -32768; v < 32768; v += c.step) {
            // Low byte first, the raw order of sox on a little-endian machine: -32764 is 0x8004
            // and goes out as 04 80.
            pcm.push_back(static_cast<char>(v & 0xFF));
            pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
            ours.push_back(static_cast<char>(c.encode(static_cast<std::int16_t>(v))));
        }
        const std::string theirs = sox("-e signed -b 16", std::string("-e ") + c.name + " -b 8", pcm);
        ASSERT_EQ(theirs.size(), ours.size()) << c.name;
        EXPECT_EQ(theirs, ours) << c.name;
    }
}

TEST(G711, DecodingMatchesSoxForEveryCode)
{
    std::string codes;
    for (int i = 0; i < 256; ++i)
        codes.push_back(static_cast<char>(i));
    struct Case {
        const char* name;
        std::int16_t (*decode)(std::uint8_t);
    } cases[] = {{"u-law", MuLawToLinear}, {"a-law", ALawToLinear}};
    for (const auto& c : cases) {
        const std::string theirs = sox(std::string("-e ") + c.name + " -b 8", "-e signed -b 16", codes);
        // Two bytes for each code. The loop below reads up to index 511, so a short or empty
        // result has to end the test here.
        ASSERT_EQ(theirs.size(), 512u) << c.name;
        for (int i = 0; i < 256; ++i) {
            // Where char is signed, a low byte such as 0x84 would widen to 0xFFFFFF84 and swamp
            // the high byte in the OR. Through the unsigned casts the bytes 84 82 give 0x8284,
            // which is -32124.
            const auto expected = static_cast<std::int16_t>(static_cast<std::uint8_t>(theirs[2 * i]) |
                                                            (static_cast<std::uint8_t>(theirs[2 * i + 1]) << 8));
            EXPECT_EQ(c.decode(static_cast<std::uint8_t>(i)), expected) << c.name << " code " << i;
        }
    }
}

TEST(G711, DecodeThenEncodeGivesTheSameCode)
{
    for (int i = 0; i < 256; ++i) {
        const auto code = static_cast<std::uint8_t>(i);
        // mu-law has two zeros (0x7F and 0xFF); the positive one comes back.
        const std::uint8_t expectedMu = code == 0x7F ? 0xFF : code;
        EXPECT_EQ(LinearToMuLaw(MuLawToLinear(code)), expectedMu) << i;
        EXPECT_EQ(LinearToALaw(ALawToLinear(code)), code) << i;
    }
}

TEST(Sonnick, FactoryMakesOnlyMuLaw)
{
    MRV_Sonnick* enc = CreateSonnick(ENC_G711U);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(enc->GetEncFormat(), ENC_G711U);
    EXPECT_EQ(CreateSonnick(static_cast<_encodingformats>(1)), nullptr);
    DeleteSonnick(enc);
    DeleteSonnick(nullptr);
}

TEST(Sonnick, EncodesWholeFramesAndKeepsTheRestPending)
{
    MRV_Sonnick* enc = CreateSonnick(ENC_G711U);
    ASSERT_EQ(enc->Init(16, 1, 8000), 0);
    EXPECT_EQ(enc->GetPCMFormat().bitsPerSample, 16);
    EXPECT_EQ(enc->GetPCMFormat().channels, 1);
    EXPECT_EQ(enc->GetPCMFormat().samplesPerSecond, 8000);

    // 240 samples are 480 bytes: three frames of 160, and the sum of the steps below. The ramp
    // runs from -30000 to 29750, within 16 bits, and passes zero at sample 120, so both signs are
    // encoded.
    std::vector<std::int16_t> samples(240);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<int>(i) * 250 - 30000);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    std::vector<std::uint8_t> out(400, 0xEE);

    // Calls of (bytes in, expected bytes out, expected size query before it).
    struct Step {
        int length;
        int query;
        int produced;
    } steps[] = {
        {400, 160, 160}, // two frames, 80 bytes pending
        {30, 0, 0},      // still short of a frame: kept
        {50, 80, 80},    // 80 + 30 + 50 = 160: a third frame
    };
    int offsetIn = 0;
    int offsetOut = 0;
    for (const auto& s : steps) {
        int size = -1;
        // A null output only asks for the size and must not take the input in. Otherwise the first
        // encode would see 80 + 400 = 480 bytes and make 240 codes, not 160.
        ASSERT_EQ(enc->Encode(bytes + offsetIn, s.length, nullptr, &size), 0);
        EXPECT_EQ(size, s.query) << "query for " << s.length;
        int produced = -1;
        ASSERT_EQ(enc->Encode(bytes + offsetIn, s.length, out.data() + offsetOut, &produced), 0);
        EXPECT_EQ(produced, s.produced) << "encode of " << s.length;
        offsetIn += s.length;
        offsetOut += produced;
    }
    ASSERT_EQ(offsetOut, 240);
    // The third frame joins all three calls: samples 160 to 199 waited from the first, 200 to 214
    // came with the second and 215 to 239 with the third. A byte lost or reordered at a seam shows
    // here.
    for (int i = 0; i < 240; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], LinearToMuLaw(samples[static_cast<std::size_t>(i)])) << i;

    // A query counts pending plus new bytes; Init drops the pending ones.
    int produced = 0;
    // The steps above left nothing pending, so these 100 bytes all stay behind. The query then
    // counts 100 + 220 = 320 bytes, two frames or 160 codes; after Init the 220 alone make one
    // frame, 80 codes.
    ASSERT_EQ(enc->Encode(bytes, 100, out.data(), &produced), 0);
    int size = 0;
    ASSERT_EQ(enc->Encode(bytes, 220, nullptr, &size), 0);
    EXPECT_EQ(size, 160);
    ASSERT_EQ(enc->Init(16, 1, 8000), 0);
    ASSERT_EQ(enc->Encode(bytes, 220, nullptr, &size), 0);
    EXPECT_EQ(size, 80);

    EXPECT_EQ(enc->Encode(bytes, 160, nullptr, nullptr), -1);
    EXPECT_EQ(enc->Encode(bytes, 160, out.data(), nullptr), -1);
    DeleteSonnick(enc);
}

TEST(Sonnick, InputOtherThan16BitIsACodecError)
{
    MRV_Sonnick* enc = CreateSonnick(ENC_G711U);
    // Init accepts 8 bits; the refusal comes only from Encode. The input is a whole frame, so the
    // -3 cannot stem from short input, and the count must be set to 0 on this path too.
    ASSERT_EQ(enc->Init(8, 1, 8000), 0);
    std::uint8_t in[160] = {};
    std::uint8_t out[80];
    int produced = -1;
    EXPECT_EQ(enc->Encode(in, 160, out, &produced), -3);
    EXPECT_EQ(produced, 0);
    DeleteSonnick(enc);
}

// `mrvtool g711`: the same bytes as sox both ways, and a clear error for a
// half sample.
TEST(MrvtoolG711, MatchesSox)
{
    // The prefix differs from the one in sox(), which deletes its whole directory on each call and
    // would take in.pcm with it before the second law is run.
    const fs::path dir = fs::temp_directory_path() / ("sonnick-tool-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string pcm;
    for (int v = -32768; v < 32768; v += 8) { // exact for both laws; 8192 samples, not a multiple of 160 bytes
        pcm.push_back(static_cast<char>(v & 0xFF));
        pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    // Leaves 16378 bytes, which is 102 blocks of 160 and 58 more, so the tool must also convert a
    // short tail.
    pcm.resize(pcm.size() - 6);
    std::ofstream(dir / "in.pcm", std::ios::binary) << pcm;
    struct Case {
        const char* law;
        const char* soxName;
    } cases[] = {{"ulaw", "u-law"}, {"alaw", "a-law"}};
    for (const auto& c : cases) {
        const std::string enc = std::string(mrv::test::program("mrvtool")) + " g711 " + c.law + " encode <" + (dir / "in.pcm").string() +
                                " >" + (dir / "out.g711").string();
        ASSERT_EQ(std::system(enc.c_str()), 0) << c.law;
        const std::string ours = slurp(dir / "out.g711");
        EXPECT_EQ(ours, sox("-e signed -b 16", std::string("-e ") + c.soxName + " -b 8", pcm)) << c.law;

        const std::string dec = std::string(mrv::test::program("mrvtool")) + " g711 " + c.law + " decode <" + (dir / "out.g711").string() +
                                " >" + (dir / "back.pcm").string();
        ASSERT_EQ(std::system(dec.c_str()), 0) << c.law;
        EXPECT_EQ(slurp(dir / "back.pcm"), sox(std::string("-e ") + c.soxName + " -b 8", "-e signed -b 16", ours))
            << c.law;
    }
    std::ofstream(dir / "odd.pcm", std::ios::binary) << "abc";
    const std::string odd = std::string(mrv::test::program("mrvtool")) + " g711 ulaw encode <" + (dir / "odd.pcm").string() +
                            " >/dev/null 2>" + (dir / "err").string();
    // std::system returns a wait status, not the exit code. Asking for exactly 1 also tells the
    // tool's own error from the shell's 127 for a program it cannot find.
    const int status = std::system(odd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(slurp(dir / "err").find("half a sample"), std::string::npos);
    fs::remove_all(dir);
}

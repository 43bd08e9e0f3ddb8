// The audio library without a stream: decoding of the compressed formats
// cameras send (checked against a tone ffmpeg encoded), the audio filter
// chain with its level detection, and the microphone capture against a
// private sound server.
#include "mrv/audio/AudioCapture.h"
#include "mrv/audio/AudioDecoder.h"
#include "mrv/audio/AudioFormat.h"
#include "mrv/audio/AudioRenderer.h"
#include "mrv/varnock/MRV_FIAudioLevelDetection.h"
#include "mrv/varnock/MRV_Varnock.h"

#include "../../testpeers/PulsePeer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

using namespace mrv::audio;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct TempDir {
    std::string path;
    TempDir()
    {
        char tmpl[] = "/tmp/mrvaudioXXXXXX";
        if (char* d = ::mkdtemp(tmpl))
            path = d;
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// A 1 s, 440 Hz tone at 8000 Hz encoded by ffmpeg with `encode`.
Bytes tone(const TempDir& dir, const std::string& encode, const std::string& name)
{
    const std::string out = dir.path + "/" + name;
    const std::string cmd = "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=440:sample_rate=8000:duration=1 "
                            + encode + " '" + out + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Signal {
    std::vector<std::int16_t> samples;
    // Sign changes per second of the second half (a 440 Hz tone has 880).
    double crossingsPerSecond() const
    {
        int n = 0;
        const std::size_t from = samples.size() / 2;
        for (std::size_t i = from + 1; i < samples.size(); ++i)
            if ((samples[i - 1] < 0) != (samples[i] < 0))
                ++n;
        return n * 8000.0 / static_cast<double>(samples.size() - from);
    }
    double rms() const
    {
        double s = 0;
        const std::size_t from = samples.size() / 2;
        for (std::size_t i = from; i < samples.size(); ++i)
            s += double(samples[i]) * samples[i];
        return std::sqrt(s / static_cast<double>(samples.size() - from));
    }
};

Signal decodeBlocks(AudioDecoder& d, const std::vector<Bytes>& blocks)
{
    Signal out;
    for (const auto& b : blocks) {
        if (d.Decode(b.data(), static_cast<int>(b.size())) != 0)
            continue;
        const int n = *d.PCMSize() / 2;
        const auto* p = reinterpret_cast<const std::int16_t*>(d.PCM());
        out.samples.insert(out.samples.end(), p, p + n);
    }
    return out;
}

} // namespace

// G.726 at two rates and in both bit orders, and AAC in ADTS frames: each
// decodes back to the tone (its length, pitch and loudness).
TEST(AudioDecoder, CompressedFormatsDecodeToTheTone)
{
    struct Case {
        const char* name;
        const char* encode;
        int format;
        int bits; // bits per sample of G.726; 0 for AAC
    };
    const Case cases[] = {
        {"g726 32k", "-c:a g726 -b:a 32k -f g726", kG726_32, 4},
        {"g726 24k", "-c:a g726 -b:a 24k -f g726", kG726_24, 3},
        {"g726 32k low bits first", "-c:a g726le -b:a 32k -f g726le", kG726_32 | kLittleEndianG726, 4},
        {"aac", "-c:a aac -b:a 24k -f adts", kAAC, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes coded = tone(dir, c.encode, std::string(c.name).substr(0, 4) + std::to_string(c.bits) + ".bin");
        ASSERT_FALSE(coded.empty());
        std::vector<Bytes> blocks;
        if (c.bits) {
            // 20 ms blocks, as cameras send them.
            const std::size_t block = static_cast<std::size_t>(160 * c.bits / 8);
            for (std::size_t i = 0; i + block <= coded.size(); i += block)
                blocks.emplace_back(coded.begin() + static_cast<long>(i), coded.begin() + static_cast<long>(i + block));
        } else {
            // One ADTS frame per block: its length is in the header.
            for (std::size_t i = 0; i + 7 <= coded.size();) {
                ASSERT_EQ(coded[i], 0xFF);
                const std::size_t len = ((coded[i + 3] & 3u) << 11) | (coded[i + 4] << 3) | (coded[i + 5] >> 5);
                ASSERT_GE(len, 7u);
                blocks.emplace_back(coded.begin() + static_cast<long>(i),
                                    coded.begin() + static_cast<long>(std::min(i + len, coded.size())));
                i += len;
            }
        }
        std::unique_ptr<AudioDecoder, void (*)(AudioDecoder*)> d(CreateAudioDecoder(c.format), DeleteAudioDecoder);
        ASSERT_TRUE(d);
        const Signal s = decodeBlocks(*d, blocks);
        if (c.bits)
            EXPECT_EQ(s.samples.size(), blocks.size() * 160);
        else
            EXPECT_GE(s.samples.size(), 7000u);
        EXPECT_NEAR(s.crossingsPerSecond(), 880, 30);
        // ffmpeg's tone peaks at 1/8 of full scale: RMS about 2900.
        EXPECT_NEAR(s.rms(), 2900, 600);
    }
    EXPECT_EQ(CreateAudioDecoder(6), nullptr);
}

namespace {
struct Records {
    std::vector<std::vector<std::int32_t>> list;
    static int sink(void* user, void* data, int length)
    {
        auto* self = static_cast<Records*>(user);
        const auto* p = static_cast<const std::int32_t*>(data);
        self->list.emplace_back(p, p + length / 4);
        return 0;
    }
};
Bytes pcmBlock(double amplitude, int samples = 160)
{
    Bytes b(static_cast<std::size_t>(samples) * 2);
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(i * 2 * M_PI * 440 / 8000)));
        std::memcpy(b.data() + 2 * i, &v, 2);
    }
    return b;
}
} // namespace

// The level filter in the chain: it reports RMS and peak per block, only at
// threshold crossings when a threshold is set, no more often than the
// interval, and it leaves the audio unchanged. Removed, it reports nothing.
TEST(AudioChain, LevelDetection)
{
    mrv::varnock::MRV_Varnock chain;
    Records records;
    chain.SetMetaDataCallback(&Records::sink, &records);
    mrv::varnock::MRV_FIAudioLevelDetection level;
    chain.AddFilter(&level);
    ASSERT_EQ(chain.Initialize({8000, 1, 16}), 0);
    EXPECT_NE(chain.Initialize({8000, 1, 8}), 0);
    ASSERT_EQ(chain.Initialize({8000, 1, 16}), 0);

    const Bytes loud = pcmBlock(0.5), quiet = pcmBlock(0.01);
    ASSERT_EQ(chain.Transform(loud.data(), static_cast<int>(loud.size())), 0);
    EXPECT_EQ(Bytes(chain.GetPCM(), chain.GetPCM() + chain.GetPCMSZ()), loud);
    ASSERT_EQ(records.list.size(), 1u);
    ASSERT_EQ(records.list[0].size(), 4u);
    EXPECT_EQ(records.list[0][0], 20);
    EXPECT_EQ(records.list[0][1], 8);
    EXPECT_NEAR(records.list[0][2], 354, 5); // RMS of a sine: amplitude / sqrt(2)
    EXPECT_NEAR(records.list[0][3], 500, 5);

    // Threshold 100 (a tenth of full scale): reports at the crossings only.
    const std::int32_t props[2] = {100, 0};
    ASSERT_EQ(level.SetFilterProps(props, 8), 0);
    records.list.clear();
    for (const Bytes* b : {&loud, &loud, &quiet, &quiet, &loud})
        chain.Transform(b->data(), static_cast<int>(b->size()));
    ASSERT_EQ(records.list.size(), 3u);
    EXPECT_GT(records.list[0][2], 100);
    EXPECT_LT(records.list[1][2], 100);
    EXPECT_GT(records.list[2][2], 100);

    // Every block, but at most every 100 ms (blocks of 20 ms).
    const std::int32_t paced[2] = {0, 100};
    ASSERT_EQ(level.SetFilterProps(paced, 8), 0);
    records.list.clear();
    for (int i = 0; i < 11; ++i)
        chain.Transform(loud.data(), static_cast<int>(loud.size()));
    EXPECT_EQ(records.list.size(), 3u);

    const std::int32_t bad[2] = {1001, 0};
    EXPECT_EQ(level.SetFilterProps(bad, 8), -2);
    EXPECT_EQ(level.SetFilterProps(props, 12), -2);
    EXPECT_EQ(level.threshold(), 0) << "a refused block changes nothing";

    chain.RemoveFilter(&level);
    records.list.clear();
    chain.Transform(loud.data(), static_cast<int>(loud.size()));
    EXPECT_TRUE(records.list.empty());
}

// The capture records the default microphone: a 1 kHz sine fed into the
// pulse server's pipe source comes back at its pitch and loudness, in blocks
// no longer than the limit.
// One sound server for the whole program: Qt's sound back end keeps its
// connection to the first server it met for the rest of the process, so a
// second server started by a later case would never be reached.
mrv::testpeers::PulsePeer& programSoundServer(bool* started)
{
    static mrv::testpeers::PulsePeer pulse;
    static const bool ok = pulse.start();
    *started = ok;
    return pulse;
}

TEST(AudioCapture, RecordsTheMicrophone)
{
    bool started = false;
    mrv::testpeers::PulsePeer& pulse = programSoundServer(&started);
    if (!started)
        GTEST_SKIP() << "no sound server for the capture: " << pulse.why();
    pulse.playTone(1000, 8000);
    int argc = 1;
    char name[] = "mrvaudio_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::mutex lock;
    Signal got;
    int longest = 0;
    AudioCapture capture;
    ASSERT_EQ(capture.Open(), 0) << "the pipe source is the default input";
    EXPECT_EQ(capture.Format()[0], 16);
    EXPECT_EQ(capture.Format()[1], 1);
    EXPECT_EQ(capture.Format()[2], 8000);
    capture.SetMaxBlock(200);
    struct Context {
        std::mutex* lock;
        Signal* got;
        int* longest;
    } context{&lock, &got, &longest};
    capture.SetCallback(
        [](const void* data, int length, void* user) {
            auto* c = static_cast<Context*>(user);
            std::lock_guard g(*c->lock);
            const auto* s = static_cast<const std::int16_t*>(data);
            c->got->samples.insert(c->got->samples.end(), s, s + length / 2);
            *c->longest = std::max(*c->longest, length);
            return 0;
        },
        &context);
    capture.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        {
            std::lock_guard g(lock);
            if (got.samples.size() >= 16000)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "two seconds of recording";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    capture.Stop();
    std::lock_guard g(lock);
    EXPECT_LE(longest, 200);
    EXPECT_NEAR(got.crossingsPerSecond(), 2000, 200) << "1 kHz";
    EXPECT_NEAR(got.rms(), 8000 / std::sqrt(2.0), 1000);
}

// What a renderer has sounded follows its sink and never passes what it was
// handed: two seconds handed over at once all reach the sound server (none
// cut off by the device's smaller buffer), and the null sink's own clock
// stops where its bytes end and goes on with the next ones.
TEST(AudioRenderer, SoundedBytesFollowTheSink)
{
    bool server = false;
    mrv::testpeers::PulsePeer& pulse = programSoundServer(&server);
    int argc = 1;
    char name[] = "mrvaudio_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const std::vector<std::int16_t> pcm(16000, 1000); // 2 s at 8000 Hz
    const auto waitFor = [](AudioRenderer& r, std::int64_t bytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (r.soundedBytes() < bytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return r.soundedBytes();
    };
    {
        AudioRenderer null;
        null.setForceNullSink(true);
        ASSERT_EQ(null.Initialize(0, AUDIOINFO{8000, 1, 16}), 0);
        EXPECT_TRUE(null.nullSink());
        null.Play(pcm.data(), 3200);
        EXPECT_EQ(waitFor(null, 3200), 3200);
        null.Play(pcm.data(), 3200);
        EXPECT_EQ(waitFor(null, 6400), 6400);
        EXPECT_EQ(null.playedBytes(), 6400);
    }
    if (!server)
        GTEST_SKIP() << "no sound server for the device sink: " << pulse.why();
    AudioRenderer device;
    ASSERT_EQ(device.Initialize(0, AUDIOINFO{8000, 1, 16}), 0);
    ASSERT_FALSE(device.nullSink()) << "the server's null sink is the default output";
    device.Play(pcm.data(), 32000);
    const std::int64_t sounded = waitFor(device, 32000 - 640);
    EXPECT_GE(sounded, 32000 - 640);
    EXPECT_LE(sounded, 32000);
}

// The sound of recordings: the ring per audio word, samples equal to what
// ffmpeg decodes of the same file, packing orders, the 40 ms clock counted
// from the null sink, and the drain at the end of the sound.
#include "playback/CAudioPlayer.h"
#include "avi/CSampleDecoder.h"

#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"

#include "PlaybackFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace mrv::player::test {
namespace {

using mrv::brennix::CActiveRecording;
using mrv::brennix::CRecording;
using mrv::desktoptest::ensureApp;
using mrv::desktoptest::spinUntil;

constexpr std::int64_t kT0 = 133500000000000000LL; // a FILETIME in 2024
constexpr std::int64_t kSecond = 10000000;

QByteArray tinyJpeg(int seed)
{
    QByteArray f(200, static_cast<char>(seed));
    f[0] = '\xFF';
    f[1] = '\xD8';
    return f;
}

// A recording of `seconds` one-frame-per-second JPEG frames whose audio
// track holds `audio` from the first frame on.
struct AudioRecording {
    QTemporaryDir dir;
    std::string base;
    CRecording rec;
    AudioRecording(std::int16_t word, const QByteArray& audio, int seconds)
    {
        base = (dir.path() + "/1312854240302140509").toStdString();
        CActiveRecording w;
        w.setFileName(base);
        EXPECT_EQ(w.InitializeWithAudioWord("Cam", 0, 1, word), 0);
        EXPECT_EQ(w.AddVideo(tinyJpeg(0), kT0), 0);
        EXPECT_EQ(w.AddAudio(audio), 0);
        for (int s = 1; s <= seconds; ++s)
            EXPECT_EQ(w.AddVideo(tinyJpeg(s), kT0 + s * kSecond), 0);
        EXPECT_EQ(w.finish(), 0);
        EXPECT_EQ(rec.LoadRecording(base), 0);
        start = rec.StartTimeUTC();
    }
    std::int64_t start = 0; // the first frame, UTC
};

QByteArray output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

bool ffmpegInstalled()
{
    return !QProcess::execute("ffmpeg", {"-loglevel", "quiet", "-version"});
}

// A 3 s tone encoded by ffmpeg with `encode` ("-c:a ... -f ...") to raw bytes.
QByteArray encodedTone(const QStringList& encode)
{
    QStringList args{"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=8000:duration=3,volume=0.5"};
    args << encode << "-";
    return output("ffmpeg", args);
}

// What ffmpeg decodes of `raw` read with `demux` ("-f ..."), as 16-bit samples.
QByteArray ffmpegDecode(const QByteArray& raw, const QStringList& demux)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("in.raw"));
    if (!f.open(QIODevice::WriteOnly) || f.write(raw) != raw.size())
        return {};
    f.close();
    QStringList args{"-nostdin", "-loglevel", "error"};
    args << demux << "-i" << f.fileName() << "-f" << "s16le" << "-";
    return output("ffmpeg", args);
}

} // namespace

TEST(AudioPlayer, RingAndBlocksFollowTheAudioWord)
{
    ensureApp();
    struct Case {
        std::int16_t word;
        int rate, channels, ring, blockStep;
    };
    const Case cases[] = {
        {0x0000, 8000, 1, 32000, 640},                               // G.711 mu-law
        {0x0006, 8000, 1, 32000, 640},                               // G.711 A-law
        {0x0103, 8000, 1, 32000, 640},                               // G.726 at 40 kbit/s
        {static_cast<std::int16_t>(0xAA05), 44100, 2, 352800, 7056}, // 16-bit stereo PCM
        {0x6205, 11025, 1, 44100, 882},                              // 16-bit PCM, rate code 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        AudioRecording r(c.word, QByteArray(64, '\0'), 1);
        CAudioPlayer p;
        p.RecDSC(&r.rec);
        p.Initialize(true);
        EXPECT_EQ(p.sampleRate(), c.rate);
        EXPECT_EQ(p.channels(), c.channels);
        EXPECT_EQ(p.ringBytes(), c.ring);
        EXPECT_EQ(p.blockStart(1), c.blockStep);
        EXPECT_EQ(p.blockStart(49), 49 * c.blockStep);
    }
}

// The first two seconds the player queues, and the blocks it queues after
// them as the sink sounds the ring, are ffmpeg's decode of the same bytes,
// for each codec and packing.
TEST(AudioPlayer, RingHoldsWhatFfmpegDecodes)
{
    if (!ffmpegInstalled())
        GTEST_SKIP() << "ffmpeg is not installed";
    ensureApp();
    struct Case {
        const char* name;
        std::int16_t word;
        QStringList encode, demux;
    };
    const Case cases[] = {
        {"mu-law", 0x0000, {"-c:a", "pcm_mulaw", "-f", "mulaw"}, {"-f", "mulaw", "-ar", "8000"}},
        {"a-law", 0x0006, {"-c:a", "pcm_alaw", "-f", "alaw"}, {"-f", "alaw", "-ar", "8000"}},
        {"g726 16k high bits first", 0x0104, {"-c:a", "g726", "-b:a", "16k", "-f", "g726"}, {"-f", "g726", "-code_size", "2", "-sample_rate", "8000"}},
        {"g726 24k high bits first", 0x0102, {"-c:a", "g726", "-b:a", "24k", "-f", "g726"}, {"-f", "g726", "-code_size", "3", "-sample_rate", "8000"}},
        {"g726 32k low bits first", 0x0001, {"-c:a", "g726le", "-b:a", "32k", "-f", "g726le"}, {"-f", "g726le", "-code_size", "4", "-sample_rate", "8000"}},
        {"g726 40k low bits first", 0x0003, {"-c:a", "g726le", "-b:a", "40k", "-f", "g726le"}, {"-f", "g726le", "-code_size", "5", "-sample_rate", "8000"}},
        {"pcm 44.1k stereo", static_cast<std::int16_t>(0xAA05), {"-ar", "44100", "-ac", "2", "-c:a", "pcm_s16le", "-f", "s16le"}, {"-f", "s16le", "-ar", "44100", "-ac", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray coded = encodedTone(c.encode);
        ASSERT_FALSE(coded.isEmpty());
        const QByteArray expected = ffmpegDecode(coded, c.demux);
        AudioRecording r(c.word, coded, 3);
        CAudioPlayer p;
        p.RecDSC(&r.rec);
        p.Initialize(true);
        const qsizetype ring = p.ringBytes(), block = p.blockStart(1);
        ASSERT_GE(expected.size(), ring + 10 * block);
        int notified = 0;
        QObject::connect(&p, &CAudioPlayer::NextFrame, [&] { ++notified; });
        ASSERT_EQ(p.SetPosition(r.start), 0);
        p.Play();
        ASSERT_TRUE(p.playing());
        EXPECT_TRUE(p.ring() == expected.left(ring));
        // Each block the sink has sounded is refilled with what follows the
        // ring: the decoder's state carries over from block to block.
        ASSERT_TRUE(spinUntil([&] { return notified >= 11; }));
        p.StopPlay();
        EXPECT_TRUE(p.ring().left(10 * block) == expected.mid(ring, 10 * block));
    }
}

// Bit 8 of the word says which end of a byte holds the first code word.
TEST(SampleDecoder, PackingOrderOfCodeWords)
{
    struct Case {
        const char* name;
        std::int32_t codec;
        QByteArray lowFirst, highFirst; // the same code words in both packings
    };
    const Case cases[] = {
        {"4-bit: 0x3A is 0xA then 0x3", 1, QByteArray("\x3A\x71\x0F\xC4", 4), QByteArray("\xA3\x17\xF0\x4C", 4)},
        {"2-bit", 4, QByteArray("\x1B\xE4", 2), QByteArray("\xE4\x1B", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSampleDecoder low, high;
        ASSERT_TRUE(low.SetCodec(c.codec));
        ASSERT_TRUE(high.SetCodec(c.codec | 0x100));
        const auto a = low.DecodeSamples(c.lowFirst);
        const auto b = high.DecodeSamples(c.highFirst);
        EXPECT_EQ(static_cast<qsizetype>(a.size()), c.lowFirst.size() * (c.codec == 1 ? 2 : 4));
        EXPECT_EQ(a, b);
    }
    // 8-bit PCM is unsigned around 128; wider samples keep their top 16 bits.
    CSampleDecoder pcm8, pcm24;
    pcm8.SetCodec(0x0005);
    EXPECT_EQ(pcm8.DecodeSamples(QByteArray("\x80\xFF\x00", 3)), (std::vector<std::int16_t>{0, 127 * 256, -128 * 256}));
    pcm24.SetCodec(0x0405);
    EXPECT_EQ(pcm24.DecodeSamples(QByteArray("\x11\x34\x12\x00\x00\x80", 6)), (std::vector<std::int16_t>{0x1234, -32768}));
}

// One second of sound: the whole ring is queued at once with silence after
// it, and after the 50 blocks of the ring have sounded (counted from the
// null sink) the player has moved its clock by 2 s and asks to stop.
TEST(AudioPlayer, ShortSoundDrainsTheRingThenStops)
{
    ensureApp();
    AudioRecording r(0x0000, QByteArray(8000, '\x55'), 3);
    CAudioPlayer p;
    p.RecDSC(&r.rec);
    p.Initialize(true);
    int frames = 0, stops = 0;
    QObject::connect(&p, &CAudioPlayer::NextFrame, [&] { ++frames; });
    QObject::connect(&p, &CAudioPlayer::StopPlayback, [&] { ++stops; });

    EXPECT_EQ(p.SetPosition(r.start + 5 * kSecond), -1); // no sound there
    ASSERT_EQ(p.SetPosition(r.start), 0);
    p.Play();
    ASSERT_TRUE(p.playing());
    EXPECT_NE(p.ring().at(0), 0);
    EXPECT_EQ(p.ring().mid(16000), QByteArray(16000, '\0'));
    p.Callback(p.eventId() + 1); // a foreign notification changes nothing
    EXPECT_EQ(p.PlayTime(), r.start);

    ASSERT_TRUE(spinUntil([&] { return stops > 0; }, 60000));
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(p.PlayTime(), r.start + 2 * kSecond);
    EXPECT_FALSE(p.playing());
}

// The grey ramp with 8 s of mu-law sound beside it, as recs row `id`.
void makeSoundingRamp(const PlaybackHome& home, int id)
{
    const QString sound = home.path(QStringLiteral("sound.ul"));
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8 * 8000, '\x55'));
    f.close();
    home.makeRecording(id, QStringLiteral("ramp"), home.greyRampClip(),
                       {"--format", "h264", "--fps", "10", "--audio", sound, "--audio-word", "0"});
}

// A recording with sound plays on the sound's clock: the window's audio
// player (on the null sink here) drives the frames by its notifications.
TEST(AudioPlayer, WindowPlaysOnTheSoundClock)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    makeSoundingRamp(home, 1);
    setPlaybackAudioFactory([](CRecording& rec, QObject* owner) { return CAudioPlayer::make(rec, owner, true); });
    struct Restore {
        ~Restore()
        {
            setPlaybackAudioFactory([](CRecording& rec, QObject* owner) { return CAudioPlayer::make(rec, owner); });
        }
    } restore;
    frmVideoPlayer* w = home.open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->AudioAvailable());
    auto* audio = qobject_cast<CAudioPlayer*>(w->audioPlayer());
    ASSERT_NE(audio, nullptr);
    w->DoPlay(true);
    EXPECT_TRUE(w->AudioPlaying());
    EXPECT_TRUE(audio->playing());
    ASSERT_TRUE(spinUntil([&] { return w->CurrentFrame() >= 11; }));
    // The frame shown is the one of the sound's time (frames are 100 ms apart).
    EXPECT_LE(std::llabs(audio->PlayTime() - w->ShownFrameTimeUTC()), 1000000);
}

// The diagnostic command plays a recording with sound on the sound's clock,
// headless, through the null sink.
TEST(AudioPlayer, PlaybackCommandPlaysOnTheSoundClock)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    makeSoundingRamp(home, 1);
    home.makeRecording(2, QStringLiteral("mute"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    for (const auto& [id, clock] : {std::pair{"1", "clock=audio"}, std::pair{"2", "clock=timer"}}) {
        const ToolRun r = home.tool({"playback", "--db", home.dbPath(), "--rec", id, "--frame", "1", "--play", "2"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = r.out.split('\n');
        EXPECT_TRUE(lines.contains(QString::fromLatin1(clock))) << r.out.toStdString();
        // The clock moved the frames on (10 a second; how far depends on the load).
        bool ok = false;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("shown=")))
                ok = line.mid(6).toInt() > 1;
        EXPECT_TRUE(ok) << r.out.toStdString();
    }
}

// A pause keeps the clock; Play without a move goes on from there and the
// refilled blocks carry the sound that follows.
TEST(AudioPlayer, PauseAndResumeKeepTheClock)
{
    ensureApp();
    AudioRecording r(0x0000, QByteArray(8000 * 4, '\x55'), 4);
    CAudioPlayer p;
    p.RecDSC(&r.rec);
    p.Initialize(true);
    int frames = 0;
    QObject::connect(&p, &CAudioPlayer::NextFrame, [&] { ++frames; });
    ASSERT_EQ(p.SetPosition(r.start), 0);
    p.Play();
    ASSERT_TRUE(spinUntil([&] { return frames >= 3; }));
    p.StopPlay();
    const int paused = frames;
    EXPECT_EQ(p.PlayTime(), r.start + paused * CAudioPlayer::kBlockTicks);
    p.Play();
    ASSERT_TRUE(spinUntil([&] { return frames >= paused + 3; }));
    p.StopPlay();
    EXPECT_EQ(p.PlayTime(), r.start + frames * CAudioPlayer::kBlockTicks);
}

// A gap in the sound: the ring plays the sound before it and then silence;
// once its 50 blocks have sounded, the clock jumps to where the sound
// resumes and the ring is filled from there, never with what it held.
TEST(AudioPlayer, AGapInTheSoundIsDrainedThenTheClockJumpsOverIt)
{
    ensureApp();
    QTemporaryDir dir;
    const std::string base = (dir.path() + "/1312854240302140510").toStdString();
    constexpr std::int64_t kStep = 400000; // 40 ms
    {
        CActiveRecording w;
        w.setFileName(base);
        ASSERT_EQ(w.InitializeWithAudioWord("Cam", 0, 25, 0x0205), 0); // 16-bit PCM, 8 kHz mono
        for (int i = 0; i < 25; ++i) { // 1 s with sound
            ASSERT_EQ(w.AddVideo(tinyJpeg(i), kT0 + i * kStep), 0);
            ASSERT_EQ(w.AddAudio(QByteArray(640, '\x11')), 0);
        }
        w.setSyncPending(true); // pictures and sound go on together 3 s in
        for (int i = 0; i < 75; ++i) {
            ASSERT_EQ(w.AddVideo(tinyJpeg(i), kT0 + 3 * kSecond + i * kStep), 0);
            ASSERT_EQ(w.AddAudio(QByteArray(640, '\x22')), 0);
        }
        ASSERT_EQ(w.finish(), 0);
    }
    CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base), 0);
    const std::int64_t start = rec.StartTimeUTC();
    CAudioPlayer p;
    p.RecDSC(&rec);
    p.Initialize(true);
    int notified = 0;
    QObject::connect(&p, &CAudioPlayer::NextFrame, [&] { ++notified; });
    ASSERT_EQ(p.SetPosition(start), 0);
    p.Play();
    ASSERT_TRUE(p.playing());
    EXPECT_TRUE(p.ring().left(16000) == QByteArray(16000, '\x11'));
    EXPECT_TRUE(p.ring().mid(16000) == QByteArray(16000, '\0'));
    ASSERT_TRUE(spinUntil([&] { return notified >= 52; }));
    p.StopPlay();
    // Two seconds of blocks would have brought the clock to 2.08 s.
    EXPECT_GE(p.PlayTime(), start + 3 * kSecond);
    EXPECT_LT(p.PlayTime(), start + 4 * kSecond);
    EXPECT_TRUE(p.ring().left(640) == QByteArray(640, '\x22'));

    // Inside the gap there is no sound to play (the window then plays on
    // its timer).
    EXPECT_EQ(p.SetPosition(start + 2 * kSecond), -1);
}

// The volume is an attenuation: each step below 100 takes one decibel off
// the sink's level, before and while it plays.
TEST(AudioPlayer, TheVolumeStepsAreDecibels)
{
    ensureApp();
    AudioRecording r(0x0000, QByteArray(8000 * 4, '\x55'), 4);
    CAudioPlayer p;
    p.RecDSC(&r.rec);
    p.Initialize(true);
    p.setVolume(80);
    ASSERT_EQ(p.SetPosition(r.start), 0);
    p.Play();
    ASSERT_TRUE(p.playing());
    EXPECT_NEAR(p.sinkGain(), 0.1, 1e-9);
    const struct {
        int volume;
        double gain;
    } cases[] = {{100, 1.0}, {94, 0.501187}, {40, 0.001}, {0, 0.00001}, {150, 1.0}};
    for (const auto& c : cases) {
        p.setVolume(c.volume);
        EXPECT_NEAR(p.sinkGain(), c.gain, c.gain * 1e-5) << c.volume;
        EXPECT_EQ(p.Volume(), std::min(c.volume, 100));
    }
    p.StopPlay();
}

} // namespace mrv::player::test

#pragma once
// The camera control's audio library: an audio parser bound to a stream
// client, a decoder (G.711, G.726, AAC, PCM) to 16-bit PCM, a player, a
// microphone capture and an HTTP transmitter for talk-back. Playback and
// capture use the default sound devices; without an output device playback
// discards the PCM (counting it); without an input device capture does not
// open.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mrv::drevanta {
class MRV_Drevanta;
}

namespace mrv::audio {

// PCM description: sample rate, channels, bits per sample.
struct AUDIOINFO {
    std::int32_t sampleRate = 8000;
    std::int32_t channels = 1;
    std::int32_t bitsPerSample = 16;
};

// Audio format codes: the stream client's audio codec numbers (0 G.711
// mu-law, 1-4 G.726 at 32/24/16/40 kbit/s, 5 G.711 A-law, 7 AAC, 33 PCM);
// bit 28 marks G.726 with the low bits first.
enum : int { kG711U = 0, kG726_32 = 1, kG726_24 = 2, kG726_16 = 3, kG726_40 = 4, kG711A = 5, kAAC = 7, kPCM = 33 };
constexpr int kLittleEndianG726 = 0x10000000;

// Block sink: (user, data, length, time stamp in ms), on the parser thread.
using AudioSink = void (*)(void* user, const void* data, int length, int timestampMs);

class AudioParser {
public:
    explicit AudioParser(drevanta::MRV_Drevanta* client);
    ~AudioParser();
    AudioParser(const AudioParser&) = delete;
    AudioParser& operator=(const AudioParser&) = delete;
    int Format() const { return format_; }
    void SetOnNewSampleCallBack(AudioSink sink, void* user);
    void Stop();
    // The client's audio sink.
    static std::int32_t received(void* user, void* header, void* data, std::int32_t length);

private:
    void run();
    drevanta::MRV_Drevanta* client_;
    int format_ = kG711U;
    int clock_ = 8000;
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<std::pair<std::vector<std::uint8_t>, int>> queue_;
    AudioSink sink_ = nullptr;
    void* user_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
};
AudioParser* CreateAudioParser(drevanta::MRV_Drevanta* client);
void DeleteAudioParser(AudioParser* parser);

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // 0 decoded (PCM of this block in PCM()/PCMSize()), other values: none.
    virtual int Decode(const void* data, int length) = 0;
    virtual const std::uint8_t* PCM() const = 0;
    virtual const int* PCMSize() const = 0;
};
// Null for an unknown format.
AudioDecoder* CreateAudioDecoder(int format);
void DeleteAudioDecoder(AudioDecoder* decoder);

class AudioRenderer {
public:
    AudioRenderer();
    ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;
    // 0 ready.
    int Initialize(int reserved, const AUDIOINFO& pcm);
    // Without a device the PCM goes to the null sink even when the machine
    // has one (set before Initialize).
    void setForceNullSink(bool force) { forceNull_ = force; }
    void Play(const void* pcm, int length);
    // 0 silent ... 100 full, on a straight line.
    void SetVolume(int volume);
    // The sink's level as a factor of the samples' amplitude (0 to 1).
    void SetGain(double gain);
    double gain() const { return gain_.load(); }
    void Stop();
    bool nullSink() const { return device_ == nullptr; }
    // Bytes handed to Play.
    std::int64_t playedBytes() const { return played_.load(); }
    // Bytes the sink has sounded since Initialize: the device's processed
    // count, or for the null sink what its own clock at the PCM's rate has
    // taken of the bytes handed over (it pauses while it has none).
    std::int64_t soundedBytes();

private:
    struct Device;
    std::int64_t nullSinkSounded(bool adding);
    std::unique_ptr<Device> device_;
    std::atomic<std::int64_t> played_{0};
    std::atomic<double> gain_{1.0};
    AUDIOINFO pcm_{};
    bool forceNull_ = false;
    // The null sink's clock (touched under nullLock_).
    std::mutex nullLock_;
    std::int64_t nullHanded_ = 0, nullSounded_ = 0;
    std::int64_t nullSince_ = 0; // steady clock, ns
};

// Capture callback: (data, length, context); returning 1 stops capturing.
using CaptureCallback = int (*)(const void* data, int length, void* context);

// The default microphone through Qt Multimedia, as 8 kHz mono 16-bit PCM
// in blocks of 20 ms (fewer bytes when the block limit is lower). Needs a
// Qt application object.
class AudioCapture {
public:
    AudioCapture();
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    // 0 ready; -1 no input device that records this format.
    int Open();
    // Bits per sample, channels, samples per second (the encoder's order).
    const std::int32_t* Format() const { return format_; }
    void SetCallback(CaptureCallback callback, void* context);
    // The largest block handed to the callback, in bytes (even).
    void SetMaxBlock(int bytes);
    void Start();
    void Stop();
    // 0 silent ... 100 as recorded.
    void SetVolume(int volume) { volume_ = volume; }

private:
    struct Device;
    void deliver(const char* data, std::int64_t length);
    std::int32_t format_[3] = {16, 1, 8000};
    CaptureCallback callback_ = nullptr;
    void* context_ = nullptr;
    int block_ = 320;
    std::atomic<int> volume_{100};
    bool ended_ = false;
    std::vector<std::uint8_t> pending_;
    std::unique_ptr<Device> device_;
};

class AudioTransmitter {
public:
    AudioTransmitter();
    ~AudioTransmitter();
    AudioTransmitter(const AudioTransmitter&) = delete;
    AudioTransmitter& operator=(const AudioTransmitter&) = delete;
    // Opens an HTTP POST to `url` that carries the audio as it is sent. The
    // credentials go to the HTTP library apart from the address and answer
    // the authentication the receiver asks for (Basic or Digest). 0
    // connected, -1 failed, kRefusedScheme for an address that is not http
    // or https.
    int Connect(const std::string& url, const std::string& user, const std::string& password, int timeoutMs = 5000);
    static constexpr int kRefusedScheme = -3;
    // True for an http or https address, the only ones talk-back sends to.
    static bool SchemeAllowed(const std::string& url);
    // Bytes queued (0 or more); -2 the peer ended the transfer; -1 failed.
    int Send(const void* data, int length);
    void Stop();

private:
public:
    // (Internal: shared with the transfer's callbacks.)
    std::mutex lock_;
    bool stop_ = false;
    std::deque<std::uint8_t> pending_;

private:
    static std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* self);
    void run(std::string url, std::string user, std::string password);
    std::condition_variable cv_;
    bool started_ = false, ended_ = false;
    long result_ = 0;
    std::thread thread_;
};

} // namespace mrv::audio

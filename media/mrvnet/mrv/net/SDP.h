#pragma once
// Reads the few values the RTSP clients need from a session description:
// per medium the control URL and RTP map, for video the port, payload type,
// MPEG-4 configuration and H.264/H.265 parameter sets, for audio the payload
// type.
#include <cstdint>
#include <string>

namespace mrv::net {

class SDP {
public:
    SDP();
    // Parses `length` bytes of `text` (the caller's text is not changed).
    // Always returns 0.
    int LoadSDP(const char* text, std::int32_t length);

    const char* GetVideoControl() const { return videoControl_.c_str(); }
    const char* GetAudioControl() const { return audioControl_.c_str(); }
    const char* GetVideoFormat() const { return videoFormat_.c_str(); }
    const char* GetAudioFormat() const { return audioFormat_.c_str(); }
    const char* GetVideoPropsPrmsSet() const { return parameterSets_.c_str(); }
    const char* GetConfigFrame() const { return config_.c_str(); }
    // The H.265 parameter sets ("sprop-vps", "sprop-sps", "sprop-pps") as one
    // comma-separated list of base64 sets in that order; empty when none.
    const char* GetVideoH265Sets() const { return h265Sets_.c_str(); }
    int GetVideoPayloadType() const { return videoPayload_; }
    int GetAudioPayloadType() const { return audioPayload_; }
    int GetMediaVideoPort() const { return videoPort_; }

private:
    std::string videoControl_;
    std::string audioControl_;
    std::string videoFormat_;
    std::string audioFormat_;
    std::string parameterSets_;
    std::string config_;
    std::string h265Sets_;
    int videoPayload_ = 0;
    int audioPayload_ = 0;
    int videoPort_ = 0;
};

} // namespace mrv::net

#pragma once
// The live camera record of a web session: the camera's record as the
// helper server gives it for the session, kept while the client's stream
// lives, and the relay queries built from it (the stream request and the
// camera queries of its PTZ commands), wrapped once per further relay of its
// chain.
#include <cstdint>
#include <string>

namespace mrv::relay {

class CCamInfo {
public:
    CCamInfo();
    virtual ~CCamInfo();
    CCamInfo(const CCamInfo&) = delete;
    CCamInfo& operator=(const CCamInfo&) = delete;

    void SetServer(std::string server) { server_ = std::move(server); }
    void SetPort(int port) { port_ = port; }
    void SetSession(std::string session) { session_ = std::move(session); }
    // 0, or -1 when the helper does not give the camera.
    int Load(int camId, int profileId);
    std::string GetDispatcherQuery() const { return BuildRelayQuery(streamUrl_, true); }
    std::string GetZoomQuery(int zoom) const;
    std::string GetMoveQuery(int x, int y) const;
    // Empty when the chain is empty or a layer does not fit.
    std::string BuildRelayQuery(const std::string& url, bool stream) const;

    const std::string& SessionId() const { return sessionId_; }
    int CamId() const { return camId_; }
    std::int32_t Token() const { return token_; }
    const std::string& StreamUrl() const { return streamUrl_; }
    // The stream URL's path, from the first '/' after "://".
    std::string StreamPath() const { return streamUrl_.substr(pathStart_); }
    int Ptz() const { return ptz_; }
    int DewarpFactor() const { return dewarp_; }
    const std::string& Mask() const { return mask_; }
    const std::string& PtzUrl() const { return ptzUrl_; }
    int Make() const { return make_; }
    const std::string& ResConv() const { return resConv_; }
    int Audio() const { return audio_; }
    int TimeOffset() const { return timeOffset_; }

private:
    std::string sessionId_;
    int camId_ = 0;
    std::int32_t token_;
    std::string streamUrl_;
    std::size_t pathStart_ = 0;
    int ptz_ = 0;
    int dewarp_ = 0;
    std::string mask_;
    std::string ptzUrl_;
    std::string proxy_, user_, password_;
    int make_ = 0;
    int queryMake_ = 0;
    std::string resConv_;
    int audio_ = 0;
    int timeOffset_ = 0;
    std::string server_;
    int port_ = 80;
    std::string session_;
    std::string chain_;
    std::string state_;
};

// Keeps at most the first four names of a '|'-separated relay chain.
std::string RelayChainOf(const std::string& text);

} // namespace mrv::relay

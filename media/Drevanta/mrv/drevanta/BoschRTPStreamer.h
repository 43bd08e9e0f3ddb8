#pragma once
// The Bosch stream client: no networking of its own, it drives the RCP+
// library's RTP streamer and maps its calls, data and events onto the stream
// client contract. Streaming starts with Connect, not with Start.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/drevanta/Event.h"

#include <mrvrcpp/MRV_RCPRTPStreamer.h>

#include <atomic>

namespace mrv::drevanta {

class BoschRTPStreamer : public MRV_Drevanta {
public:
    // `transport`: the factory's transport type (1 to 4).
    explicit BoschRTPStreamer(std::int32_t transport);
    ~BoschRTPStreamer() override;

    std::int32_t IsAudioEnabled() override { return connected_ ? 1 : 0; }
    std::int32_t IsVideoEnabled() override { return connected_ ? 1 : 0; }

    // The RTP streamer's transport selector of a transport type.
    static std::int32_t SelectorOf(std::int32_t transport);
    // The library's data callback.
    static std::int32_t OnData(void* user, void* first, void* second, std::int32_t length, std::int32_t mediaType);

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    std::int32_t OnStart() override;

private:
    rcpplus::MRV_RCPRTPStreamer streamer_;
    std::int32_t selector_;
    std::atomic<bool> connected_{false};
    Event started_{false};
    std::int32_t format_[2] = {8, 0};
};

} // namespace mrv::drevanta

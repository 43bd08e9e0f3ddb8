#pragma once
// Receives raw PCM audio in UDP datagrams (unicast or a multicast group) and
// hands each datagram to the audio sink. A unicast URL's host is the sender:
// datagrams from any other address are dropped. The audio URL carries the format:
// "SR" sample rate, "CH" channels, "BPS" bits per sample.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_UDPClient.h"

#include <thread>

namespace mrv::drevanta {

class DARivodUrorodod : public MRV_Drevanta {
public:
    DARivodUrorodod();
    ~DARivodUrorodod() override;

    std::int32_t IsAudioEnabled() override { return 1; }
    std::int32_t IsVideoEnabled() override { return 0; }
    // Sample rate, channels, bits per sample.
    const std::int32_t* format() const { return format_; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    std::int32_t OnStart() override;

private:
    void receive();

    net::MRV_UDPClient connection_;
    std::int32_t format_[3] = {0, 0, 0};
    std::thread thread_;
};

} // namespace mrv::drevanta

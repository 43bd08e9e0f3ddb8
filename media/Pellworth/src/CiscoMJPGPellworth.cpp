#include "mrv/pellworth/CiscoMJPGPellworth.h"

#include <cstring>

namespace mrv::pellworth {

int CiscoMJPGPellworth::RemoveBlocks(std::uint8_t* data, int length)
{
    int from = 0;
    for (;;) {
        int at = -1;
        for (int i = from; i + 4 <= length; ++i) {
            if (std::memcmp(data + i, "MJPG", 4) == 0) {
                at = i;
                break;
            }
        }
        if (at < 0 || at + 48 > length)
            return length;
        std::memmove(data + at, data + at + 48, static_cast<std::size_t>(length - at - 48));
        length -= 48;
        from = at;
    }
}

void CiscoMJPGPellworth::SetOnNewSampleCallBack(PellworthSink sink, void* user)
{
    user_sink_ = sink;
    user_value_ = user;
    MRV_Pellworth::SetOnNewSampleCallBack(&CiscoMJPGPellworth::filter, this);
}

void CiscoMJPGPellworth::filter(void* self, void* data, int length, int ts)
{
    auto* p = static_cast<CiscoMJPGPellworth*>(self);
    const int n = RemoveBlocks(static_cast<std::uint8_t*>(data), length);
    if (p->user_sink_)
        p->user_sink_(p->user_value_, data, n, ts);
}

} // namespace mrv::pellworth

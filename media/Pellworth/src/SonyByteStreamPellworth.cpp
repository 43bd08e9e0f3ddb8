#include "mrv/pellworth/SonyByteStreamPellworth.h"

#include <cstring>

namespace mrv::pellworth {

int SonyByteStreamPellworth::FindBytes(const std::uint8_t* data, int length, const std::uint8_t* pattern, int n, int from)
{
    for (int i = from < 0 ? 0 : from; i + n <= length; ++i) {
        if (std::memcmp(data + i, pattern, static_cast<std::size_t>(n)) == 0)
            return i;
    }
    return -1;
}

void SonyByteStreamPellworth::SetOnNewSampleCallBack(PellworthSink sink, void* user)
{
    user_sink_ = sink;
    user_value_ = user;
    MRV_Pellworth::SetOnNewSampleCallBack(&SonyByteStreamPellworth::filter, this);
}

int SonyByteStreamPellworth::Initialize()
{
    SetUnitMarkers();
    return MJPGPellworth::Initialize();
}

void SonyByteStreamPellworth::filter(void* self, void* data, int length, int ts)
{
    auto* p = static_cast<SonyByteStreamPellworth*>(self);
    if (data && length > 0)
        p->OnUnit(static_cast<const std::uint8_t*>(data), length, ts);
}

bool SonyByteStreamPellworth::Aggregate(const std::uint8_t* unit, int length, int limit)
{
    if (static_cast<std::int64_t>(aggregate_.size()) + length > limit)
        return false;
    aggregate_.insert(aggregate_.end(), unit, unit + length);
    return true;
}

void SonyByteStreamPellworth::Deliver(int ts)
{
    if (user_sink_ && !aggregate_.empty())
        user_sink_(user_value_, aggregate_.data(), static_cast<int>(aggregate_.size()), ts);
    aggregate_.clear();
}

} // namespace mrv::pellworth

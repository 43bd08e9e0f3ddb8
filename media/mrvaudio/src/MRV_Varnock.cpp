/*
 * Runs PCM through a fixed row of filters and passes their metadata on to a callback. Transform
 * copies the input into pcm_, and the filters work on that copy in the order they were added, a
 * failing one ending the run. Filters are borrowed, not owned, and the occupied slots stay packed
 * at the front.
 */
#include "mrv/varnock/MRV_Varnock.h"

#include <algorithm>

namespace mrv::varnock {

int MRV_Varnock::Initialize(const AUDIOINFO& pcm)
{
    if (pcm.bitsPerSample != 16 || pcm.channels <= 0 || pcm.sampleRate <= 0)
        return 1;
    info_ = pcm;
    initialised_ = true;
    int rc = 0;
    // One failing filter does not keep the others from being initialised.
    for (IAudioFilter* f : filters_)
        if (f && f->Initialize(info_) != 0)
            rc = 1;
    return rc;
}

int MRV_Varnock::Transform(const void* pcm, int length)
{
    const auto* b = static_cast<const std::uint8_t*>(pcm);
    pcm_.assign(b, b + std::max(0, length));
    if (!initialised_)
        return 1;
    for (IAudioFilter* f : filters_)
        if (f && f->Transform(pcm_.data(), static_cast<int>(pcm_.size())) != 0)
            return 1;
    return 0;
}

void MRV_Varnock::AddFilter(IAudioFilter* filter)
{
    if (!filter || std::find(filters_.begin(), filters_.end(), filter) != filters_.end())
        return;
    auto free = std::find(filters_.begin(), filters_.end(), nullptr);
    if (free == filters_.end())
        return;
    *free = filter;
    filter->SetChain(this);
    if (initialised_)
        filter->Initialize(info_);
}

void MRV_Varnock::RemoveFilter(IAudioFilter* filter)
{
    auto it = std::find(filters_.begin(), filters_.end(), filter);
    // The null test matters, since find would match an empty slot.
    if (!filter || it == filters_.end())
        return;
    // Closes the gap and keeps the order: A, B, C, null without B becomes A, C, null, null.
    std::move(it + 1, filters_.end(), it);
    filters_.back() = nullptr;
    filter->SetChain(nullptr);
}

void MRV_Varnock::SetMetaDataCallback(MetaDataCallback callback, void* user)
{
    callback_ = callback;
    user_ = user;
}

int MRV_Varnock::SendMetaData(const void* record, int length)
{
    // Runs on the sender's thread. The record may live on its stack, as the level filter's does,
    // so a callback has to copy what it keeps.
    return callback_ ? callback_(user_, const_cast<void*>(record), length) : 0;
}

} // namespace mrv::varnock

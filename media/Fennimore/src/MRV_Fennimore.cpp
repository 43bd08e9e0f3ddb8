/*
 * Runs a chain of video filters over a frame and passes their events on. Frame formats are handed
 * from the first filter to the last by Initialize, while the destination pointer and pitch are
 * handed from the last to the first, so that an earlier filter writes where the next one tells it
 * to. Transform then runs the filters in first-to-last order. Filters report back through
 * sendEvent, which reaches _fi_sendEvent: metadata goes to the callback, and a format change sets
 * a flag that the next Transform acts on.
 */
#include "mrv/fennimore/MRV_Fennimore.h"

#include <cstring>

namespace mrv::fennimore {

bool IsSupportedColour(int colour)
{
    return colour == IVD_COLOR_RGB || colour == IVD_COLOR_BGR || colour == IVD_COLOR_YUY2 || colour == IVD_COLOR_YV12;
}

// Bytes per line without padding; for YV12 this is the luma plane alone. An unknown colour gives
// 0, which MRV_Fennimore::Initialize treats as a failure. A width of 100 gives 300, 200 or 100.
int NaturalPitch(int colour, int width)
{
    switch (colour) {
    case IVD_COLOR_RGB:
    case IVD_COLOR_BGR:
        return 3 * width;
    case IVD_COLOR_YUY2:
        return 2 * width;
    case IVD_COLOR_YV12:
        return width;
    default:
        return 0;
    }
}

void BaseVideoFilter::GetBitmapInfo(FrameHeader* header)
{
    if (header != nullptr)
        *header = _bih;
}

void BaseVideoFilter::GetSrcBitmapInfo(FrameHeader* header)
{
    if (header != nullptr)
        *header = _bih;
}

int BaseVideoFilter::Initialize(const FrameHeader* header)
{
    if (header != nullptr)
        _bih = *header;
    return 0;
}

int BaseVideoFilter::GetFilterprops(void* /*props*/, int* /*size*/)
{
    return 0;
}

int BaseVideoFilter::sendEvent(int event, void* data, int length)
{
    return _owner != nullptr ? _owner->_fi_sendEvent(this, event, data, length) : 0;
}

int DefMetaDataCB(void* /*user*/, void* /*data*/, int /*length*/)
{
    return 0;
}

int MRV_Fennimore::_getfreeidx() const
{
    for (int i = 0; i < kMaxFilters; ++i)
        if (_filters[i] == nullptr)
            return i;
    return -1;
}

int MRV_Fennimore::findfilter(const IVideoFilter* filter) const
{
    // A null filter is never found, because empty slots are skipped; without that test it would
    // match the first empty one.
    for (int i = 0; i < kMaxFilters; ++i)
        if (_filters[i] != nullptr && _filters[i] == filter)
            return i;
    return -1;
}

void MRV_Fennimore::AddFilter(IVideoFilter* filter)
{
    if (filter == nullptr)
        return;
    const int place = _getfreeidx();
    if (place < 0)
        return;
    _filters[place] = filter;
    filter->_vt_setvt(this);
}

void MRV_Fennimore::RemoveFilter(IVideoFilter* filter)
{
    const int place = findfilter(filter);
    if (place < 0)
        return;
    // Closing the gap keeps the used slots contiguous from 0, which Initialize and Transform rely
    // on when they stop at the first null.
    for (int i = place; i + 1 < kMaxFilters; ++i)
        _filters[i] = _filters[i + 1];
    _filters[kMaxFilters - 1] = nullptr;
}

int MRV_Fennimore::Initialize(const FrameHeader* header)
{
    if (header == nullptr)
        return 1;
    const int pitch = NaturalPitch(static_cast<int>(header->biCompression), header->biWidth);
    if (pitch <= 0 || header->biWidth <= 0 || header->biHeight <= 0)
        return 1;
    _inHeader = *header;
    _outHeader = *header;
    SetPitch(pitch);
    // _outHeader is both input and output of each step, so after the loop it holds what the last
    // filter reports.
    for (IVideoFilter* filter : _filters) {
        if (filter == nullptr)
            break;
        if (filter->Initialize(&_outHeader) != 0)
            return 1;
        filter->GetBitmapInfo(&_outHeader);
    }
    return 0;
}

int MRV_Fennimore::Transform()
{
    if (_formatChanged != 0 && _filters[0] != nullptr) {
        FrameHeader source{};
        _filters[0]->GetSrcBitmapInfo(&source);
        if (Initialize(&source) != 0)
            return 1;
        // Cleared only after success, so a failed Initialize is tried again on the next Transform.
        _formatChanged = 0;
    }
    for (IVideoFilter* filter : _filters) {
        if (filter == nullptr)
            break;
        if (filter->Transform() != 0)
            return 1;
    }
    return 0;
}

void MRV_Fennimore::SetDestination(std::uint8_t* destination)
{
    _dest = destination;
    std::uint8_t* next = _dest;
    for (int i = kMaxFilters - 1; i >= 0; --i) {
        if (_filters[i] == nullptr)
            continue;
        _filters[i]->SetDestination(next);
        next = _filters[i]->GetPTR();
    }
}

void MRV_Fennimore::SetPitch(int pitch)
{
    _pitch = pitch;
    int next = _pitch;
    for (int i = kMaxFilters - 1; i >= 0; --i) {
        if (_filters[i] == nullptr)
            continue;
        _filters[i]->SetPitch(next);
        next = _filters[i]->GetPitch();
    }
}

std::uint8_t* MRV_Fennimore::GetPTR()
{
    return _filters[0] != nullptr ? _filters[0]->GetPTR() : _dest;
}

int MRV_Fennimore::GetPitch()
{
    return _filters[0] != nullptr ? _filters[0]->GetPitch() : _pitch;
}

void MRV_Fennimore::GetBitmapInfo(FrameHeader* header) const
{
    if (header != nullptr)
        *header = _outHeader;
}

void MRV_Fennimore::SetMetaDataCallback(MetaDataCallback callback, void* user)
{
    if (callback != nullptr) {
        _callback = callback;
        _user = user;
    } else {
        // Null is replaced by a callback that does nothing, so _fi_sendEvent can call _callback
        // without a test.
        _callback = DefMetaDataCB;
        _user = nullptr;
    }
}

int MRV_Fennimore::_fi_sendEvent(IVideoFilter* /*sender*/, int event, void* data, int length)
{
    if (event == FI_EVENT_METADATA)
        return _callback(_user, data, length);
    if (event == FI_EVENT_FORMAT_CHANGED)
        _formatChanged = 1;
    return 0;
}

} // namespace mrv::fennimore

#pragma once
// The video filter interface, the common base of every filter, and the
// picture conventions they share.
//
// Pictures are described by the pipeline's 44-byte frame header; filters read
// its width, height and colour code and handle four codes:
//   0, 1  packed 3 bytes per pixel (the two orders are treated alike), 3 x width bytes per line used
//   4     YUY2, packed 4:2:2 in the byte order Y0 U Y1 V, 2 x width bytes per line used
//   5     YV12, planar 4:2:0: luma (pitch P, h lines), then the V and the U
//         plane, of pitch P/2 and h/2 lines, at P x h and P x h + (P/2) x (h/2)
#include "mrv/pesgrove/FrameHeader.h"

#include <cstdint>

namespace mrv::fennimore {

using FrameHeader = mrv::pesgrove::FrameHeader;

enum : int {
    IVD_COLOR_RGB = 0,
    IVD_COLOR_BGR = 1,
    IVD_COLOR_YUY2 = 4,
    IVD_COLOR_YV12 = 5,
};

// Events a filter sends to its chain.
enum : int {
    FI_EVENT_METADATA = 1,       // data is a metadata record
    FI_EVENT_FORMAT_CHANGED = 2, // the filter's output format changed
};

// Header of the metadata record analytic filters hand to the host; the
// payload follows, and the record's length is 8 + payloadLength.
#pragma pack(push, 1)
struct MetaDataHeader {
    std::int32_t kind;          // the host's filter identifier of the sender
    std::int32_t payloadLength; // bytes after this header
};
#pragma pack(pop)

// Filter identifiers of the hosts, as carried in metadata records.
enum : std::int32_t {
    FILTER_ID_MOTION = 7,
    FILTER_ID_BARRIER = 9,
    FILTER_ID_ABANDONED = 10,
};

class MRV_Fennimore;

class IVideoFilter {
public:
    virtual ~IVideoFilter() = default;
    // Buffer into which the preceding stage writes this filter's input.
    virtual std::uint8_t* GetPTR() = 0;
    // Bytes per line of that buffer.
    virtual int GetPitch() = 0;
    // Buffer in which this filter leaves its output, and its pitch.
    virtual void SetDestination(std::uint8_t* destination) = 0;
    virtual void SetPitch(int pitch) = 0;
    // One frame; 0 success, non-zero stops the chain for this frame.
    virtual int Transform() = 0;
    virtual void GetBitmapInfo(FrameHeader* header) = 0;
    virtual void GetSrcBitmapInfo(FrameHeader* header) = 0;
    // Prepares for an input format; 0 success, 1 unsupported.
    virtual int Initialize(const FrameHeader* header) = 0;
    virtual int SetFilterProps(const void* props, int size) = 0;
    virtual int GetFilterprops(void* props, int* size) = 0;
    virtual void _vt_setvt(MRV_Fennimore* chain) = 0;
    virtual MRV_Fennimore* _vt_getvt() = 0;
};

// In-place filter base: the input buffer is the destination.
class BaseVideoFilter : public IVideoFilter {
public:
    std::uint8_t* GetPTR() override { return _dest; }
    int GetPitch() override { return _pitch; }
    void SetDestination(std::uint8_t* destination) override { _dest = destination; }
    void SetPitch(int pitch) override { _pitch = pitch; }
    int Transform() override { return 0; }
    void GetBitmapInfo(FrameHeader* header) override;
    void GetSrcBitmapInfo(FrameHeader* header) override;
    int Initialize(const FrameHeader* header) override;
    int GetFilterprops(void* props, int* size) override;
    void _vt_setvt(MRV_Fennimore* chain) override { _owner = chain; }
    MRV_Fennimore* _vt_getvt() override { return _owner; }

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

protected:
    int width() const { return _bih.biWidth; }
    int height() const { return _bih.biHeight; }
    int colour() const { return static_cast<int>(_bih.biCompression); }
    // Sends an event to the owning chain; 0 without one.
    int sendEvent(int event, void* data, int length);

    std::uint8_t* _dest = nullptr;
    int _pitch = 0;
    FrameHeader _bih{};
    MRV_Fennimore* _owner = nullptr;
    bool _enabled = true;
};

// True for the four colour codes the filters handle.
bool IsSupportedColour(int colour);
// Natural bytes per line of a picture (luma line for YV12); 0 when unsupported.
int NaturalPitch(int colour, int width);

} // namespace mrv::fennimore

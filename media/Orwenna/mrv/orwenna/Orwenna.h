#pragma once
// Video renderers: a caller creates a renderer of a chosen kind for its
// window, asks which decoder output formats it accepts, initialises it with
// the picture format, and per picture gets the buffer to write into
// (GetPTR/GetPitch), releases it and asks for the picture to be shown
// (UpdateView). Every kind renders in software: the picture is converted and
// scaled to the window's client size into an RGB32 image (bytes B, G, R, X)
// that the window presents; the kinds differ in the formats they take and
// in their scaling quality.
#include "mrv/orwenna/OrwennaWindow.h"
#include "mrv/pesgrove/FrameHeader.h"

namespace mrv::orwenna {

using FrameHeader = mrv::pesgrove::FrameHeader;

class MRV_Orwenna {
public:
    MRV_Orwenna() = default;
    MRV_Orwenna(const MRV_Orwenna&) = delete;
    MRV_Orwenna& operator=(const MRV_Orwenna&) = delete;

    // Target window; null: the picture size is the drawing area and the
    // image is only kept (LastImage).
    virtual void SetOutputWindow(OrwennaWindow* window) { window_ = window; }
    // 0 ready, 1 device set-up failed, 2 format not supported.
    virtual int Initialize(const FrameHeader* header, unsigned long flags)
    {
        (void)header;
        (void)flags;
        return 0;
    }
    virtual void* GetPTR() { return nullptr; }
    virtual void ReleasePTR() {}
    virtual int GetPitch() { return 0; }
    // 0 shown; -1 the picture cannot be shown (initialise again).
    virtual int UpdateView() { return 0; }
    // Shows a picture of the initialised format held elsewhere, in planes of
    // its own (YV12: Y, U, V): the same as writing it into the buffer and
    // calling UpdateView, without the copy. The buffer keeps what it held.
    virtual int UpdateViewFrom(const std::uint8_t* const planes[3], const int strides[3])
    {
        (void)planes;
        (void)strides;
        return -1;
    }
    // Accepted colour codes in order of preference, ended by 7.
    virtual const int* GetFormatList() { return format_list_; }
    virtual ~MRV_Orwenna() = default;

protected:
    const int* format_list_ = nullptr;
    OrwennaWindow* window_ = nullptr;
};

// Kinds: 0 GDI+, 1 DirectDraw, 3 GDI, 4 Direct2D, 5 Direct3D, 6 null (holds
// a buffer, shows nothing); any other kind gives null.
MRV_Orwenna* CreateRender(int type, OrwennaWindow* window);
void DeleteRender(MRV_Orwenna* renderer);

} // namespace mrv::orwenna

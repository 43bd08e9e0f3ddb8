#pragma once
// Video renderers: a caller creates a renderer of a chosen kind for its
// window, asks which decoder output formats it accepts, initialises it with
// the picture format, and per picture gets the buffer to write into
// (GetPTR/GetPitch), releases it and asks for the picture to be shown
// (UpdateView). Every kind renders in software: the picture is converted and
// scaled to the window's client size into an RGB32 image (bytes B, G, R, X)
// that the window presents; the kinds differ in the formats they take and
// in their scaling quality.
#include "mrv/pesgrove/FrameHeader.h"
#include "mrv/orwenna/Halve.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace mrv::orwenna {

using FrameHeader = mrv::pesgrove::FrameHeader;

// What a renderer draws into: a widget implements it. Present is called on
// the caller's thread with an RGB32 image of the client size.
class OrwennaWindow {
public:
    virtual ~OrwennaWindow() = default;
    virtual void ClientSize(int& width, int& height) = 0;
    // An RGB32 image of the client size for the renderer to draw the next
    // picture into, handed back by Present (which then shows it without a
    // copy); null: the renderer draws into an image of its own.
    virtual std::uint8_t* Canvas(int width, int height, int& pitch)
    {
        (void)width;
        (void)height;
        (void)pitch;
        return nullptr;
    }
    virtual void Present(const std::uint8_t* rgb32, int width, int height, int pitch) = 0;
};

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

// The software renderer behind every kind.
class OrwennaSoftware : public MRV_Orwenna {
public:
    // `formats` (preference order, ended by 7); `accepted`: bit n set when
    // colour code n is taken; `scaling`: a libswscale algorithm flag; `show`
    // false for the null renderer.
    OrwennaSoftware(const int* formats, unsigned accepted, int scaling, bool show);
    ~OrwennaSoftware() override;
    int Initialize(const FrameHeader* header, unsigned long flags) override;
    void* GetPTR() override;
    void ReleasePTR() override;
    int GetPitch() override { return pitch_; }
    int UpdateView() override;
    int UpdateViewFrom(const std::uint8_t* const planes[3], const int strides[3]) override;

    // The picture format kept (height negated: top-down).
    const FrameHeader& Header() const { return header_; }
    std::size_t BufferSize() const { return buffer_.size(); }
    // The last image drawn into the renderer's own image (RGB32, `width` x
    // `height`): with a window that lends its canvas, nothing.
    std::vector<std::uint8_t> LastImage(int& width, int& height);

protected:
    // Converts and scales the picture in `planes` to the window's size.
    int draw(const std::uint8_t* const planes[4], const int strides[4]);
    // Exactly half the picture's size both ways: scaled and converted here.
    bool halvable(int dw, int dh) const;
    int drawHalved(const std::uint8_t* const planes[4], const int strides[4], std::uint8_t* canvas, int dw, int dh,
                   int dstPitch);
    bool accepts(int colour) const { return colour >= 0 && colour < 7 && (accepted_ >> colour) & 1; }
    unsigned accepted_;

    FrameHeader header_{};
    int colour_ = 7;
    int width_ = 0, height_ = 0;
    int pitch_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> image_;
    int image_w_ = 0, image_h_ = 0;
    int scaling_;
    bool show_;
    std::mutex lock_;
    void* sws_ = nullptr;
    int sws_dw_ = 0, sws_dh_ = 0;
    HalvedBgra halved_;
};

// The kinds, named after the display technologies they stand in for.
class OrwennaGDIPlus : public OrwennaSoftware {
public:
    OrwennaGDIPlus();
};
class OrwennaDirectDraw : public OrwennaSoftware {
public:
    OrwennaDirectDraw();
};
class OrwennaGDI : public OrwennaSoftware {
public:
    OrwennaGDI();
};
class OrwennaDirect2D : public OrwennaSoftware {
public:
    OrwennaDirect2D();
};
class OrwennaDirect3D : public OrwennaSoftware {
public:
    OrwennaDirect3D();
};
class OrwennaNULL : public OrwennaSoftware {
public:
    OrwennaNULL();
};

} // namespace mrv::orwenna

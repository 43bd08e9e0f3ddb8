#include "mrv/orwenna/OrwennaSoftware.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace mrv::orwenna {

namespace {

AVPixelFormat pixelFormat(int colour)
{
    switch (colour) {
    case 0: return AV_PIX_FMT_BGR24;
    case 1: return AV_PIX_FMT_RGB24;
    case 2: return AV_PIX_FMT_BGR0;
    case 3: return AV_PIX_FMT_RGB0;
    case 4: return AV_PIX_FMT_YUYV422;
    case 5: return AV_PIX_FMT_YUV420P;
    case 6: return AV_PIX_FMT_GRAY8;
    default: return AV_PIX_FMT_NONE;
    }
}

} // namespace

OrwennaSoftware::OrwennaSoftware(const int* formats, unsigned accepted, int scaling, bool show)
    : accepted_(accepted), scaling_(scaling), show_(show)
{
    format_list_ = formats;
}

OrwennaSoftware::~OrwennaSoftware()
{
    sws_freeContext(static_cast<SwsContext*>(sws_));
}

int OrwennaSoftware::Initialize(const FrameHeader* header, unsigned long)
{
    if (!header)
        return 2;
    const int colour = static_cast<int>(header->biCompression);
    const int w = header->biWidth;
    const int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (!accepts(colour) || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return 2;
    std::lock_guard g(lock_);
    header_ = *header;
    header_.biHeight = -h;
    colour_ = colour;
    width_ = w;
    height_ = h;
    // The decoder's own geometry, which it writes the picture in: lines of
    // whole pixel pairs for YUV, and YV12's chroma planes (height + 1) / 2
    // lines each, so that a picture of an odd size fits.
    pitch_ = mrv::pesgrove::DefaultPitch(colour, w);
    buffer_.assign(mrv::pesgrove::ImageSize(colour, pitch_, h), 0);
    sws_freeContext(static_cast<SwsContext*>(sws_));
    sws_ = nullptr;
    return 0;
}

void* OrwennaSoftware::GetPTR()
{
    lock_.lock();
    if (buffer_.empty()) {
        lock_.unlock();
        return nullptr;
    }
    return buffer_.data();
}

void OrwennaSoftware::ReleasePTR()
{
    lock_.unlock();
}

int OrwennaSoftware::UpdateView()
{
    std::lock_guard g(lock_);
    if (buffer_.empty())
        return -1;
    const std::uint8_t* planes[4] = {buffer_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {pitch_, 0, 0, 0};
    if (colour_ == 5) {
        // YV12: V then U after the luma plane.
        const std::size_t luma = static_cast<std::size_t>(pitch_) * height_;
        const std::size_t chroma = static_cast<std::size_t>(pitch_ / 2) * ((height_ + 1) / 2);
        planes[2] = buffer_.data() + luma;
        planes[1] = buffer_.data() + luma + chroma;
        strides[1] = strides[2] = pitch_ / 2;
    }
    return draw(planes, strides);
}

int OrwennaSoftware::UpdateViewFrom(const std::uint8_t* const planes[3], const int strides[3])
{
    std::lock_guard g(lock_);
    if (buffer_.empty() || !planes || !strides || !planes[0])
        return -1;
    const int planeCount = colour_ == 5 ? 3 : 1;
    const std::uint8_t* p[4] = {};
    int s[4] = {};
    for (int i = 0; i < planeCount; ++i) {
        if (!planes[i])
            return -1;
        p[i] = planes[i];
        s[i] = strides[i];
    }
    return draw(p, s);
}

int OrwennaSoftware::draw(const std::uint8_t* const planes[4], const int strides[4])
{
    if (!show_)
        return 0;
    int dw = width_, dh = height_;
    if (window_) {
        window_->ClientSize(dw, dh);
        if (dw <= 0 || dh <= 0)
            return 0; // minimised: nothing to draw
    }
    const AVPixelFormat src = pixelFormat(colour_);
    if (src == AV_PIX_FMT_NONE)
        return -1;
    if (!sws_ || sws_dw_ != dw || sws_dh_ != dh) {
        sws_freeContext(static_cast<SwsContext*>(sws_));
        sws_ = sws_getContext(width_, height_, src, dw, dh, AV_PIX_FMT_BGR0, scaling_, nullptr, nullptr, nullptr);
        if (!sws_)
            return -1;
        sws_dw_ = dw;
        sws_dh_ = dh;
    }
    // Straight into the window's canvas where it lends one: the picture is
    // converted and scaled in one pass and never copied after.
    int dstPitch = 0;
    std::uint8_t* canvas = window_ ? window_->Canvas(dw, dh, dstPitch) : nullptr;
    if (!canvas || dstPitch < dw * 4) {
        image_.resize(static_cast<std::size_t>(dw) * dh * 4);
        canvas = image_.data();
        dstPitch = dw * 4;
        image_w_ = dw;
        image_h_ = dh;
    }
    if (halvable(dw, dh))
        return drawHalved(planes, strides, canvas, dw, dh, dstPitch);
    std::uint8_t* dst[4] = {canvas, nullptr, nullptr, nullptr};
    int dstStrides[4] = {dstPitch, 0, 0, 0};
    sws_scale(static_cast<SwsContext*>(sws_), planes, strides, 0, height_, dst, dstStrides);
    if (window_)
        window_->Present(canvas, dw, dh, dstPitch);
    return 0;
}

// A 4:2:0 picture shown at exactly half its size with the fast bilinear
// filter: the scaler's general filters cost about as much as decoding the
// picture. Its taps taken here (HalvingTaps) and converted as its unscaled
// YUV 4:2:2 to RGB32 code does (packed RGB takes chroma at half the view's
// width and its full height) give the same picture within rounding. Narrow
// views are left to the scaler, which changes its filter for them.
bool OrwennaSoftware::halvable(int dw, int dh) const
{
    return scaling_ == SWS_FAST_BILINEAR && colour_ == 5 && width_ == 2 * dw && height_ == 2 * dh && dw % 2 == 0 &&
           dw >= 32;
}

int OrwennaSoftware::drawHalved(const std::uint8_t* const planes[4], const int strides[4], std::uint8_t* canvas, int dw,
                                int dh, int dstPitch)
{
    if (halved_.srcWidth() != width_ || halved_.dstWidth() != dw)
        halved_.plan(width_, dw);
    halved_.draw(planes, strides, canvas, dstPitch, dh);
    if (window_)
        window_->Present(canvas, dw, dh, dstPitch);
    return 0;
}

std::vector<std::uint8_t> OrwennaSoftware::LastImage(int& width, int& height)
{
    std::lock_guard g(lock_);
    width = image_w_;
    height = image_h_;
    return image_;
}

} // namespace mrv::orwenna

#pragma once
// The software renderer behind every kind of renderer: the picture
// converted and scaled with libswscale (or halved here) into the window's
// RGB32 image.
#include "mrv/orwenna/HalvedBgra.h"
#include "mrv/orwenna/Orwenna.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace mrv::orwenna {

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

} // namespace mrv::orwenna

/*
 * Gives the filter tests zeroed headers, unpadded frame buffers and a ready chain over one filter,
 * so a test fills the frame, transforms it and reads the result in place. Spies that share a log
 * owned by the test show the order in which a chain calls them. A spy without a buffer passes on
 * the destination and pitch it was given, and one with a buffer reports its own.
 */
#pragma once
// Small pictures and a spy filter for the filter tests.
#include "mrv/fennimore/IVideoFilter.h"
#include "mrv/fennimore/MRV_Fennimore.h"

#include <string>
#include <vector>

namespace fennimore_test {

using mrv::fennimore::FrameHeader;

inline FrameHeader header(int width, int height, int colour)
{
    FrameHeader h{};
    h.biWidth = width;
    h.biHeight = height;
    h.biCompression = static_cast<std::uint32_t>(colour);
    return h;
}

// Bytes of a picture at its natural pitch.
inline std::size_t frameSize(int width, int height, int colour)
{
    const auto pixels = static_cast<std::size_t>(width) * height;
    switch (colour) {
    case 0:
    case 1:
        return pixels * 3;
    case 4:
        return pixels * 2;
    // The 4:2:0 layouts: full luma plus two quarter-size chroma planes, so 8 x 4 takes 32 + 8 + 8
    // = 48 bytes.
    default:
        return pixels * 3 / 2;
    }
}

// A chain with one filter over a buffer of natural pitch.
struct OneFilter {
    mrv::fennimore::MRV_Fennimore chain;
    std::vector<std::uint8_t> frame;
    OneFilter(mrv::fennimore::IVideoFilter& filter, int width, int height, int colour)
        : frame(frameSize(width, height, colour))
    {
        // The chain keeps this address, so the filter must outlive the rig. Properties needed by
        // the first Initialize must be set before construction.
        chain.AddFilter(&filter);
        const FrameHeader h = header(width, height, colour);
        init = chain.Initialize(&h);
        chain.SetDestination(frame.data());
    }
    int init = -1;
};

// Records calls in a shared log: "<name>:init", "<name>:transform".
class SpyFilter : public mrv::fennimore::BaseVideoFilter {
public:
    SpyFilter(std::string name, std::vector<std::string>* log, int transformResult = 0, bool ownBuffer = false)
        : _name(std::move(name)), _log(log), _result(transformResult), _own(ownBuffer ? 4096 : 0)
    {
    }
    std::uint8_t* GetPTR() override { return _own.empty() ? _dest : _own.data(); }
    int GetPitch() override { return _own.empty() ? _pitch : 777; }
    int Initialize(const FrameHeader* h) override
    {
        _log->push_back(_name + ":init");
        return BaseVideoFilter::Initialize(h);
    }
    int Transform() override
    {
        _log->push_back(_name + ":transform");
        return _result;
    }
    int SetFilterProps(const void*, int) override { return 0; }
    std::uint8_t* destination() const { return _dest; }
    int pitch() const { return _pitch; }

private:
    std::string _name;
    std::vector<std::string>* _log;
    int _result;
    std::vector<std::uint8_t> _own;
};

} // namespace fennimore_test

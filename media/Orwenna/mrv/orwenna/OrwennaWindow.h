#pragma once
// What a renderer draws into: a widget implements it.
#include <cstdint>

namespace mrv::orwenna {

// Present is called on the caller's thread with an RGB32 image of the client size.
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

} // namespace mrv::orwenna

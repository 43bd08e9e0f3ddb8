#pragma once
// SDL's virtual joystick as a test peer: a pad attached for the test's life,
// opened for setting its buttons, axes and hats.
#include <SDL.h>

namespace mrv::controls::test {

struct VirtualPad {
    VirtualPad(int axes = 3, int buttons = 6, int hats = 0)
    {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        if (index >= 0)
            handle = SDL_JoystickOpen(index);
    }
    ~VirtualPad()
    {
        if (handle)
            SDL_JoystickClose(handle);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    int index = -1;
    SDL_Joystick* handle = nullptr;
};

} // namespace mrv::controls::test

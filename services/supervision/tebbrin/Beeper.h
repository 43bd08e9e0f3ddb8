#pragma once
// The supervision service's audible alarm: one beep is a tone of 1000 Hz for
// 10 ms on the default audio output (Qt Multimedia); without an output it
// is silent. A test installation counts the beeps instead: when the
// environment variable MORVANE_TEBBRIN_BEEPS names a file, each beep appends
// one line "beep" to it and no sound is made.
#include <memory>

namespace mrv::tebbrin {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
    // The tone, or the counting file of a test installation.
    static std::unique_ptr<Beeper> create();
};

} // namespace mrv::tebbrin

#pragma once
// What a recording writer's error says, and what follows from it: a write
// that failed (no room on the unit, a unit turned read-only, any write or
// close error) leaves a gap the recording cannot go on behind, so it ends
// with the frames its files hold; anything else fails the task until a
// frame is written again.
#include <QString>

#include <exception>

namespace mrv::recording {

struct WriteError {
    QString why;
    int number = 0;
    bool noSpace = false;

    // The error a writer raised.
    static WriteError of(const std::exception_ptr& failure);
    // The recording ends here.
    bool endsRecording() const;
};

} // namespace mrv::recording

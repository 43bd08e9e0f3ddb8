// Virtual inputs switched by a motion-detection task: motion switches the
// task's input of the virtual I/O module on, the end of the post-alarm time
// switches it off.
#include "ctrlRecording.h"

#include "modIPC.h"

namespace mrv::recording {

bool ctrlRecording::switchVirtualInput(bool on)
{
    bool ok = false;
    const int input = virtInput_.trimmed().toInt(&ok);
    if (!ok || input < 0 || input >= static_cast<int>(modIPC::kInputCount)) {
        writeLog(1049, QStringLiteral("in %1: switchVirtualInput 9 : no virtual input %2").arg(camName_, virtInput_),
                 true, tagWith(9));
        return false;
    }
    // The block is changed under its mutex; when that stays taken the input
    // keeps its state and the line says so.
    if (modIPC::shared().SetInputFlag(input, on) != 0) {
        writeLog(1049, QStringLiteral("in %1: switchVirtualInput 0 : virtual input %2 not switched %3")
                           .arg(camName_)
                           .arg(input)
                           .arg(on ? QStringLiteral("on") : QStringLiteral("off")),
                 true, tagWith(0));
        return false;
    }
    return true;
}

} // namespace mrv::recording

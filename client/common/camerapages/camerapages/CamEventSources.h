#pragma once
// The events a camera offers as sources of virtual inputs: its alarm
// inputs, its outputs and its motion windows, keyed "T<class>D<number>"
// (class 000 input, 001 motion, 002 output, three digits each). The motion
// windows of AXIS, 3S and CANON (API 3) cameras are read from the camera's
// own parameter lists; the readers below are pure over the answer text.
#include <QString>
#include <QStringList>

#include <vector>

namespace mrv::client::camevents {

struct Entry {
    QString key;
    QString text;
    int image = 1; // 1 inputs and outputs, 4 motion
    bool operator==(const Entry&) const = default;
};

// "T" + class + "D" + number, both in three digits.
QString Key(int eventClass, int number);
// Class and number of a key; false for a text of another shape.
bool ParseKey(const QString& key, int* eventClass, int* number);

// Which request a camera's make asks for its motion windows ("" none):
// the path after the address.
QString MotionListPath(const QString& brand, int apiVersion);

// Motion entries a make gets without asking the camera. `motionText` is
// the language text of motion detection.
std::vector<Entry> FixedMotionEntries(const QString& brand, int apiVersion, int num, bool hasIO, int portCam,
                                      const QString& motionText);

// The answers of the cameras that are asked. Windows 0 to 18 only; a
// number that does not read ends the reading with the entries so far.
std::vector<Entry> AxisMotionWindows(const QString& answer, int numOfCams, int num, const QString& motionText);
// A multi-channel 3S device lists its windows channel by channel: a
// channel's windows are the counted windows per channel from its base.
std::vector<Entry> ThreeSMotionWindows(const QString& answer, int numOfCams, int num, const QString& motionText);
std::vector<Entry> CanonMotionAreas(const QString& answer, const QString& motionText);

} // namespace mrv::client::camevents

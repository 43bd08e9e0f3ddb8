#pragma once
// The parameter text of a motion analysis profile ("threshold|l,t,w,h|...")
// and the property block the camera control's motion filter takes. Zones are
// kept in thousandths of the picture; the threshold is the motion level / 10
// that must be exceeded. Texts are locale-free both ways: the recording
// service reads the same text on machines with a decimal comma.
#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace mrv::client::motion {

// The camera control keeps 128 bytes of the block: 4 + 16 per zone.
inline constexpr int kMaxZones = 7;
// Thresholds the editor works on (the level graph's scale).
inline constexpr double kThresholdScale = 25.0;

struct Zone {
    std::int16_t left = 0, top = 0, width = 0, height = 0; // thousandths
    bool operator==(const Zone&) const = default;
};

struct ProfileParams {
    float threshold = 0;
    std::vector<Zone> zones;
};

// The longest leading decimal number of the text ("4.5abc" 4.5, "" 0, "x" 0),
// whatever the process's locale.
double LeadingNumber(const QString& text);
// At most 7 significant digits, no trailing zeros, "." as the separator.
QString ThresholdText(float threshold);
// Field 0 the threshold, each further field one zone; an empty text is
// threshold 0 and no zone.
ProfileParams ParseParams(const QString& text);
QString ComposeParams(const ProfileParams& params);
// The list's columns: the zone count and the threshold times ten.
int ZoneCount(const QString& params);
int ThresholdColumn(float threshold);

// Nearest integer, halves to the even neighbour.
std::int32_t RoundEven(double value);

// A zone box (picture units) in thousandths of a W x H picture.
Zone ZoneOfBox(const QRect& box, int W, int H);
// The box of a zone: fractions kept until the last step.
QRect BoxOfZone(const Zone& zone, int W, int H);

// Motion filter block: zone count, sensitivity 25, show flag, rate 2, then
// left, top, right, bottom in thousandths per box (right = left + width - 1).
// Boxes beyond the seventh are left out.
QByteArray FilterBlock(const std::vector<QRect>& boxes, int W, int H);

} // namespace mrv::client::motion

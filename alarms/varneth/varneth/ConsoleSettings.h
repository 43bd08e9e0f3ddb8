#pragma once
// The console's presentation settings: one prms row "alrmclnt" shared by
// every user and machine of the database, eight "#"-separated items: dock
// window, automatic deletion, deletion delay value and unit (0 seconds, 1
// minutes, 2 hours), delete on close, the list window's rectangle
// ("left,top,right,bottom", screen pixels), show mode (0 pop-up, 1 list,
// 2 group) and the group window's view layout (a rgnm code). What the main
// window keeps of them is ConsoleConfig.
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace mrv::varneth {

inline constexpr char kSettingsKey[] = "alrmclnt";
// Dock on, no automatic deletion, 10 seconds, delete on close, pop-up mode,
// layout 1: the value of a database without the row.
inline constexpr char kDefaultSettings[] = "1#0#10#0#1#127,113,379,399#0#1";

enum ShowMode : std::int16_t { kPopUp = 0, kList = 1, kGroup = 2 };

struct ConsoleConfig {
    bool autoDelete = false;
    bool deleteOnClose = true;
    bool dockWindow = true;
    std::int16_t delayValue = 10;
    std::int16_t delayUnit = 0;
    std::int16_t showMode = kPopUp;
    bool groupMode = false;
    // left, top, right, bottom as stored.
    std::int32_t listRect[4] = {0, 0, 0, 0};
    // The interval of the automatic deletion; kept while it is off.
    std::int32_t deletionInterval = 0;
    // What each new tile's countdown starts at (seconds).
    std::int32_t deleteDelaySeconds = 0;
    std::int16_t layoutCode = 1;
};

// A value the console cannot read: its description is what the operator
// is shown.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace settings {

// Item `index` as a 16-bit integer; SettingsError when it is missing, not a
// number or beyond the range.
std::int16_t Int16Item(const QStringList& items, int index);
// Whether item `index` is a number (missing: false).
bool IsNumeric(const QStringList& items, int index);
// The deletion interval in seconds of a delay value and unit; `previous`
// for a unit other than 0, 1 or 2.
std::int32_t DeletionSeconds(std::int16_t value, std::int16_t unit, std::int32_t previous);

QString RectangleText(const QRect& frame);
// The stored value with item 5 replaced by the window's rectangle, every
// other item as it was; for an empty value (which shows the list window)
// the list-mode value with the first values. A value of fewer than six
// items comes back unchanged.
QString WithRectangle(const QString& stored, const QRect& frame);
// The stored rectangle (left, top, right, bottom) as a place on the
// screens, whose work areas are `areas`: null when it is none a window of
// its own can take (empty, or its title bar out of every work area), as a
// value written from another place than the list window's would be.
QRect SensiblePlace(const std::int32_t (&rect)[4], const QList<QRect>& areas);

} // namespace settings
} // namespace mrv::varneth

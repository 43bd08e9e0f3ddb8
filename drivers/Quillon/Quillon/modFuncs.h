#pragma once
// Routines the front classes and the drivers share: the driver factories, the
// text splitter of the model database's lists and the Pelco-P frame builder.
#include <cstdint>
#include <memory>

#include <QString>
#include <QStringList>

namespace mrv::quillon {

class C_CamInterface;
class C_IODeviceInterface;

// A new camera driver for a brand key (compared exactly, case significant):
// the driver of the entry its row of the camera makes (mrv/makes) names.
// Any key no make holds, the empty text included, gives the Axis driver.
// Never returns null.
std::unique_ptr<C_CamInterface> CreateCamDriver(const QString& key);
// The factory's entries, one per driver class, in its order.
QStringList CamDriverEntries();

// A new I/O driver for "MOXA" or "MORVANE" (exactly); null for any other key.
std::unique_ptr<C_IODeviceInterface> CreateIODriver(const QString& key);

// Cuts source at every delimiter (found without regard to case) into parts.
// Returns the number of delimiters found, or -1 on failure. The text after
// the last delimiter is a part of its own only when it is not empty; for an
// empty source parts is left untouched.
std::int16_t SplitString(const QString& source, const QString& delimiter, QStringList& parts);

// A Pelco-P command frame as 16 upper-case hexadecimal digits, or "" when a
// speed or preset number lies outside 0 to 255. Mask 0 stops, 64 sets and
// 128 goes to preset `first`; other masks move (bits: 0x01 left, 0x02 right,
// 0x04 up, 0x08 down, 0x10 tele, 0x20 wide) at pan speed `first` and tilt
// speed `second`.
QString BuildPelcoPFrame(std::int32_t mask, std::int32_t first, std::int32_t second, std::uint8_t address);

} // namespace mrv::quillon

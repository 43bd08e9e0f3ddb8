/*
 * Records which filters are wanted and turns a host's settings into the byte blocks they take. A
 * host value becomes bytes in bytesOf and is measured by fits; that check has to come before keep,
 * which tests neither id nor size.
 */
#include "MorvaneCamControl/FilterSettings.h"

#include <QVariant>

#include <cstring>

namespace mrv::camctrl {
namespace {

// What the filter's copy of its props holds, per filter id (0: not kept).
constexpr std::size_t kCapacity[FilterSettings::kIds] = {0, 1024, 4, 24, 20, 16, 0, 128, 0, 256, 256};

template <class T> QByteArray bytesOfNumber(const QVariant& v)
{
    const T n = v.value<T>();
    return QByteArray(reinterpret_cast<const char*>(&n), sizeof n);
}

} // namespace

FilterSettings::FilterSettings()
{
    for (std::size_t i = 0; i < kept_.size(); ++i)
        kept_[i].capacity = kCapacity[i];
}

bool FilterSettings::want(std::uint32_t bit, bool on)
{
    if (wants(bit) == on)
        return false;
    if (on)
        wanted_ |= bit;
    else
        wanted_ &= ~bit;
    return true;
}

std::uint32_t FilterSettings::bitOf(short id)
{
    // These pairs match the id and bit columns of kSlots and must change together with it.
    switch (id) {
    case 1: return 0x40;
    case 2: return 0x100;
    case 3: return 0x200;
    case 4: return 0x400;
    case 5: return 0x800;
    case 7: return 0x01;
    case 9: return 0x20;
    case 10: return 0x80;
    default: return 0;
    }
}

QByteArray FilterSettings::kept(short id) const
{
    if (id < 0 || id >= kIds)
        return {};
    const auto& k = kept_[static_cast<std::size_t>(id)];
    return QByteArray(reinterpret_cast<const char*>(k.bytes.data()), static_cast<qsizetype>(k.bytes.size()));
}

bool FilterSettings::fits(short id, qsizetype size) const
{
    // A negative size turns huge in the cast and is refused; an id with capacity 0 takes only an
    // empty block.
    return id >= 0 && id < kIds && static_cast<std::size_t>(size) <= kept_[static_cast<std::size_t>(id)].capacity;
}

void FilterSettings::keep(short id, QByteArray& bytes)
{
    // A block under 4 bytes has no rate byte, so it leaves the pacing as it was.
    if (id == 7 && bytes.size() >= 4) {
        motion_ = MotionPacingOf(static_cast<std::uint8_t>(bytes[3]));
        bytes[3] = static_cast<char>(motion_.rateByte);
    }
    kept_[static_cast<std::size_t>(id)].bytes.assign(bytes.begin(), bytes.end());
}

void FilterSettings::replace(short id, const std::uint8_t* bytes, std::size_t size)
{
    kept_[static_cast<std::size_t>(id)].bytes.assign(bytes, bytes + size);
}

void FilterSettings::setLevels(short black, short white, double gamma)
{
    black_ = black;
    white_ = white;
    gamma_ = gamma;
}

std::array<std::uint8_t, 16> FilterSettings::levelsBlock() const
{
    // Black fills bytes 0-1, white 2-3, gamma 4-11, and 12-15 stay zero. memcpy is used because
    // offset 4 need not be aligned for a double.
    std::array<std::uint8_t, 16> block{};
    std::memcpy(block.data(), &black_, 2);
    std::memcpy(block.data() + 2, &white_, 2);
    std::memcpy(block.data() + 4, &gamma_, 8);
    return block;
}

std::int16_t FilterSettings::mirrorMode(bool flipVertical, bool flipHorizontal)
{
    if (flipVertical && flipHorizontal)
        return 2;
    // 0 also comes out when neither flip is set, so the mode alone can't tell whether to mirror.
    return flipVertical ? 1 : 0;
}

bool FilterSettings::bytesOf(const QVariant& props, QByteArray& out)
{
    // The exact type counts: a bool or an unsigned int is refused, though QVariant could convert
    // it.
    switch (props.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: out.clear(); return true;
    case QMetaType::Short: out = bytesOfNumber<short>(props); return true;
    case QMetaType::Int: out = bytesOfNumber<std::int32_t>(props); return true;
    case QMetaType::Float: out = bytesOfNumber<float>(props); return true;
    case QMetaType::Double: out = bytesOfNumber<double>(props); return true;
    case QMetaType::QByteArray: out = props.toByteArray(); return true;
    default: return false;
    }
}

} // namespace mrv::camctrl

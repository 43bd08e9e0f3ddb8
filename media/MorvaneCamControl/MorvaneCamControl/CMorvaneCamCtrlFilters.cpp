// Video filters of the camera control: adding, removing and setting them, and the built-in picture adjustments.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "mrv/varnock/MRV_Varnock.h"

#include <cstring>

namespace mrv::camctrl {

using namespace detail;

// ---------------------------------------------------------------- filters

QByteArray CMorvaneCamCtrl::keptProps(short id) const
{
    if (id < 0 || id >= static_cast<short>(kept_.size()))
        return {};
    const auto& k = kept_[static_cast<std::size_t>(id)];
    return QByteArray(reinterpret_cast<const char*>(k.bytes.data()), static_cast<qsizetype>(k.bytes.size()));
}

short CMorvaneCamCtrl::AddFilter(short id)
{
    // The frame thread reads the wanted set and the filters' settings under
    // this lock when it sets the renderer up; it never waits for this thread
    // while it holds it, so a host may call this from any of its handlers.
    std::lock_guard filters(filterLock_);
    if (const std::uint32_t bit = wantedBit(id)) {
        if (!(wanted_ & bit)) {
            wanted_ |= bit;
            rendererReady_ = false;
        }
        return 0;
    }
    switch (id) {
    case 0: keepDecoding_ = true; return 0;
    case 8:
        if (!deinterlace_) {
            deinterlace_ = true;
            rendererReady_ = false;
        }
        return 0;
    case 11: noVideoDecoding_ = true; return 0;
    case 20:
        if (!level_) {
            level_ = std::make_unique<varnock::MRV_FIAudioLevelDetection>();
            achain_->AddFilter(level_.get());
        }
        return 0;
    default: return -2;
    }
}

short CMorvaneCamCtrl::RemoveFilter(short id)
{
    std::lock_guard filters(filterLock_);
    if (const std::uint32_t bit = wantedBit(id)) {
        if (wanted_ & bit) {
            wanted_ &= ~bit;
            rendererReady_ = false;
        }
        return 0;
    }
    switch (id) {
    case 0: keepDecoding_ = false; break;
    case 8:
        if (deinterlace_) {
            deinterlace_ = false;
            rendererReady_ = false;
        }
        break;
    case 11:
        noVideoDecoding_ = false;
        rendererReady_ = false;
        break;
    case 20:
        if (level_) {
            achain_->RemoveFilter(level_.get());
            level_.reset();
        }
        break;
    default: break;
    }
    return 0;
}

short CMorvaneCamCtrl::SetFilterProps(short id, const QVariant& props)
{
    const std::uint32_t bit = wantedBit(id);
    if (!bit && id != 20)
        return -2;
    QByteArray bytes;
    switch (props.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: break;
    case QMetaType::Short: {
        const auto v = props.value<short>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 2);
        break;
    }
    case QMetaType::Int: {
        const auto v = props.value<std::int32_t>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 4);
        break;
    }
    case QMetaType::Float: {
        const auto v = props.value<float>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 4);
        break;
    }
    case QMetaType::Double: {
        const auto v = props.value<double>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 8);
        break;
    }
    case QMetaType::QByteArray: bytes = props.toByteArray(); break;
    default: return -2;
    }
    if (id == 20) {
        std::lock_guard filters(filterLock_);
        if (level_)
            level_->SetFilterProps(bytes.constData(), static_cast<int>(bytes.size()));
        return 0;
    }
    if (!(wanted_ & bit))
        return 0;
    auto& kept = kept_[static_cast<std::size_t>(id)];
    // A block the filter's copy cannot hold is refused whole.
    if (static_cast<std::size_t>(bytes.size()) > kept.capacity)
        return -2;
    std::lock_guard filters(filterLock_);
    if (id == 7 && bytes.size() >= 4) {
        motion_ = MotionPacingOf(static_cast<std::uint8_t>(bytes[3]));
        bytes[3] = static_cast<char>(motion_.rateByte);
    }
    propsToLive(slotOfId(id), bytes.constData(), static_cast<int>(bytes.size()));
    kept.bytes.assign(bytes.begin(), bytes.end());
    return 0;
}

void CMorvaneCamCtrl::Equalize(double level)
{
    std::lock_guard filters(filterLock_);
    if (level == 0) {
        if (wanted_ & 0x10) {
            wanted_ &= ~0x10u;
            rendererReady_ = false;
        }
        return;
    }
    if (!(wanted_ & 0x10)) {
        wanted_ |= 0x10;
        rendererReady_ = false;
    } else {
        propsToLive(kEqualizerSlot, &level, sizeof level);
    }
    equalizer_ = level;
}

void CMorvaneCamCtrl::AdjustLevels(short black, short white, double gamma)
{
    std::lock_guard filters(filterLock_);
    if (black == 0 && white == 0 && gamma == 0) {
        if (wanted_ & 0x08) {
            wanted_ &= ~0x08u;
            rendererReady_ = false;
        }
    } else if (!(wanted_ & 0x08)) {
        wanted_ |= 0x08;
        rendererReady_ = false;
    }
    black_ = black;
    white_ = white;
    gamma_ = gamma;
    if (wanted_ & 0x08) {
        const auto block = levelsBlock();
        propsToLive(kLevelsSlot, block.data(), static_cast<int>(block.size()));
    }
}

void CMorvaneCamCtrl::setFlipVertical(short v)
{
    std::lock_guard filters(filterLock_);
    flipV_ = v;
    if (v && !(wanted_ & 0x02)) {
        wanted_ |= 0x02;
        rendererReady_ = false;
    } else if (!v && !flipH_ && (wanted_ & 0x02)) {
        wanted_ &= ~0x02u;
        rendererReady_ = false;
    } else if (wanted_ & 0x02) {
        const std::int16_t mode = mirrorMode();
        propsToLive(kMirrorSlot, &mode, sizeof mode);
    }
}

void CMorvaneCamCtrl::setFlipHorizontal(short v)
{
    std::lock_guard filters(filterLock_);
    flipH_ = v;
    if (v && !(wanted_ & 0x02)) {
        wanted_ |= 0x02;
        rendererReady_ = false;
    } else if (!v && !flipV_ && (wanted_ & 0x02)) {
        wanted_ &= ~0x02u;
        rendererReady_ = false;
    } else if (wanted_ & 0x02) {
        const std::int16_t mode = mirrorMode();
        propsToLive(kMirrorSlot, &mode, sizeof mode);
    }
}

} // namespace mrv::camctrl

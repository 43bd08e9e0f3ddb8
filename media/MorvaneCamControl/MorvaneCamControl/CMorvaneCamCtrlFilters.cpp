// Video filters of the camera control: adding, removing and setting them, and the built-in picture adjustments.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "mrv/varnock/MRV_FIAudioLevelDetection.h"
#include "mrv/varnock/MRV_Varnock.h"

namespace mrv::camctrl {

using namespace detail;

// ---------------------------------------------------------------- filters

short CMorvaneCamCtrl::AddFilter(short id)
{
    // The frame thread reads the wanted set and the filters' settings under
    // this lock when it sets the renderer up; it never waits for this thread
    // while it holds it, so a host may call this from any of its handlers.
    std::lock_guard filters(filterLock_);
    // Ids with a bit only have their wanted state recorded here; no filter object is made.
    // Clearing rendererReady_ sends a following frame through setUpRenderer, where
    // applyFilterUpdate creates the object and adds it to the chain.
    if (const std::uint32_t bit = FilterSettings::bitOf(id)) {
        if (filters_.want(bit, true))
            rendererReady_ = false;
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
    if (const std::uint32_t bit = FilterSettings::bitOf(id)) {
        if (filters_.want(bit, false))
            rendererReady_ = false;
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
        // While this flag is set, setUpRenderer returns success without making a renderer, and
        // framePath then marks the renderer ready. A real set-up has to be forced here, or
        // decoding would resume with whatever renderer was left, possibly none.
        noVideoDecoding_ = false;
        rendererReady_ = false;
        break;
    case 20:
        if (level_) {
            // achain_ was given a bare pointer, so the filter must leave the chain before level_
            // destroys it.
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
    const std::uint32_t bit = FilterSettings::bitOf(id);
    if (!bit && id != 20)
        return -2;
    QByteArray bytes;
    if (!FilterSettings::bytesOf(props, bytes))
        return -2;
    if (id == 20) {
        std::lock_guard filters(filterLock_);
        if (level_)
            level_->SetFilterProps(bytes.constData(), static_cast<int>(bytes.size()));
        return 0;
    }
    // Props for a filter that is not wanted are dropped with a success code, not saved for a later
    // AddFilter.
    if (!filters_.wants(bit))
        return 0;
    // A block the filter's copy cannot hold is refused whole.
    if (!filters_.fits(id, bytes.size()))
        return -2;
    std::lock_guard filters(filterLock_);
    // applyFilterUpdate hands this kept copy to the filter at each set-up, while propsToLive
    // reaches the one already running. propsToLive takes filterLock_ again on this thread, so that
    // mutex has to be recursive.
    filters_.keep(id, bytes);
    propsToLive(slotOfId(id), bytes.constData(), static_cast<int>(bytes.size()));
    return 0;
}

void CMorvaneCamCtrl::Equalize(double level)
{
    std::lock_guard filters(filterLock_);
    if (level == 0) {
        if (filters_.want(0x10, false))
            rendererReady_ = false;
        return;
    }
    // A newly wanted filter gets its level from filters_ at the next set-up; one already wanted
    // gets it at once. The lock is held until the level is stored below, so no set-up can read the
    // previous value in between.
    if (filters_.want(0x10, true))
        rendererReady_ = false;
    else
        propsToLive(kEqualizerSlot, &level, sizeof level);
    filters_.setEqualizer(level);
}

void CMorvaneCamCtrl::AdjustLevels(short black, short white, double gamma)
{
    std::lock_guard filters(filterLock_);
    // The filter goes only when all three values are zero: 0, 0, 1.0 still keeps it wanted.
    if (filters_.want(0x08, black != 0 || white != 0 || gamma != 0))
        rendererReady_ = false;
    filters_.setLevels(black, white, gamma);
    if (filters_.wants(0x08)) {
        const auto block = filters_.levelsBlock();
        propsToLive(kLevelsSlot, block.data(), static_cast<int>(block.size()));
    }
}

void CMorvaneCamCtrl::setFlipVertical(short v)
{
    std::lock_guard filters(filterLock_);
    flipV_ = v;
    // One mirror filter serves both flips, so switching this one off drops it only if the other is
    // off too. With flipH_ at 1 and v at 0, want() is not called and the running filter just gets
    // the new mode.
    if (v ? filters_.want(0x02, true) : (!flipH_ && filters_.want(0x02, false))) {
        rendererReady_ = false;
    } else if (filters_.wants(0x02)) {
        const std::int16_t mode = mirrorMode();
        propsToLive(kMirrorSlot, &mode, sizeof mode);
    }
}

void CMorvaneCamCtrl::setFlipHorizontal(short v)
{
    std::lock_guard filters(filterLock_);
    flipH_ = v;
    if (v ? filters_.want(0x02, true) : (!flipV_ && filters_.want(0x02, false))) {
        rendererReady_ = false;
    } else if (filters_.wants(0x02)) {
        const std::int16_t mode = mirrorMode();
        propsToLive(kMirrorSlot, &mode, sizeof mode);
    }
}

} // namespace mrv::camctrl

// The camera control's saved form: Save/Load on a stream and SaveToBag/LoadFromBag as named values.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "MorvaneCamControl/SavedForm.h"

#include <QDataStream>

namespace mrv::camctrl {

using namespace detail;

// ---------------------------------------------------------------- saved form

void CMorvaneCamCtrl::Save(QDataStream& out) const
{
    SavedForm::write(out, SaveToBag());
}

bool CMorvaneCamCtrl::Load(QDataStream& in)
{
    QVariantMap bag;
    if (!SavedForm::read(in, bag))
        return false;
    LoadFromBag(bag);
    return true;
}

QVariantMap CMorvaneCamCtrl::SaveToBag() const
{
    return {{"_cx", toHimetric(width(), logicalDpiX())},
            {"_cy", toHimetric(height(), logicalDpiY())},
            {"MediaUserName", user_},
            {"MediaPassword", QString("")},
            {"MediaURL", mediaUrl_},
            {"NetworkTimeout", timeout_},
            {"PTZControlURL", ptzUrl_},
            {"AutoStart", autoStart_},
            {"Reconnect", reconnect_},
            {"Brand", brand_},
            {"Audio", audio_},
            {"AudioReceiveURL", audioReceiveUrl_},
            {"FlipVertical", flipV_},
            {"Volume", volume_},
            {"Mute", mute_},
            {"Overlay", overlay_},
            {"RenderMode", renderMode_.load()},
            {"AudioPlayback", audioPlayback_}};
}

void CMorvaneCamCtrl::LoadFromBag(const QVariantMap& bag)
{
    auto has = [&](const char* name) { return bag.contains(QString::fromLatin1(name)); };
    auto text = [&](const char* name) { return bag.value(QString::fromLatin1(name)).toString(); };
    auto number = [&](const char* name) { return bag.value(QString::fromLatin1(name)).toInt(); };
    auto flag = [&](const char* name) { return static_cast<short>(number(name)); };
    if (has("_cx") && has("_cy"))
        resize(toPixels(number("_cx"), logicalDpiX()), toPixels(number("_cy"), logicalDpiY()));
    // Each value goes through its property, with the side effects a host's
    // assignment has, in the saved order.
    if (has("MediaUserName"))
        setMediaUserName(text("MediaUserName"));
    if (has("MediaPassword"))
        setMediaPassword(text("MediaPassword"));
    if (has("MediaURL"))
        setMediaURL(text("MediaURL"));
    if (has("NetworkTimeout"))
        setNetworkTimeout(number("NetworkTimeout"));
    if (has("PTZControlURL"))
        setPTZControlURL(text("PTZControlURL"));
    if (has("AutoStart"))
        setAutoStart(flag("AutoStart"));
    if (has("Reconnect"))
        setReconnect(flag("Reconnect"));
    if (has("Brand"))
        setBrand(number("Brand"));
    if (has("Audio"))
        setAudio(flag("Audio"));
    if (has("AudioReceiveURL"))
        setAudioReceiveURL(text("AudioReceiveURL"));
    if (has("FlipVertical"))
        setFlipVertical(flag("FlipVertical"));
    if (has("Volume"))
        setVolume(number("Volume"));
    if (has("Mute"))
        setMute(flag("Mute"));
    if (has("Overlay"))
        setOverlay(flag("Overlay"));
    if (has("RenderMode"))
        setRenderMode(number("RenderMode"));
    if (has("AudioPlayback"))
        setAudioPlayback(flag("AudioPlayback"));
}

} // namespace mrv::camctrl

/*
 * Holds the volumes and mutes of both audio directions, announces each setter call by signal, even
 * when the value is unchanged, and packs the settings into one integer.
 */
#include "liveviewer/ViewerAudioBar.h"

namespace mrv::client {

ViewerAudioBar::ViewerAudioBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
}

void ViewerAudioBar::setReceiveVolume(std::int32_t v)
{
    receiveVolume_ = v;
    emit ReceiveVolChanged(v);
}
void ViewerAudioBar::setTransmitVolume(std::int32_t v)
{
    transmitVolume_ = v;
    emit TransmitVolChanged(v);
}
void ViewerAudioBar::setReceiveMute(bool v)
{
    receiveMute_ = v;
    emit ReceiveMuteChanged(v);
}
void ViewerAudioBar::setTransmitMute(bool v)
{
    transmitMute_ = v;
    emit TransmitMuteChanged(v);
}

std::int32_t ViewerAudioBar::SettingsWord(bool on, bool transmitMute, bool receiveMute, std::int32_t transmitVolume,
                                          std::int32_t receiveVolume)
{
    // The masks keep a volume out of its neighbours' bits, so 256 becomes 0. Audio on, transmit
    // muted and both volumes 100 give 262144 + 131072 + 25600 + 100 = 418916.
    return (on ? 262144 : 0) + (transmitMute ? 131072 : 0) + (receiveMute ? 65536 : 0) + (transmitVolume & 0xFF) * 256 +
           (receiveVolume & 0xFF);
}

std::int32_t ViewerAudioBar::SettingsWord() const
{
    return SettingsWord(true, transmitMute_, receiveMute_, transmitVolume_, receiveVolume_);
}

} // namespace mrv::client

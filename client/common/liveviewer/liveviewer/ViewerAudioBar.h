#pragma once
// The live viewer's audio bar over the lower edge of the picture: receive
// and transmit volume and mute, each change reported at once, and the word
// the camera's record keeps them in.
#include <QWidget>

#include <cstdint>

namespace mrv::client {

class ViewerAudioBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit ViewerAudioBar(QWidget* parent = nullptr);
    std::int32_t ReceiveVolume() const { return receiveVolume_; }
    std::int32_t TransmitVolume() const { return transmitVolume_; }
    bool ReceiveMute() const { return receiveMute_; }
    bool TransmitMute() const { return transmitMute_; }
    void setReceiveVolume(std::int32_t v);
    void setTransmitVolume(std::int32_t v);
    void setReceiveMute(bool v);
    void setTransmitMute(bool v);

    // The audio settings word of a camera's record: 262144 while audio is
    // on, 131072 for a muted transmit, 65536 for a muted receive, the
    // transmit volume × 256 and the receive volume (each 0..255).
    static std::int32_t SettingsWord(bool on, bool transmitMute, bool receiveMute, std::int32_t transmitVolume,
                                     std::int32_t receiveVolume);
    // The word of this bar's settings, audio on.
    std::int32_t SettingsWord() const;

signals:
    void ReceiveVolChanged(std::int32_t NewVol);
    void TransmitVolChanged(std::int32_t NewVol);
    void ReceiveMuteChanged(bool NewState);
    void TransmitMuteChanged(bool NewState);

private:
    std::int32_t receiveVolume_ = 100, transmitVolume_ = 100;
    bool receiveMute_ = false, transmitMute_ = false;
};

} // namespace mrv::client

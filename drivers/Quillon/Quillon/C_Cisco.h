#pragma once
// C_Cisco: the driver of brand key "CISCO". Generation 1 the XML pages and
// the StreamingSetting MPEG-4 stream, 2 the /img/ streams, snapshot and
// the /pt/ step moves, 3 the XML pages and the StreamingSetting H.264 and
// MJPEG streams; presets on every generation.
// What it shares with the Planet driver comes from CiscoForms.
#include "Quillon/CiscoForms.h"

namespace mrv::quillon {

class C_Cisco : public CiscoForms {
public:
    C_Cisco();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString GetDateAndTime() override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QVariant PTZMoveDir(std::int16_t Dir) override;

private:
    // scheme "://" [relay] address ":" RTSP port "/StreamingSetting?..."
    // for the channel and the channel name.
    QString streamingSetting(const char* scheme, const QString& channelName, std::uint8_t channel) const;
    // The preset text's key, encoded; throws when it is empty.
    static QString presetText(const QString& p_presetname);
};

} // namespace mrv::quillon

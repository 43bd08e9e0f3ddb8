#pragma once
// C_Cisco: the driver of brand key "CISCO". Generation 1 the XML pages and
// the StreamingSetting MPEG-4 stream, 2 the /img/ streams, snapshot and
// the /pt/ step moves, 3 the XML pages and the StreamingSetting H.264 and
// MJPEG streams; presets on every generation.
//
// CiscoForms holds the pieces the Cisco requests share with the Planet
// ones: the stream channel, the snapshot quality and the requests of
// generation 2.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class CiscoForms : public C_DriverTemplate {
protected:
    explicit CiscoForms(QString brandKey);

    // The stream channel: the stream of p_nm counted from 1.
    std::uint8_t streamChannel(std::uint8_t p_nm) const { return static_cast<std::uint8_t>(streamNumber(p_nm) + 1); }
    // p_comp / 20, rounded half to even and held to 1..5.
    static int snapshotQuality(std::uint8_t p_comp);
    // The JPEG snapshot with quality and, unless p_Res is 255, the size number.
    QString cgiSnapshot(std::uint8_t p_Res, std::uint8_t p_comp) const;
    // scheme "://" address ":" RTSP port "/img/media.sav", no login, no relay.
    QString mediaSav(const char* scheme) const;
    QString queryIo() const { return BaseURL() + "/io/query_io.cgi"; }
    QString utilQuery() const { return BaseURL() + "/util/query.cgi"; }
};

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

#pragma once
// C_Apexis: the driver of brand key "APEXIS". CGI requests under "/cgi-bin/"
// that carry the login in their query, as the camera asks for it (left out
// when no user is set); H.264 on "/live/av<stream>".
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Apexis : public C_DriverTemplate {
public:
    C_Apexis();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;

private:
    // "user=" Usr "&pwd=" Pwd (key of the password as given), encoded; "" without a user.
    QString login(const char* passwordKey) const;
    QString withLogin(const QString& url, char separator) const;
    QString preset(const char* type, const QString& p_presetname) const;
};

} // namespace mrv::quillon

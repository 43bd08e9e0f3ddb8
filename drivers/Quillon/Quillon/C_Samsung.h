#pragma once
// C_Samsung: the driver of brand key "SAMSUNG". Generation 2 uses the
// "/public/stw.cgi?function=" requests and fixed RTP stream names, 3 to 7 the
// "/cgi-bin/" and "/stw-cgi/" requests and numbered stream profiles; other
// generations get no request.
//
// A request that stops a pan, tilt or zoom move (PTZMoveDir -1 and -2, and
// PTZContinuous when it comes to a stop) is answered only after the calling
// thread has slept 100 ms, so that the camera takes the stop after the move
// it ends. These members block their caller: never call them from a GUI
// thread.
#include "Quillon/C_DriverTemplate.h"

#include <chrono>
#include <functional>

namespace mrv::quillon {

class C_Samsung : public C_DriverTemplate {
public:
    C_Samsung();

    // The wait before a stop; tests may replace it (an empty function restores
    // the sleep of the calling thread).
    using Sleeper = std::function<void(std::chrono::milliseconds)>;
    static void setSleeper(Sleeper sleeper);
    static constexpr std::chrono::milliseconds kStopWait{100};

    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString SetMulticastConf(std::int32_t p_ProfileID, const QString& p_Address, std::int32_t p_VideoPort,
                             std::int32_t p_TTL, std::int32_t p_AudioPort, std::int32_t p_MetaDataPort) override;

    QString BackLightOn() override;
    QString BackLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString GetFirmwareVersion() override;
    QString GetHardwareVersion() override;
    QString GetSerialNumber() override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString RestartConnectionString() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString SetLayout(const QString& p_text) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString ActivationConnectionString(const QString& dev) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZPositionConnectionString() const override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;

private:
    bool cgiGeneration() const { return apiGeneration() >= 3 && apiGeneration() <= 7; }
    // The PTZ requests skip generation 4.
    bool ptzGeneration() const { return cgiGeneration() && apiGeneration() != 4; }
    QString cameraSetting(const char* setting) const;
    QString stillResolution(std::uint8_t p_Res);
    QString resolutionName(std::uint8_t p_Res, std::uint8_t p_TVStd);
    // The request for a move: first form on the "/cgi-bin/" generations,
    // second form on generation 2; none when the generation's form is empty.
    QVariant ptzCommand(const QString& first, const QString& second) const;
    bool namesSnapshotPlainly() const;
};

} // namespace mrv::quillon

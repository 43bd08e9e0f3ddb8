#pragma once
// C_Mobotix: the driver of brand key "MOBOTIX". MJPEG and MxPEG on
// "/control/faststream.jpg", images on "/cgi-bin/image.jpg", PTZ by clicks,
// outputs by mask; the clock in the Axis forms. Starts at generation 1.
#include "Quillon/ParameterClockForms.h"

namespace mrv::quillon {

class C_Mobotix : public ParameterClockForms {
public:
    C_Mobotix();

    bool IrCutFilter() const override;
    void setIrCutFilter(bool) override {}
    bool IrLight() const override { return false; }
    void setIrLight(bool) override {}

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MxPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString BrandConectionString() const override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString PTZPositionConnectionString() const override;
    QString RestartConnectionString() override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString AudioReceiveString() override;
    QString AudioTransmitString() override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
};

} // namespace mrv::quillon

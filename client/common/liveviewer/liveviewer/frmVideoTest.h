#pragma once
// The stream test window: plays a camera with connection settings that are
// still being edited (the camera's network page, the scheduler's add-camera
// dialog), at the chosen resolution's size, and shows how many pictures a
// second arrive. Modal; the caller sets its caption (the camera's name),
// calls ShowCamera and shows it.
#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QTimer;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::client {

class frmVideoTest : public QDialog {
    Q_OBJECT
public:
    explicit frmVideoTest(QWidget* parent = nullptr);
    ~frmVideoTest() override;

    // The database whose DISPATCHER setting is the relay address (none: no
    // relay).
    void setDBConn(mrv::brennix::C_DBConnection* connection) { conn_ = connection; }

    // p_Mode: encoder × 16 + stream kind; p_Res 255: the model's default
    // resolution; p_TVStd 0 or 1. A stream kind without an address opens
    // the window at the resolution's size without video.
    void ShowCamera(const QString& p_Brand, const QString& p_Model, const QString& p_Ip, std::int32_t p_Port,
                    const QString& p_User, const QString& p_Password, std::uint8_t p_Num, std::uint8_t p_Mode,
                    std::uint8_t p_Res, std::uint8_t p_FR, std::uint8_t p_Compression, std::uint8_t p_TVStd,
                    const QString& p_ExtraOptions, std::int32_t p_RTSPPort, bool p_Dispatch);
    // Sizes the picture to the image size text ("640x480"), scaled down
    // with its aspect kept where the window would not fit the work area
    // (a 1920x1080 stream on a 1024x768 desktop).
    void FitToImageSize();

    const QString& imageSize() const { return imageSize_; }
    QString rateText() const;
    mrv::camctrl::CMorvaneCamCtrl* camControl() const { return IMC; }
    bool rateTimerActive() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void IMC_OnNewImage();
    void tmrFR_Timer();

    mrv::brennix::C_DBConnection* conn_ = nullptr;
    mrv::camctrl::CMorvaneCamCtrl* IMC = nullptr;
    QWidget* picFR = nullptr;
    QLabel* lblFR = nullptr;
    QTimer* tmrFR = nullptr;
    QString imageSize_;
    std::int32_t pictures_ = 0;
};

} // namespace mrv::client

#pragma once
// The new-camera wizard and the properties window of a stored camera.
//
// As the wizard it takes a camera's address, ports and login, has a
// detector find out which make, model and MAC address answer there (or lets
// the operator choose the model), proves the settings with a test picture
// from the camera control in snapshot mode (which also decides the stream
// type), asks for the channel on a device with several, then shows the
// camera's property pages over its own and inserts the camera on Finish. On
// a device with several channels it can instead add one camera per channel,
// all in one transaction. Opened by ShowCamera it edits a stored camera and,
// when its motion detection settings changed, tells the recording service.
//
// A failed insert or update shows why and keeps the wizard open with the
// operator's edits.
#include "cameraprops/NewCamDetector.h"

#include "camera/C_DBCam.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::quillon {
class C_Cam;
}
namespace mrv::hawkridge {
class CHawkridge;
}

namespace mrv::client {

class CameraPropertiesWindow;

namespace newcam {

// The record's 8-byte identifier of a MAC text: its six bytes in the order
// of the text, then two zero bytes; all zero for an empty text; nullopt when
// the text is not six hexadecimal pairs separated by ":".
std::optional<std::array<std::uint8_t, 8>> MacValue(const QString& mac);
// A port text as a number, or `fallback` when it is no number.
std::int32_t PortOr(const QString& text, std::int32_t fallback);
// Whether an address text is an IP address or a host name (nothing that
// could change what a request built from it reaches).
bool IsCameraHost(const QString& text);

// Fallback attempts of the test picture: each brand's retry is tried once.
struct RetryMarks {
    bool mpeg4 = false;
    bool siqura = false;
    bool hikvision = false;
    bool indigovision = false;
};
enum class NextAttempt {
    None,          // no fallback left: the test picture failed
    Mpeg4,         // the MPEG-4 string of channel 1
    H264,          // the H.264 string of channel 1
    MjpegChannel0, // the MJPEG string of channel 0
    MjpegChannel1, // the MJPEG string of channel 1
};
// The attempt after a failed test picture of `brand` (driver key), the
// model's HTTP API version and the control's current address; sets the mark
// of a brand retry it chooses.
NextAttempt NextAfterFailure(const QString& brand, int httpApiVersion, const QString& currentUrl, RetryMarks& marks);
// The stream type a test picture proves: nullopt when the model names none
// of the five codecs (the record keeps its own).
std::optional<std::uint8_t> ProvedStreamType(const RetryMarks& marks, const mrv::hawkridge::CHawkridge& model);

} // namespace newcam

class FrmNewCam : public QWidget {
    Q_OBJECT
public:
    // `detector`: null for the camera detector of the program.
    explicit FrmNewCam(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr,
                       std::unique_ptr<NewCamDetector> detector = nullptr);
    ~FrmNewCam() override;

    // Opens the stored camera `camId` on its property pages (Finish updates
    // it); false when the camera cannot be loaded.
    bool ShowCamera(std::int16_t camId);

    // Run after a camera was stored (the camera manager's m_New and
    // FillCamGroups), once, before the wizard closes.
    std::function<void()> saved;
    // The manual model choice: brand and model, nullopt when cancelled.
    using ModelChooser = std::function<std::optional<std::pair<QString, QString>>(QWidget* owner)>;
    ModelChooser chooseModel = defaultModelChooser();
    // What new wizards start with: the model selection dialog.
    static ModelChooser& defaultModelChooser();

    mrv::brennix::C_DBCam& record() { return record_; }
    mrv::quillon::C_Cam* driver() const { return driver_.get(); }
    CameraPropertiesWindow* properties() const;
    bool busy() const { return busy_; }
    const newcam::RetryMarks& retryMarks() const { return marks_; }

    // The controls (tests drive them as the operator would).
    QLineEdit* txt_ip = nullptr;
    QLineEdit* txt_port = nullptr;
    QLineEdit* txtRTSP = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QPushButton* Cmd_detect = nullptr;
    QWidget* Pic = nullptr;
    mrv::camctrl::CMorvaneCamCtrl* CImg = nullptr;
    QLabel* imgModel = nullptr;
    QLabel* Lbl_mdl = nullptr;
    QWidget* Picture1 = nullptr;
    QWidget* Picture2 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QSpinBox* udcam = nullptr; // the channel, 1 to the model's channel count
    QPushButton* Command1 = nullptr;
    QPushButton* CmdBack = nullptr;
    QPushButton* Cmd_next = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;

    void Cmd_detect_Click();
    void Cmd_next_Click();
    void CmdBack_Click();
    void Cmd_end_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetDetecting(bool on);
    void DetectionCompleted();
    void DetectionError(short reason);
    // Address, ports, login and PTZ of the record from the page.
    void takePageFields();
    // Loads the model into the record's model object and the driver;
    // returns the driver's LoadCfgFromDb.
    std::int16_t settleModel(const QString& brand, const QString& model);
    void showModelAndTestPicture();
    void ChooseModel();
    void CImg_OnNewImage();
    void CImg_OnConnectionFailed();
    void ShowCameraProperties();
    void AddEveryChannel();
    void SendMovDetRefresh(std::int32_t camera);
    void storeFailed(const QString& why);
    void warn(std::int32_t text, std::int32_t title = 902);
    bool ask(std::int32_t text, const QString& title);

    mrv::brennix::C_DBConnection& db_;
    mrv::brennix::C_DBCam record_;
    std::unique_ptr<mrv::quillon::C_Cam> driver_;
    std::unique_ptr<NewCamDetector> detector_;
    QPointer<CameraPropertiesWindow> props_;
    QStackedWidget* stack_ = nullptr;
    newcam::RetryMarks marks_;
    std::array<std::uint8_t, 8> mac_{};
    bool busy_ = false;
    bool existing_ = false;
    bool closing_ = false;
};

} // namespace mrv::client

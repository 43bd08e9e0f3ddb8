#pragma once
// The connection page of the camera and I/O device properties windows. For a
// camera it edits the HTTP and RTSP ports, the login, the TV standard and the
// aspect ratio inversion, and shows the stream settings of the camera's
// default connection profile, which the connection profiles editor changes;
// its test key plays the camera with the settings on the page. For a device
// it edits address, port and login only. It checks nothing: RefreshData
// copies the page into the record and always accepts.
//
// Values the page cannot show (a stream type it does not offer, a resolution
// index beyond the model's list) are kept as stored unless the operator
// picks another; without a resolution list, the default profile or the
// user's privilege entry the test key is disabled.
#include "cameraprops/PropertyPage.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class ConnectionPage : public PropertyPage {
    Q_OBJECT
public:
    explicit ConnectionPage(QWidget* parent = nullptr);
    ~ConnectionPage() override;

    // The client's database: the profiles editor's usage check and the
    // test window's relay address (none: the record's own connection).
    void setDBConn(mrv::brennix::C_DBConnection* connection) { conn_ = connection; }
    // How the page shows its modal windows (the profiles editor, the test
    // window); by default exec().
    std::function<void(QDialog&)> showModal;

    // The keys' actions.
    void cmdProfiles_Click();
    void cmdTest_Click();
    // The TV standard the lists are built for (0 PAL, 1 NTSC).
    std::uint8_t standard() const;
    // The stream type code the page stands for.
    std::uint8_t streamCode() const { return stream_; }

    QLabel* Label8 = nullptr;
    QLineEdit* txt_ip = nullptr;
    QLineEdit* txt_port = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* txtRTSP = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QPushButton* cmdProfiles = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* lblStreamType = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* lblQu = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblFR = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* lblCompression = nullptr;
    QLabel* Label11 = nullptr;
    QRadioButton* optPAL = nullptr;
    QRadioButton* optNTSC = nullptr;
    QCheckBox* chkInvertAR = nullptr;
    QPushButton* cmdTest = nullptr;
    // Never shown: the values behind the labels.
    QComboBox* cmbStreamType = nullptr;
    QComboBox* CmbQu = nullptr;
    QSpinBox* udFR = nullptr;
    QSpinBox* udCompression = nullptr;
    QCheckBox* chkDispatcher = nullptr;

protected:
    void bindCam(mrv::brennix::C_DBCam& record) override;
    bool servesDevices() const override { return true; }
    void bindDev(mrv::brennix::C_DBIODevice& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectDev(mrv::brennix::C_DBIODevice& record) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildResolutions();
    void applyRateLimit();
    void showRate();
    void showResolution();
    void standardClicked();
    void streamSelected(int index);
    void logLive(std::int32_t id, const QStringList& parts);
    QStringList objectParts() const;
    void setCameraControlsVisible(bool on);
    void updateTestKey();
    mrv::brennix::C_DBConnection* connection(const mrv::brennix::C_DBCam& record) const;

    bool deviceMode_ = false;
    mrv::brennix::C_DBConnection* conn_ = nullptr;
    std::unique_ptr<mrv::quillon::C_Cam> cam_;
    std::uint8_t stream_ = 0;
    bool resolutionsOk_ = false;
    bool profileOk_ = false;
    bool userOk_ = false;
};

} // namespace mrv::client

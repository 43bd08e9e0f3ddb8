#pragma once
// The general page: the model (name and picture) and, for a camera, its
// name, description, alarm flag, alarm sound and whether it repeats, and the
// motion detection editor; for an I/O device only the name.
#include "cameraprops/PropertyPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mrv::client {

class GeneralPropertyPage : public PropertyPage {
    Q_OBJECT
public:
    // The motion detection editor, shown modally over `owner` on the same
    // record; false when none could be opened. Set by the program that has
    // one; without it the button is disabled.
    using MotionEditor =
        std::function<bool(QWidget* owner, mrv::quillon::C_Cam* cam, mrv::brennix::C_DBCam& record)>;
    static MotionEditor& motionEditor();
    // Asks for a sound file: its path, empty when cancelled.
    using SoundBrowser = std::function<QString(QWidget* owner)>;
    static SoundBrowser& soundBrowser();

    explicit GeneralPropertyPage(QWidget* parent = nullptr);

    static constexpr int kMaxName = 50;
    static constexpr int kMaxDescription = 50;

    QLabel* lbl_mdl = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txt_nm = nullptr;
    QPlainTextEdit* txt_desc = nullptr;
    QCheckBox* Chk_Al = nullptr;
    QLineEdit* Txt_Wv = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* Chk_Loop = nullptr;
    QPushButton* Cmd_detect = nullptr;

    bool deviceMode() const { return device_; }

    // The sound file button and the motion detection button.
    void browseSound();
    void openMotionDetection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void bindCam(mrv::brennix::C_DBCam& record) override;
    bool servesDevices() const override { return true; }
    void bindDev(mrv::brennix::C_DBIODevice& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectDev(mrv::brennix::C_DBIODevice& record) override;

private:
    void showModelPicture(int iconNumber);
    void setCameraControlsVisible(bool on);
    QStringList cameraParts(std::int32_t caption, const QString& value) const;

    bool device_ = false;
    QString storedName_;
};

} // namespace mrv::client

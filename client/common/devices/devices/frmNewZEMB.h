#pragma once
// The new I/O device wizard: the operator types the device's address, port
// and login and detects it (make, model, MAC); Next shows the device's
// properties inside the wizard, and Finish stores the device. The same
// window edits a stored device (ShowDevice), opening on its properties.
// A store that fails says why and keeps the wizard open, so nothing typed
// is lost.
#include <QWidget>

#include "camera/C_DBIODevice.h"
#include "devices/frmIODevProps.h"

#include <QPointer>
#include <QPushButton>

#include <array>
#include <optional>
#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;

namespace mrv::brennix {
class CDevDetect;
class C_DBConnection;
} // namespace mrv::brennix
namespace mrv::quillon {
class C_IODevice;
}

namespace mrv::client {

class frmNewZEMB : public QWidget {
    Q_OBJECT
public:
    explicit frmNewZEMB(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);
    ~frmNewZEMB() override;

    // The 8-byte memory image of the record's Id for a detected MAC text
    // ("00:1A:2B:3C:4D:5E" gives 00 1A 2B 3C 4D 5E 00 00; empty gives eight
    // zero bytes); nothing for a text that is not six hex bytes.
    static std::optional<std::array<std::uint8_t, 8>> MacValue(const QString& mac);

    // Opens a stored device on its properties.
    void ShowDevice(std::int16_t DevID);

    // The operator's keys.
    void Detect();
    void Next();
    void Finish();
    void Cancel();

    // Told after a device was stored (the camera manager refills its lists).
    std::function<void()> saved;
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;

    mrv::brennix::C_DBIODevice& record() { return m_Dev; }
    mrv::brennix::CDevDetect* detection() const { return m_DevDet.get(); }
    frmIODevProps* properties() const { return m_FrmDevProps; }
    bool detecting() const { return !Cmd_detect->property("detecting").toString().isEmpty(); }

    QLineEdit* txt_ip = nullptr;
    QLineEdit* txt_port = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QPushButton* Cmd_detect = nullptr;
    QLabel* Lbl_mdl = nullptr;
    QLabel* imgModel = nullptr;
    QFrame* shpModel = nullptr;
    QFrame* frm = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* CmdBack = nullptr;
    QPushButton* Cmd_next = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetDetecting(bool on);
    void DetectionCompleted();
    void DetectionError(short reason);
    void ShowPropertiesStep();
    void Unloaded();
    int portNumber() const;
    void log(std::int32_t id, const QString& text);

    mrv::brennix::C_DBConnection& db_;
    mrv::brennix::C_DBIODevice m_Dev;
    std::unique_ptr<mrv::brennix::CDevDetect> m_DevDet;
    std::unique_ptr<mrv::quillon::C_IODevice> m_Driver;
    QPointer<frmIODevProps> m_FrmDevProps;
    QWidget* Picture1 = nullptr;
    bool unloaded_ = false;
};

} // namespace mrv::client

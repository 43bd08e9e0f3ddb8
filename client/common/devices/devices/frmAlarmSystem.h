#pragma once
// The alarms page of an I/O device's and a camera's properties: its one
// button starts the program that edits the object's alarm rules (kestrani
// DEVID#<code> for a device, zud CAMID#<code> for a camera) as the
// logged-in user, whose password goes on the program's standard input.
// Unloading the page asks a program it started and that still runs to quit
// (SIGTERM) without waiting for it. Nothing is written into the record.
#include "cameraprops/PropertyPage.h"

#include <QPointer>
#include <QProcess>

#include <functional>

class QLabel;
class QPushButton;

namespace mrv::client {

class frmAlarmSystem : public PropertyPage {
    Q_OBJECT
public:
    explicit frmAlarmSystem(QWidget* parent = nullptr);
    ~frmAlarmSystem() override;

    QLabel* lblAlarms = nullptr;
    QPushButton* Command1 = nullptr;

    // Where a program of the installation lies (the installation's bin/ by
    // default).
    std::function<QString(const QString& name)> programFile;

    // The start button.
    void Start();
    // The program started last while it runs.
    QProcess* started() const { return started_; }

protected:
    bool servesDevices() const override { return true; }
    void bindCam(mrv::brennix::C_DBCam& record) override;
    void bindDev(mrv::brennix::C_DBIODevice& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam&) override { return 0; }
    std::int16_t collectDev(mrv::brennix::C_DBIODevice&) override { return 0; }

private:
    bool camera_ = false;
    std::int32_t code_ = -1;
    QString name_;
    QPointer<QProcess> started_;
};

} // namespace mrv::client

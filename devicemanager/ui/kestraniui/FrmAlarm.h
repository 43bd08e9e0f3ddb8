#pragma once
// The editor of "simulate event" actions (kind 5): the device that runs the
// alarm application makes another device raise the alarm of one of its
// sensors. The target is a camera (sensor chosen by type and entry) or a
// Net-ZEMB module (sensor chosen by edge, module and input), reached at an
// address and port with a login.
#include "kestraniui/ActionEditor.h"

#include "kestrani/DeviceNumbering.h"

#include "Gavrel/CGavrel.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace mrv::kestrani {

class FrmAlarm : public ActionEditor {
    Q_OBJECT
public:
    explicit FrmAlarm(AlarmAppModel& model, QWidget* owner = nullptr);

    // The camera sensor entries of a type code ("SZEM" ... "SVIR"), as
    // (text, number); the type a stored camera number belongs to ("" when
    // none).
    struct SensorEntry {
        QString text;
        int number = 0;
    };
    static std::vector<SensorEntry> CameraSensors(const QString& typeCode);
    static QString CameraTypeOf(long long number);

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;

private:
    void chooseTarget(int entry);
    void fillSensorList();

    // The Net-ZEMB whose numbering a module target is given in.
    mrv::gavrel::CGavrel props_;
    EventGeometry events_;
    // Why the module's numbering cannot be used ("" when it can).
    std::string refused_;

    QRadioButton* optCamera_;
    QRadioButton* optModule_;
    QComboBox* cmbNameSens_;
    QComboBox* cmbListSens_;
    QComboBox* cmbEdge_;
    QComboBox* cmbDevice_;
    QComboBox* cmbPort_;
    QLineEdit* IPTxt1_;
    QLineEdit* TxtPort_;
    QLineEdit* TxtUsr_;
    QLineEdit* TxtPwd_;
    QList<QLabel*> cameraLabels_, moduleLabels_;
};

} // namespace mrv::kestrani

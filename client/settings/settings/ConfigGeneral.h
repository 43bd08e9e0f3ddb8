#pragma once
// The main tab of the settings dialog: the language, publishing with its
// password, the PTZ pad, the relay address and the alarm program's start at
// logon (sections "main" and "alarms").
#include "settings/ConfigPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace mrv::client::settings {

class GeneralPage : public ConfigPage {
    Q_OBJECT
public:
    explicit GeneralPage(frmConfig& window);

    void LoadAlarmProgram();
    QString AlarmProgramEntry();
    void LoadGeneral();
    // The check of OK that stores nothing; false after the message.
    bool check();
    void statements(ConfigSteps& steps) const;
    // Publishing switched on or off, or given a new password, since the
    // page loaded: only then does the publishing service need to be told.
    bool publishingChanged() const;
    void StoreAlarmProgram();
    QList<QWidget*> sectionWidgets(const QString& section) const;

    QComboBox* CmbLng = nullptr;
    QCheckBox* ChkPub = nullptr;
    QLineEdit* TxtPubUsr = nullptr;
    QLineEdit* TxtPubUsr2 = nullptr;
    QCheckBox* chkCtrlPtz = nullptr;
    QLineEdit* txtDispatcher = nullptr;
    QCheckBox* chkAutoAlarms = nullptr;

private:
    QLabel* lblPub = nullptr;
    QLabel* lblPub2 = nullptr;
    QRadioButton* optVarneth = nullptr;
    QRadioButton* optBrisholm = nullptr;

    std::int32_t languageAtLoad_ = 0;
    bool pubStored_ = false;     // a PUB row exists
    bool pubStoredEmpty_ = true; // ... and holds nothing
};

} // namespace mrv::client::settings

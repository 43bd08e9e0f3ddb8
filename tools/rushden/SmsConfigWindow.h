#pragma once
// "SMS Service Config": the administrator's window for the SMS service's
// settings (serial port and line settings, SIM PIN, request port, retry
// delay and attempts). "OK" writes the groups that changed and restarts the
// service; the close box leaves without writing.
#include <QWidget>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace mrv::messaging {

class SmsSettings;

class SmsConfigWindow : public QWidget {
public:
    SmsConfigWindow(SmsSettings& settings, std::string serviceName, QWidget* parent = nullptr);

    void LoadComSettings();
    void LoadServiceSettings();
    bool comChanged() const { return m_ComChanged; }
    bool svcChanged() const { return m_SvcChanged; }

private:
    void onOk();
    // Both return false with the reason in *error and write nothing wrong.
    bool SaveComSettings(QString* error);
    bool SaveServiceSettings(QString* error);
    void RestartService();

    SmsSettings& settings_;
    std::string serviceName_;
    QLineEdit* txtpin = nullptr;
    QLineEdit* txtsvcport = nullptr;
    QLineEdit* txttimeout = nullptr;
    QLineEdit* txtattempts = nullptr;
    QComboBox* cboCOMPort = nullptr;
    QComboBox* cboBPS = nullptr;
    QComboBox* cboDataBits = nullptr;
    QComboBox* cboParity = nullptr;
    QComboBox* cboStopBits = nullptr;
    QComboBox* cboFlowControl = nullptr;
    QPushButton* cmdOK = nullptr;
    bool m_ComChanged = false;
    bool m_SvcChanged = false;
};

} // namespace mrv::messaging

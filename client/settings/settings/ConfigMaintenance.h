#pragma once
// The maintenance tab of the settings dialog: the database backup, the
// recording open mode and the ports (section "mante"), and the recording
// units with their free-space limits (section "units", ConfigUnits.cpp).
#include "settings/ConfigPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace mrv::client::settings {

class MaintenancePage : public ConfigPage {
    Q_OBJECT
public:
    explicit MaintenancePage(frmConfig& window);

    void LoadMaintenance();
    // The units listed, the first one selected.
    void loadUnits();
    // The check of OK that stores nothing; false after the message.
    bool check();
    void statements(ConfigSteps& steps) const;
    void UnitStatements(ConfigSteps& steps) const;
    void DeleteUnit();
    QList<QWidget*> sectionWidgets(const QString& section) const;

    QCheckBox* chkDunmore = nullptr;
    QSpinBox* udBack = nullptr;
    QComboBox* cmbModOpen = nullptr;
    QLineEdit* txtPubPort = nullptr;
    QTreeWidget* Lvw = nullptr;
    QSpinBox* UpEspFree = nullptr;

private:
    void LoadUnits();
    void LvwItemClick();
    void UpEspFreeChange();

    QLabel* Label9 = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* txtProxyPort = nullptr;
    QPushButton* cmdDefPorts = nullptr;
    QLabel* lblEspFree = nullptr;
};

} // namespace mrv::client::settings

#pragma once
// The archiving tab of the settings dialog (section "archiving"): archive
// locations, stored as soon as a button is pressed. A location's password
// is kept only for a share folder and never shown again or logged; an empty
// password box keeps the stored one.
#include "settings/ConfigPage.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace mrv::client::settings {

class ArchivingPage : public ConfigPage {
    Q_OBJECT
public:
    explicit ArchivingPage(frmConfig& window);

    void LoadArchLocations();
    // Each stores at once; false (after the message) when nothing changed.
    bool AddArchLocation();
    bool SaveArchLocation();
    bool DeleteArchLocation();

    QLineEdit* Txt_Name = nullptr;
    QLineEdit* Txt_Dir = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QTreeWidget* lvwArchLocations = nullptr;

private:
    // Warns (text 29930) and is false when the folder field names a folder
    // that holds recordings; true when it may be stored.
    bool refuseRecordingFolder();
    void EnableCredentials(bool enabled);
    void lvwArchLocationsClick();

    QPushButton* Cmd_Dir = nullptr;
    QGroupBox* Frame8 = nullptr;
    QToolButton* imgAddArchLocation = nullptr;
    QToolButton* imgSaveArchLocation = nullptr;
    QToolButton* imgDelArchLocation = nullptr;
};

} // namespace mrv::client::settings

#pragma once
// The operator client's settings dialog: language, publishing, PTZ pad,
// relay address and the alarm program's start at logon (main tab); user
// login, passwords, the users with their rights (users tab); database
// backup, recording open mode, ports and the free-space limits of the
// recording units (maintenance tab); archive locations; the joystick's
// button map.
//
// Only root sees every tab; any other user sees the users tab and changes
// the own password there, after typing the current one. Nothing but the
// archive locations (stored by their own buttons) reaches the database
// before OK, and OK writes everything in one transaction: a failing
// statement stores nothing and the message names the step. A section whose
// loading failed is not written. Passwords are never loaded into a box: an
// empty box keeps the stored password.
#include "settings/PubService.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace mrv::brennix {
class C_DBConnection;
class Sql;
} // namespace mrv::brennix

namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::login {
class frmExpandPriv;
}

namespace mrv::client {
class PopupMenu;
}

namespace mrv::client::settings {

class ConfigPage;
class GeneralPage;
class MaintenancePage;
class UsersPage;
struct ConfigStep;
using ConfigSteps = QList<ConfigStep>;

// What the dialog needs of the client it runs in (the opener fills them).
struct ConfigHooks {
    // The user log (the process's writer unless replaced).
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;
    // The main window's joystick control and the client's joystick state.
    mrv::controls::MRVJoystickControl* joystick = nullptr;
    std::int32_t* joystickNumber = nullptr;
    bool* joystickEnabled = nullptr;
    // The game controllers' names (the client's list unless replaced).
    std::function<QStringList()> controllers;
    // The controller's own settings window (nothing when not set).
    std::function<void(QWidget* owner, int controller)> controllerSettings;
    // The relay address the client hands to the windows it opens.
    std::function<void(const QString& address)> setDispatcher;
    // The publishing service's control.
    PubService::Starter startTool;
    // Where the client's programs live (the service tool, the consoles).
    QString programFolder;
    // Where the XDG autostart entry of the alarm console goes (the user's
    // autostart folder unless set).
    QString autostartFolder;
};

class frmConfig : public QDialog {
    Q_OBJECT
public:
    frmConfig(mrv::brennix::C_DBConnection& db, QWidget* owner, ConfigHooks hooks = {});
    ~frmConfig() override;

    // The one open dialog (nullptr when none).
    static frmConfig* instance();

    // Brings up the panel of a tab key ("main", "users", "mante",
    // "archiving", "joystick").
    void ShowTab(const QString& key);
    // The OK sequence: true when everything was stored and the dialog closes.
    bool ok();

    // Archive locations (stored at once)
    bool AddArchLocation();
    bool SaveArchLocation();
    bool DeleteArchLocation();
    // Joystick
    void AddJoystickRow();
    void SaveJoystickRow();
    void DeleteJoystickRow();
    void JoystickButtonUp(std::int32_t joystickId, std::int32_t buttonIndex);

    // Which sections loaded (a failed one is not stored): "main", "users",
    // "mante", "units", "archiving", "joystick".
    bool loaded(const QString& section) const { return loaded_.contains(section); }
    // The controls of a section, disabled when it could not be loaded, and
    // the name the operator reads for it.
    QList<QWidget*> sectionWidgets(const QString& section) const;
    static QString sectionCaption(const QString& section);
    const PubService& pubService() const { return *pub_; }

    // The tabs' pages.
    GeneralPage& general() const { return *general_; }
    UsersPage& users() const { return *users_; }
    MaintenancePage& maintenance() const { return *maintenance_; }

    QTabBar* tabConfig = nullptr;
    QStackedWidget* panels = nullptr;
    QWidget* picArchiving = nullptr;
    QWidget* picJoystick = nullptr;
    QPushButton* Cmd_Ok = nullptr;
    QPushButton* Cmd_cancel = nullptr;

    // Archiving tab
    QLineEdit* Txt_Name = nullptr;
    QLineEdit* Txt_Dir = nullptr;
    QPushButton* Cmd_Dir = nullptr;
    QGroupBox* Frame8 = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QToolButton* imgAddArchLocation = nullptr;
    QToolButton* imgSaveArchLocation = nullptr;
    QToolButton* imgDelArchLocation = nullptr;
    QTreeWidget* lvwArchLocations = nullptr;

    // Joystick tab
    QCheckBox* chkJoystick = nullptr;
    QComboBox* cboJoystick = nullptr;
    QPushButton* cmdJoystickConf = nullptr;
    QLineEdit* txtButton = nullptr;
    QComboBox* cboActions = nullptr;
    QToolButton* imgAddJoy = nullptr;
    QToolButton* imgSaveJoy = nullptr;
    QToolButton* imgDelJoy = nullptr;
    QTreeWidget* lvwJoystick = nullptr;

    PopupMenu* m_PUM = nullptr;

public:
    // Escape closes the dialog as Cancel does (logged, the main window enabled again).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ConfigPage;
    using Step = ConfigStep;
    using Steps = ConfigSteps;

    void buildFrame();
    void buildArchiving();
    void buildJoystick();
    void load();
    bool loadSection(const QString& section, const std::function<void()>& fill);

    // Loading steps
    void LoadArchLocations();
    void LoadJoystickActions();
    void LoadJoystickButtons();
    void LoadJoystickDevices();

    // Checks of OK that store nothing; false after the message.
    // Statements of OK, by step.
    bool JoystickStatements(Steps& steps);
    void ApplyJoystick();

    // Handlers
    // The command chosen in a pop-up menu of the users or units list.
    void PopupCommand(int item);
    void lvwArchLocationsClick();
    void EnableCredentials(bool enabled);
    void chkJoystickClick();
    void cboJoystickClick();
    void lvwJoystickClick();

    void log(std::int32_t id, const QString& text) const;
    void warn(const QString& text, const QString& title = {}) const;
    bool isRoot() const;
    QString actionCaption(int code) const;

    mrv::brennix::C_DBConnection& db_;
    ConfigHooks hooks_;
    std::unique_ptr<PubService> pub_;
    QSet<QString> loaded_;
    bool closing_ = false;
    QPointer<mrv::controls::MRVJoystickControl> listening_;
    GeneralPage* general_ = nullptr;
    UsersPage* users_ = nullptr;
    MaintenancePage* maintenance_ = nullptr;
};

} // namespace mrv::client::settings

#pragma once
// The operator client's settings dialog: language, publishing, PTZ pad,
// relay address and the alarm program's start at logon (main tab); user
// login, passwords, the users with their rights (users tab); database
// backup, recording open mode, ports and the free-space limits of the
// recording units (maintenance tab); archive locations; the joystick's
// button map. Each tab is a page of its own (Config*.h); the window holds
// the pages, the tab strip, OK and Cancel, and OK's one transaction.
//
// Only root sees every tab; any other user sees the users tab and changes
// the own password there, after typing the current one. Nothing but the
// archive locations (stored by their own buttons) reaches the database
// before OK, and OK writes everything in one transaction: a failing
// statement stores nothing and the message names the step. A section whose
// loading failed is not written. Passwords are never loaded into a box: an
// empty box keeps the stored password.
#include "settings/ConfigHooks.h"

#include <QDialog>
#include <QSet>

#include <cstdint>
#include <functional>
#include <memory>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {
class PopupMenu;
}

namespace mrv::client::settings {

class ConfigPage;
class GeneralPage;
class UsersPage;
class MaintenancePage;
class ArchivingPage;
class JoystickPage;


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

    // Which sections loaded (a failed one is not stored): "alarms", "main",
    // "users", "mante", "units", "archiving", "joystick".
    bool loaded(const QString& section) const { return loaded_.contains(section); }
    // The controls of a section, disabled when it could not be loaded, and
    // the name the operator reads for it.
    QList<QWidget*> sectionWidgets(const QString& section) const;
    static QString sectionCaption(const QString& section);
    const PubService& pubService() const { return *pub_; }

    // The tabs' pages, each the panel of its tab.
    GeneralPage& general() const { return *general_; }
    UsersPage& users() const { return *users_; }
    MaintenancePage& maintenance() const { return *maintenance_; }
    ArchivingPage& archiving() const { return *archiving_; }
    JoystickPage& joystick() const { return *joystick_; }

    QTabBar* tabConfig = nullptr;
    QPushButton* Cmd_Ok = nullptr;
    QPushButton* Cmd_cancel = nullptr;

    // Escape closes the dialog as Cancel does (logged, the main window enabled again).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The pages reach the window through their base.
    friend class ConfigPage;

    void buildFrame();
    void load();
    bool loadSection(const QString& section, const std::function<void()>& fill);
    // The command chosen in a pop-up menu of the users or units list.
    void PopupCommand(int item);
    void log(std::int32_t id, const QString& text) const;
    void warn(const QString& text, const QString& title = {}) const;

    mrv::brennix::C_DBConnection& db_;
    ConfigHooks hooks_;
    std::unique_ptr<PubService> pub_;
    QSet<QString> loaded_;
    bool closing_ = false;
    QStackedWidget* panels = nullptr;
    PopupMenu* m_PUM = nullptr;
    GeneralPage* general_ = nullptr;
    UsersPage* users_ = nullptr;
    MaintenancePage* maintenance_ = nullptr;
    ArchivingPage* archiving_ = nullptr;
    JoystickPage* joystick_ = nullptr;
};

} // namespace mrv::client::settings

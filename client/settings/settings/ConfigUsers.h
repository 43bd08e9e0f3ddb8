#pragma once
// The users tab of the settings dialog (section "users"): user login,
// root's password, the users with their passwords and rights, the password
// policy and the own password. Passwords are never loaded into a box: an
// empty box keeps the stored password.
#include "settings/ConfigPage.h"

#include <QHash>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::login {
class frmExpandPriv;
}

namespace mrv::client::settings {

class PrivilegeTree;

class UsersPage : public ConfigPage {
    Q_OBJECT
public:
    explicit UsersPage(frmConfig& window);

    void LoadUsers();
    // The inner panels for the user logged in: the administration panel
    // for root and administrators, the own password for anyone else.
    void showPanels();
    void SaveUsersToList(); // (imgSave)
    void AddUser();         // (imgAdd)
    void DeleteUser();      // (imgDel)
    // The privilege copy window of the selected entry.
    void OpenExpandPriv();
    void closeExpandPriv();

    // The checks of OK that store nothing; false after the message.
    bool check();
    void statements(ConfigSteps& steps) const;
    // What OK does for anyone but root and administrators: the own
    // password stored, or nothing to store; false after the message.
    bool storeOwnPassword();
    // After OK stored everything: the client takes a new password of the
    // user logged in.
    void followStoredPasswords(bool root) const;

    QWidget* PicChkUsers = nullptr;
    QCheckBox* chkUsers = nullptr;
    QWidget* picOptUsers = nullptr;
    QLineEdit* txtRootPwd = nullptr;
    QLineEdit* txtRootPwd2 = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtPassword2 = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QTreeWidget* lvwUsers = nullptr;
    PrivilegeTree* tvwPriv = nullptr;
    QCheckBox* chkPwdPro = nullptr;
    QWidget* picPwd = nullptr;
    QLineEdit* txtUsrPwdOld = nullptr;
    QLineEdit* txtUsrPwd = nullptr;
    QLineEdit* txtUsrPwd2 = nullptr;

    // The columns of the users list.
    enum UserColumn { ColName = 0, ColMask = 1, ColObj = 2, ColSeg = 3, ColPwdNew = 4 };
    // Item data of a users-list entry: the new password typed for it (empty:
    // unchanged) and the stored value read at load.
    static constexpr int kNewPasswordRole = Qt::UserRole;
    static constexpr int kStoredRole = Qt::UserRole + 1;

private:
    void SaveUsers(ConfigSteps& steps, const QHash<QString, QList<QVariantList>>& snapshot) const;
    void chkUsersRule();
    void chkPwdProRule();
    void labelsFollowFields();
    void lvwUsersClick();
    QTreeWidgetItem* selectedUser() const;

    QToolButton* imgDel = nullptr;
    QGroupBox* Frame10 = nullptr;
    QSpinBox* UpPwdCad = nullptr;

    QPointer<mrv::login::frmExpandPriv> m_FrmExpandPriv;
    bool passwordEdited_ = false;
    bool rootPasswordEdited_ = false;
};

} // namespace mrv::client::settings

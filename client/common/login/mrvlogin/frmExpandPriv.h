#pragma once
// Copies one user's rights to other users in the settings dialog's users
// list (column 0 the name, column 1 the privilege mask, column 2 the user
// whose per-object privileges are copied on save). Opened without being
// modal; nothing reaches the database here: the settings dialog writes the
// users when it is confirmed.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace mrv::login {

class frmExpandPriv : public QDialog {
    Q_OBJECT
public:
    explicit frmExpandPriv(QWidget* parent = nullptr);

    // Set by the opener before LoadForm: 0 is the only mode with an effect.
    void setMode(std::uint8_t mode) { mode_ = mode; }
    // The opener's users list.
    void setFrm(QTreeWidget* lvwUsers) { lvwUsers_ = lvwUsers; }
    void setUsr(const QString& user) { usr_ = user; }

    // What loading the window does (the opener calls it after the setters).
    void LoadForm();
    // Lists every user of the opener's list except Usr.
    void LoadUsers();

    QListWidget* Lvw = nullptr;
    QCheckBox* chkObj = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Cmd_Ok = nullptr;
    QPushButton* Cmd_cancel = nullptr;

signals:
    // The dialog was closed; the opener forgets it.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Cmd_Ok_Click();
    void unload();

    std::uint8_t mode_ = 0;
    QTreeWidget* lvwUsers_ = nullptr;
    QString usr_;
};

} // namespace mrv::login

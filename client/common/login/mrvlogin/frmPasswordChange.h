#pragma once
// The password change dialog (an expired password at login, or a change the
// user asks for): the new password twice, checked against the password rules
// and the user's earlier passwords, then stored (root: RPWD, anyone else:
// its sc row), recorded in the user's profile, and the user becomes the
// program's current user with it.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::login {

class frmPasswordChange : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswordChange(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);

    void setMsg(const QString& text);
    void setUsr(const QString& user);
    // True when the operator cancelled (button or Escape), false after a
    // completed change.
    bool Cancel() const { return cancel_; }

    QLabel* lblMsg = nullptr;
    QLineEdit* TxtPwd1 = nullptr;
    QLineEdit* TxtPwd2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOK_Click();

    mrv::brennix::C_DBConnection& connection_;
    QString usr_;
    bool cancel_ = true;
};

} // namespace mrv::login

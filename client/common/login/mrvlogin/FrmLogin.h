#pragma once
// The login dialog: a user name and a password, checked by Accept against
// the stored passwords (root: RPWD, anyone else: table sc) and the password
// age rule. Shown modally at start while logins are on; the caller reads
// authok (accepted) and PwdCad (the password has expired) after it closed.
// Refused attempts write user-log entry 5007 with the typed name only.
// After three wrong passwords for a user, each further try for that user has
// to wait, 1 s after the third and doubling up to 30 s, shown in the window
// and counted down; a try before then is refused unchecked. The user's right
// password ends the waits.
#include "mrvlogin/PasswordWaits.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>

#include <chrono>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::login {

class FrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit FrmLogin(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);

    // A name longer than the box takes leaves the box empty, the rule shown.
    void setUserName(const QString& name);
    void setUserPwd(const QString& password);
    bool authok() const { return authok_; }
    bool PwdCad() const { return pwdCad_; }
    // Checks the typed user and password and sets the user state; true when
    // the login is accepted (the dialog then hides).
    bool Accept();
    // The clock of the password age rule (tests).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // The clock of the waits between tries (tests): a steady time.
    using WaitClock = PasswordWaits::Clock;
    void setWaitClock(WaitClock clock) { waits_.setClock(std::move(clock)); }
    // The wait before the next try for `user` (zero: none).
    std::chrono::seconds waitFor(const QString& user) const;

    QLineEdit* TxtUsr = nullptr;
    QLineEdit* TxtPwd = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lbl_Title = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kWidth = 352, kHeight = 123;

    void cmdOK_Click();
    // The refusal text with the wait of the typed user, if any.
    void showRefusal();
    // A message in the window, whole.
    void showMessage(const QString& text);

    mrv::brennix::C_DBConnection& connection_;
    std::function<QDateTime()> clock_;
    PasswordWaits waits_; // by user name in lower case
    QTimer* countdown_ = nullptr;
    bool authok_ = false;
    bool pwdCad_ = false;
};

// The numbers of the login window's texts that a program's own catalogue
// may hold under other numbers: the refusal of a wrong name or password, and
// the word before the user's name in the expired-password message.
struct LoginTextNumbers {
    std::int32_t refusal = 1027;
    std::int32_t user = 104;
};
void setLoginTextNumbers(const LoginTextNumbers& numbers);
const LoginTextNumbers& loginTextNumbers();

// The login at a program's start, with what follows each outcome: accepted,
// user-log entry 159; password expired, the password change dialog (a
// completed change logs the user in without entry 159); Escape, entry 5007
// with the typed name. True when a user is logged in.
bool LoginAtStart(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr,
                  std::function<QDateTime()> clock = {});

// The login at a program's start with the user and password of its LOGIN
// item, when one was given (`itemGiven`): tried first, silently (a password
// with a blank up to it); the window opens, filled in, when that fails or
// no item was given; an expired password leads to the password change.
// True when a user is logged in; a refused or abandoned login writes
// user-log entry 5007 with the typed name. Writes no entry 159.
bool LoginWithItem(mrv::brennix::C_DBConnection& connection, bool itemGiven, const QString& user,
                   const QString& password);

} // namespace mrv::login

#include "mrvlogin/FrmLogin.h"

#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPasswordChange.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvuserlog/UserLogWriter.h"
#include "security/LoginPassword.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>

namespace mrv::login {

using mrv::lang::mdl_ml::GetText;
using mrv::userlog::gbl_funcs::WriteUserLog;

namespace {

QString userKey(const QString& user) { return user.toLower(); }

} // namespace

FrmLogin::FrmLogin(mrv::brennix::C_DBConnection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , connection_(connection)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("159"));
    setModal(true);
    // 5280 x 1845 twips at 15 twips per pixel; a longer message makes the
    // window taller (showMessage).
    setFixedSize(kWidth, kHeight);

    lbl_Title = new QLabel(this);
    lbl_Title->setObjectName(QStringLiteral("lbl_Title"));
    lbl_Title->hide();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(32, 32));
    auto* lblUsr = new QLabel(QStringLiteral("104:"), this);
    auto* lblPwd = new QLabel(QStringLiteral("105:"), this);
    TxtUsr = new QLineEdit(this);
    TxtUsr->setObjectName(QStringLiteral("TxtUsr"));
    TxtUsr->setMaxLength(mrv::brennix::LoginPassword::kUserNameMaxLength);
    TxtPwd = new QLineEdit(this);
    TxtPwd->setObjectName(QStringLiteral("TxtPwd"));
    TxtPwd->setEchoMode(QLineEdit::Password);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    lblMsg->setStyleSheet(QStringLiteral("color: #C00000"));
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 6);
    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblUsr, 0, 1);
    grid->addWidget(TxtUsr, 0, 2);
    grid->addWidget(lblPwd, 1, 1);
    grid->addWidget(TxtPwd, 1, 2);
    grid->addWidget(cmdOK, 0, 3, 2, 1);
    grid->addWidget(lblMsg, 2, 0, 1, 4);

    TxtUsr->installEventFilter(this);
    TxtPwd->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // While a wait runs the window counts it down.
    countdown_ = new QTimer(this);
    countdown_->setInterval(1000);
    connect(countdown_, &QTimer::timeout, this, [this] { showRefusal(); });

    mrv::lang::mdl_ml::TranslateForm(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void FrmLogin::setUserName(const QString& name)
{
    // The box would cut a longer name into another one, maybe another
    // user's: it stays empty and the window says why.
    if (!mrv::brennix::LoginPassword::UserNameProblem(name).isEmpty()) {
        TxtUsr->clear();
        showMessage(GetText(29980)
                        .replace(QLatin1String("%1"), QString::number(mrv::brennix::LoginPassword::kUserNameMaxLength))
                        .replace(QLatin1String("%2"), name));
        return;
    }
    TxtUsr->setText(name);
}

void FrmLogin::setUserPwd(const QString& password) { TxtPwd->setText(password); }

bool FrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // A text box that gets the focus has its whole text selected. A click
    // places the cursor after the focus arrives, so it is selected after
    // that; any other focus selects at once: a selection made later would
    // catch the keys typed in between and the next key would replace them.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
            else
                box->selectAll();
        }
    return QDialog::eventFilter(watched, event);
}

void FrmLogin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        cmdOK_Click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        authok_ = false;
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmLogin::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.frameShape = QFrame::Panel;
    frame.state |= QStyle::State_Sunken;
    frame.lineWidth = 2;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
}

void FrmLogin::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    lbl_Title->setGeometry(2, 2, width() - 4, lbl_Title->sizeHint().height());
}

void FrmLogin::cmdOK_Click()
{
    if (Accept())
        hide();
}

std::chrono::seconds FrmLogin::waitFor(const QString& user) const { return waits_.waitFor(userKey(user)); }

void FrmLogin::showRefusal()
{
    const std::chrono::seconds wait = waitFor(TxtUsr->text());
    QString text = GetText(loginTextNumbers().refusal);
    if (wait.count() > 0)
        text += QLatin1Char(' ') + GetText(5340).replace(QLatin1String("%1"), QString::number(wait.count()));
    else
        countdown_->stop();
    showMessage(text);
}

void FrmLogin::showMessage(const QString& text)
{
    lblMsg->setText(text);
    // The message wraps within the window's width and the window grows to
    // show all of it: a refusal's wait stands at its end.
    setFixedSize(kWidth, std::max(kHeight, layout()->totalHeightForWidth(kWidth)));
}

bool FrmLogin::Accept()
{
    const QString user = TxtUsr->text();
    const QString password = TxtPwd->text();
    // A try before the user's wait is over is refused without a look at the
    // password, so guessing goes no faster than the waits.
    if (waitFor(user).count() > 0) {
        authok_ = false;
        pwdCad_ = false;
        showRefusal();
        return false;
    }
    const auto result = mrv::brennix::LoginPassword::CheckLogin(
        connection_, user, password, clock_ ? clock_() : QDateTime::currentDateTime());
    if (result.accepted) {
        waits_.accepted(userKey(user));
        SetCurrentUser(user, password, result.rights);
        authok_ = true;
        pwdCad_ = false;
        hide();
        return true;
    }
    authok_ = false;
    // Only the name ever goes into the log, never what was typed as password.
    if (result.expired) {
        waits_.accepted(userKey(user)); // the right password, only too old
        pwdCad_ = true;
        g_UserPrivs = result.rights;
        showMessage(GetText(105) + QLatin1Char(' ') + GetText(5276));
        WriteUserLog(5007, user);
        hide();
        return false;
    }
    pwdCad_ = false;
    if (waits_.refused(userKey(user)))
        countdown_->start();
    showRefusal();
    WriteUserLog(5007, user);
    return false;
}

bool LoginAtStart(mrv::brennix::C_DBConnection& connection, QWidget* parent, std::function<QDateTime()> clock)
{
    FrmLogin login(connection, parent);
    if (clock)
        login.setClock(clock);
    login.exec();
    if (login.authok()) {
        WriteUserLog(159, QString());
        return true;
    }
    if (login.PwdCad()) {
        frmPasswordChange change(connection, parent);
        change.setMsg(GetText(105) + QLatin1Char(' ') + GetText(5276));
        change.setUsr(login.TxtUsr->text());
        change.exec();
        return !change.Cancel();
    }
    WriteUserLog(5007, login.TxtUsr->text());
    return false;
}

namespace {
LoginTextNumbers& textNumbers()
{
    static LoginTextNumbers numbers;
    return numbers;
}
} // namespace

void setLoginTextNumbers(const LoginTextNumbers& numbers) { textNumbers() = numbers; }
const LoginTextNumbers& loginTextNumbers() { return textNumbers(); }

bool LoginWithItem(mrv::brennix::C_DBConnection& connection, bool itemGiven, const QString& user,
                   const QString& password)
{
    FrmLogin login(connection);
    bool showWindow = true;
    if (itemGiven) {
        login.setUserName(user);
        // A name the box does not take is not tried: the window says why.
        if (mrv::brennix::LoginPassword::UserNameProblem(user).isEmpty()) {
            login.setUserPwd(password.section(QLatin1Char(' '), 0, 0));
            login.Accept();
            showWindow = !login.authok() && !login.PwdCad();
        }
    }
    if (showWindow)
        login.exec();
    if (login.authok())
        return true;
    const QString typed = login.TxtUsr->text();
    if (!login.PwdCad()) {
        mrv::userlog::gbl_funcs::WriteUserLog(5007, typed);
        return false;
    }
    frmPasswordChange change(connection);
    change.setMsg(mrv::lang::mdl_ml::GetText(loginTextNumbers().user) + QStringLiteral(" '") + typed +
                  QStringLiteral("': ") + mrv::lang::mdl_ml::GetText(5281));
    change.setUsr(typed);
    change.exec();
    return !change.Cancel();
}

} // namespace mrv::login

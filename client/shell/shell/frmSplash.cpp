#include "shell/frmSplash.h"

#include "shell/frmMain.h"
#include "mrvwindows/FrmAbout.h"
#include "shell/gbl_main.h"


#include "database/C_Rcd.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace mrv::client::shell {
namespace {
QPointer<frmSplash> gSplash;
int gPause = 1000;
} // namespace

frmSplash::frmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(11985 / 15, 6690 / 15);
    imgLogo_ = new QLabel(this);
    imgLogo_->setScaledContents(true);
    imgLogo_->setPixmap(QPixmap(QStringLiteral(":/jpg/SPLASH.jpg")));
    setMask(mrv::windows::RoundedMask());
    LblText = new QLabel(mrv::windows::BuildText(), this);
    LblText->setAlignment(Qt::AlignCenter);
    QFont font = LblText->font();
    font.setBold(true);
    font.setPointSizeF(9.75);
    LblText->setFont(font);
    LblText->setStyleSheet(QStringLiteral("color: #E0E0E0; background: transparent;"));
    LblText->setGeometry(123, 230, 545, 50);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    Timer1.setInterval(500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
}

void frmSplash::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    imgLogo_->setGeometry(rect());
}

void frmSplash::ShowSplash()
{
    if (!gSplash)
        gSplash = new frmSplash;
    gSplash->show();
    gSplash->Timer1.start();
}

frmSplash* frmSplash::instance() { return gSplash; }

void frmSplash::setSequencePause(int milliseconds) { gPause = milliseconds; }

void frmSplash::Timer1_Timer()
{
    bool shown = false;
    if (gPause > 0) {
        QEventLoop wait;
        QTimer::singleShot(gPause, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const auto giveUp = [&] { gbl_main::EndProgram(); };
    mrv::brennix::C_Rcd rcd;
    const std::int32_t check = rcd.OpenRcd("select count(cod) from ref where imageproc<>''", gbl_main::Db(), 3);
    if (check == -1 || check == -2) {
        giveUp();
    } else {
        rcd.CloseRcd();
        // The recording folder is the site's: every operator of the group
        // and the services write there.
        mrv::platform::makeSiteFolders(mrv::platform::InstallationFolder::root() / "Records");
        bool go = true;
        auto& st = gbl_main::State();
        if (st.loginFlag) {
            // The login with its entries (159 accepted, 5007 given up) and
            // the forced password change.
            const UserSteps& steps = gbl_main::Steps();
            go = steps.loginAtStart && steps.loginAtStart(this);
            if (!go)
                giveUp();
        }
        if (go) {
            auto* main = new frmMain;
            main->showMaximized();
            shown = true;
        }
    }
    emit sequenceDone(shown);
    close();
}

} // namespace mrv::client::shell

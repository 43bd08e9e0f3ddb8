#include "shell/frmModoFunc.h"

#include "shell/gbl_main.h"
#include "shell/modBlockWindowsUI.h"

#include "mrvwindows/RunElevated.h"
#include "mrvwindows/StartKit.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlang/mdl_ml.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace mrv::client::shell {

using mrv::lang::mdl_ml::GetText;

frmModoFunc::frmModoFunc(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("417"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("416"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("298:"), this), 1, 0);
    LblState = new QLabel(this);
    grid->addWidget(LblState, 1, 1);
    Image1 = new QPushButton(QStringLiteral("\u25A0"), this);
    Image2 = new QPushButton(QStringLiteral("\u25A1"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2->setObjectName(QStringLiteral("Image2"));
    grid->addWidget(Image1, 2, 0);
    grid->addWidget(Image2, 2, 0);
    Lbl = new QLabel(this);
    grid->addWidget(Lbl, 2, 1);
    Label3 = new QLabel(this);
    grid->addWidget(Label3, 3, 0, 1, 2);
    connect(Image1, &QPushButton::clicked, this, &frmModoFunc::PasswordTest);
    connect(Image2, &QPushButton::clicked, this, &frmModoFunc::PasswordTest);
    mrv::lang::mdl_ml::TranslateForm(this);
    showState();
}

void frmModoFunc::showState()
{
    const bool kiosk = gbl_main::State().kiosk;
    Image1->setVisible(kiosk);
    Image2->setVisible(!kiosk);
    LblState->setText(GetText(kiosk ? 414 : 415));
    Lbl->setText(GetText(kiosk ? 418 : 419));
}

void frmModoFunc::PasswordTest()
{
    Label3->clear();
    UserSteps& steps = gbl_main::Steps();
    const QString typed = steps.askPassword ? steps.askPassword(this, GetText(162)) : QString();
    if (!steps.rootPasswordAccepted || !steps.rootPasswordAccepted(typed)) {
        Label3->setText(GetText(1027));
        return;
    }
    const QString tool = mrv::windows::StartKit::ProgramFile(QStringLiteral("kilbride"));
    const QString sid = modBlockWindowsUI::GetCurrentUserSid();
    auto& st = gbl_main::State();
    if (st.kiosk) {
        if (!mrv::windows::RunElevated(tool, this, 0, {QStringLiteral("-unlock"), sid}))
            return;
        modBlockWindowsUI::UnlockDesktop();
        st.kiosk = false;
        modBlockWindowsUI::InstallKeyboardHook();
    } else {
        if (!mrv::windows::RunElevated(tool, this, 0, {QStringLiteral("-lock"), sid}))
            return;
        modBlockWindowsUI::LockDesktop();
        st.kiosk = true;
    }
    showState();
    if (mrv::login::MsgYesNo(this, GetText(417), GetText(420)))
        mrv::windows::RunElevated(tool, this, 0, {QStringLiteral("-reboot")});
}

} // namespace mrv::client::shell

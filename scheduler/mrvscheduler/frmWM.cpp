/*
 * Edits the watermark switch and password of one program. setDbProg fills the fields without
 * logging, boxChanged greys them to match the box, and SaveData writes the switch and, where a new
 * password was typed, the key. A password edit is noted in changed_ and logged once when the first
 * field loses the focus.
 */
#include "mrvscheduler/frmWM.h"

#include "mrvscheduler/C_Prog.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogWriter.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace mrv::scheduler {

using mrv::lang::mdl_ml::GetText;

frmWM::frmWM(QWidget* parent) : ProgPage(parent)
{
    setObjectName(QStringLiteral("frmWM"));
    auto* l = new QGridLayout(this);
    chkWM = new QCheckBox(QStringLiteral("260"), this);
    chkWM->setObjectName(QStringLiteral("chkWM"));
    Label1 = new QLabel(QStringLiteral("261:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("122:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    txtWM = new QLineEdit(this);
    txtWM->setObjectName(QStringLiteral("txtWM"));
    txtWM2 = new QLineEdit(this);
    txtWM2->setObjectName(QStringLiteral("txtWM2"));
    for (QLineEdit* t : {txtWM, txtWM2}) {
        // Eight characters is also the length of kPlaceholder, so the placeholder fits the field
        // whole.
        t->setMaxLength(8);
        t->setEchoMode(QLineEdit::Password);
        t->installEventFilter(this);
    }
    l->addWidget(chkWM, 0, 0, 1, 2);
    l->addWidget(Label1, 1, 0);
    l->addWidget(txtWM, 1, 1);
    l->addWidget(Label2, 2, 0);
    l->addWidget(txtWM2, 2, 1);
    l->setRowStretch(3, 1);
    connect(chkWM, &QCheckBox::toggled, this, [this] { boxChanged(true); });
    // textEdited comes from typing and not from setText, so filling the page does not count as a
    // change.
    connect(txtWM, &QLineEdit::textEdited, this, [this] {
        if (isVisible())
            changed_ = true;
    });
    boxChanged(false);
    mrv::lang::mdl_ml::TranslateForm(this);
}

bool frmWM::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    // Selecting is put off until the current events are done, since the mouse press that gave the
    // focus would clear the selection again. With field as context, the call is dropped if the
    // field is gone.
    if (field && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, field, [field] { field->selectAll(); });
    if (field == txtWM && event->type() == QEvent::FocusOut)
        passwordLeft();
    return ProgPage::eventFilter(watched, event);
}

void frmWM::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    {
        // With the box's signal blocked, loading a program does not log a switch;
        // boxChanged(false) below does the greying instead.
        const QSignalBlocker quiet(chkWM);
        chkWM->setChecked(prog && prog->Wm);
    }
    boxChanged(false);
    txtWM->setText(chkWM->isChecked() ? kPlaceholder : QString());
    txtWM2->setText(txtWM->text());
}

// Greys the fields in any case, but logs only for a user's switch: logged is set, the page is
// visible and a program is present.
void frmWM::boxChanged(bool logged)
{
    const bool on = chkWM->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, txtWM, txtWM2})
        w->setEnabled(on);
    if (!logged || !isVisible() || !prog_)
        return;
    if (prog_->DbCod >= 0)
        mrv::userlog::gbl_funcs::WriteUserLog(on ? 5077 : 5091, GetText(120) + QLatin1Char('\t') + GetText(267) +
                                                                      QLatin1Char('\t') + prog_->nm);
    else
        mrv::userlog::gbl_funcs::WriteUserLog(on ? 5072 : 5078, GetText(120));
}

void frmWM::passwordLeft()
{
    if (!changed_ || !prog_)
        return;
    // Cleared first, so the next loss of focus logs nothing unless the field was edited again.
    changed_ = false;
    const QString what = GetText(121) + QLatin1Char(' ') + GetText(195);
    if (prog_->DbCod >= 0)
        mrv::userlog::gbl_funcs::WriteUserLog(5061, what + QLatin1Char('\t') + GetText(267) + QLatin1Char('\t') + prog_->nm);
    else
        mrv::userlog::gbl_funcs::WriteUserLog(5092, what);
}

std::int16_t frmWM::SaveData()
{
    if (!prog_)
        return 0;
    // An empty password switches the mark off. Going through the box also greys the fields, by way
    // of boxChanged.
    if (txtWM->text().isEmpty())
        chkWM->setChecked(false);
    prog_->Wm = chkWM->isChecked();
    if (!prog_->Wm)
        return 0;
    // Both fields untouched means the existing key stays. If only one was retyped, the texts
    // differ and the check below refuses.
    if (txtWM->text() == kPlaceholder && txtWM2->text() == kPlaceholder)
        return 0;
    if (txtWM->text() != txtWM2->text()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(905), GetText(1039), QMessageBox::Ok);
        return -1;
    }
    // Reached with two equal, non-empty texts that are not the placeholder.
    prog_->SetWMSC(txtWM->text());
    return 0;
}

} // namespace mrv::scheduler

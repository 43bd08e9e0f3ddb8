#include "mrvscheduler/frmCams.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/frmAddCam.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include "database/C_Rcd.h"

#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QToolButton>

namespace mrv::scheduler {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

frmCams::frmCams(QWidget* parent) : ProgPage(parent)
{
    setObjectName(QStringLiteral("frmCams"));
    auto* l = new QGridLayout(this);
    cboCams = new QComboBox(this);
    cboCams->setObjectName(QStringLiteral("cboCams"));
    cmdAdd = new QToolButton(this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setIcon(mrv::windows::IconTable::icon(QStringLiteral("add")));
    cmdAdd->setToolTip(QStringLiteral("354"));
    cmdDel = new QToolButton(this);
    cmdDel->setObjectName(QStringLiteral("cmdDel"));
    cmdDel->setIcon(mrv::windows::IconTable::icon(QStringLiteral("del")));
    cmdDel->setToolTip(QStringLiteral("353"));
    lvCams = new QListWidget(this);
    lvCams->setObjectName(QStringLiteral("lvCams"));
    l->addWidget(cboCams, 0, 0);
    l->addWidget(cmdAdd, 0, 1);
    l->addWidget(cmdDel, 0, 2);
    l->addWidget(lvCams, 1, 0, 1, 3);
    // The cameras and their recording settings are chosen in the add dialog.
    cboCams->hide();
    connect(cmdAdd, &QToolButton::clicked, this, [this] {
        if (!prog_)
            return;
        QList<C_ProgCam> cams = prog_->Cams;
        frmAddCam dialog(cams, this);
        dialog.setDBprogTpe(prog_->Tpe);
        dialog.DBProgCod = prog_->DbCod;
        dialog.progNm = prog_->nm;
        dialog.exec();
        prog_->Cams.append(cams);
        list();
    });
    connect(cmdDel, &QToolButton::clicked, this, [this] {
        const int row = lvCams->currentRow();
        if (!prog_ || row < 0 || row >= prog_->Cams.size())
            return;
        prog_->Cams.removeAt(row);
        list();
    });
    C_Rcd r;
    if (r.OpenRcd(Sql("select cod,nm from ref where cod>=0 order by nm"), main_mdl::Db()) == 0)
        for (; !r.RECEOF(); r.MoveNext())
            cboCams->addItem(r.Values(1).toString(), r.Values(0).toInt());
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmCams::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    list();
}

void frmCams::list()
{
    lvCams->clear();
    if (!prog_)
        return;
    for (const C_ProgCam& c : prog_->Cams)
        lvCams->addItem(c.nm);
}

bool frmCams::AddCamera(std::int16_t code)
{
    if (!prog_)
        return false;
    const int index = cboCams->findData(static_cast<int>(code));
    if (index < 0)
        return false;
    for (const C_ProgCam& c : prog_->Cams)
        if (c.Ccam == code)
            return false;
    C_ProgCam cam;
    cam.Ccam = code;
    cam.nm = cboCams->itemText(index);
    prog_->Cams.append(cam);
    list();
    return true;
}

std::int16_t frmCams::SaveData()
{
    if (prog_ && prog_->Cams.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(906), GetText(1044), QMessageBox::Ok);
        return -1;
    }
    return 0;
}

} // namespace mrv::scheduler

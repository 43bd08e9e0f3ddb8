/*
 * Shows the cameras of a program as rows and edits the program's own list directly, so changes are
 * in the C_Prog before SaveData runs. setDbProg supplies the program, which the page borrows and
 * does not own; until then the add and delete keys do nothing. Tree row n stands for Cams entry n,
 * and both keys change the two together to keep that true. SaveData stores nothing: it only
 * refuses an empty list.
 */
#include "mrvscheduler/frmCams.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/frmAddCam.h"
#include "mrvscheduler/main_mdl.h"
#include "mrvscheduler/mdl_funcs.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include "database/C_Rcd.h"

#include <QComboBox>
#include <QGridLayout>
#include <QTreeWidget>
#include "mrvuserlog/UserLogWriter.h"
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
    // The number is a text id, like the header labels below; TranslateForm at the end of the
    // constructor puts the text in its place, so widgets must be built before that call.
    cmdAdd->setToolTip(QStringLiteral("354"));
    cmdDel = new QToolButton(this);
    cmdDel->setObjectName(QStringLiteral("cmdDel"));
    cmdDel->setIcon(mrv::windows::IconTable::icon(QStringLiteral("del")));
    cmdDel->setToolTip(QStringLiteral("353"));
    LvwCams = new QTreeWidget(this);
    LvwCams->setObjectName(QStringLiteral("LvwCams"));
    LvwCams->setRootIsDecorated(false);
    LvwCams->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvwCams->setHeaderLabels({QStringLiteral("144"), QStringLiteral("859"), QStringLiteral("117"),
                              QStringLiteral("234"), QStringLiteral("24074"), QStringLiteral("537")});
    l->addWidget(cboCams, 0, 0);
    l->addWidget(cmdAdd, 0, 1);
    l->addWidget(cmdDel, 0, 2);
    l->addWidget(LvwCams, 1, 0, 1, 3);
    // The cameras and their recording settings are chosen in the add dialog.
    cboCams->hide();
    LvwCams->setIconSize(QSize(16, 16));
    showModal = [](QDialog& dialog) { dialog.exec(); };
    connect(cmdAdd, &QToolButton::clicked, this, [this] {
        if (!prog_)
            return;
        // A copy goes in, because the dialog needs the present cameras to leave them out and then
        // reuses the same list for its result. What comes back is therefore only the additions, or
        // nothing after a cancel, and is appended rather than assigned.
        QList<C_ProgCam> cams = prog_->Cams;
        frmAddCam dialog(cams, this);
        dialog.setDBprogTpe(prog_->Tpe);
        dialog.DBProgCod = prog_->DbCod;
        dialog.progNm = prog_->nm;
        showModal(dialog);
        for (const C_ProgCam& c : cams) {
            prog_->Cams.append(c);
            appendRow(c, true);
            // appendRow puts the new row last, so the log text is read back from it: column 1 is
            // the connection profile, 2 the analysis profile (left out when empty) and 5 the audio
            // text.
            const QTreeWidgetItem* row = LvwCams->topLevelItem(LvwCams->topLevelItemCount() - 1);
            QString text = GetText(144) + QLatin1Char('\t') + c.nm + QLatin1Char(' ') + GetText(859) +
                           QStringLiteral(": ") + row->text(1);
            if (!row->text(2).isEmpty())
                text += QLatin1Char(' ') + GetText(117) + QStringLiteral(": ") + row->text(2);
            text += QLatin1Char(' ') + GetText(537) + QStringLiteral(": ") + row->text(5);
            log(5095, 5057, text);
        }
        fitColumns();
    });
    connect(cmdDel, &QToolButton::clicked, this, [this] {
        QTreeWidgetItem* item = LvwCams->currentItem();
        const int row = item ? LvwCams->indexOfTopLevelItem(item) : -1;
        if (!prog_ || row < 0 || row >= prog_->Cams.size())
            return;
        // Copied before removeAt, since the log entry below still needs the name once the list
        // entry is gone.
        const QString name = prog_->Cams.at(row).nm;
        prog_->Cams.removeAt(row);
        log(5060, 5059, GetText(144) + QLatin1Char('\t') + name);
        // Deleting the item also takes it out of the tree, so later rows move up just as the later
        // Cams entries did: with 1 removed from 0, 1, 2, old row 2 and old entry 2 both become 1.
        delete item;
    });
    // Filled even though the box is hidden: AddCamera looks up codes and names here. If the query
    // fails the box stays empty and AddCamera refuses every code.
    C_Rcd r;
    if (r.OpenRcd(Sql("select cod,nm from ref where cod>=0 order by nm"), main_mdl::Db()) == 0)
        for (; !r.RECEOF(); r.MoveNext())
            cboCams->addItem(r.Values(1).toString(), r.Values(0).toInt());
    mrv::lang::mdl_ml::TranslateForm(this);
    fitColumns();
}

void frmCams::fitColumns()
{
    // Each column as wide as its caption and its texts ("Connection
    // profile" and "Motion detection" were cut at the default width).
    for (int c = 0; c < LvwCams->columnCount(); ++c)
        LvwCams->resizeColumnToContents(c);
}

void frmCams::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    list();
}

void frmCams::list()
{
    LvwCams->clear();
    if (!prog_)
        return;
    for (const C_ProgCam& c : prog_->Cams)
        appendRow(c, false);
    fitColumns();
}

void frmCams::appendRow(const C_ProgCam& c, bool anyType)
{
    // The analysis profile shows for the types that use one; a camera just
    // added carries none for the others.
    const bool iv = anyType || prog_->Tpe == 1 || prog_->Tpe == 2;
    auto* row = new QTreeWidgetItem(LvwCams, {c.nm, mdl_funcs::ProfileCaption(c.CxProfileName),
                                              iv ? mdl_funcs::ProfileCaption(c.IVProfileName) : QString(), c.pth,
                                              c.pthUsr, GetText(c.Audio == 1 ? 226 : 227)});
    row->setIcon(0, mdl_funcs::CameraModelIcon(c.Brand, c.Model));
}

void frmCams::log(std::int32_t newId, std::int32_t storedId, const QString& text)
{
    // A negative DbCod marks a program not yet stored. An addition to program 7 is logged as 5057
    // with the program's name after the text; for code -1 it is 5095 with the text alone.
    const bool stored = prog_->DbCod >= 0;
    mrv::userlog::gbl_funcs::WriteUserLog(stored ? storedId : newId,
                                          stored ? text + QLatin1Char('\t') + GetText(267) + QLatin1Char('\t') + prog_->nm
                                                 : text);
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
    // Only code and name are filled in; profiles, folder and audio keep the defaults of C_ProgCam.
    C_ProgCam cam;
    cam.Ccam = code;
    cam.nm = cboCams->itemText(index);
    prog_->Cams.append(cam);
    list();
    return true;
}

std::int16_t frmCams::SaveData()
{
    // Without a program there is nothing to check and the result is 0; -1 reports the empty list
    // after the warning.
    if (prog_ && prog_->Cams.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(906), GetText(1044), QMessageBox::Ok);
        return -1;
    }
    return 0;
}

} // namespace mrv::scheduler

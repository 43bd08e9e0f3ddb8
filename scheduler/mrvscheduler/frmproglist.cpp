/*
 * Lists the stored programs the user may see and opens or deletes the selected one. LoadProgList
 * reads the programs and notes the user's rights for each in ProgCol; OpenSelected and DeleteItm
 * look the rights up there by the code kept in the row. Root skips these checks and has no entries
 * made. A deletion takes its row out directly, without a reload, and then signals the recording
 * service.
 */
#include "mrvscheduler/frmproglist.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/frmNewProg.h"
#include "mrvscheduler/frmmainb.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include "app/C_App.h"
#include "database/CGlobal.h"
#include "database/C_Rcd.h"

#include "almpipe/AlmPipe.h"

#include <QFileInfo>
#include <QListWidget>
#include <QVBoxLayout>

namespace mrv::scheduler {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {
// Item data slot holding the program's code, the only link from a row back to its database record.
constexpr int kCodeRole = Qt::UserRole;
// Why a double click opens nothing: the user lacks the open right.
constexpr int kNoOpenRightText = 29860;

// A type outside 0 to 3 takes the first picture: 2 gives "prog2", 7 gives "prog0".
QIcon typeIcon(int tpe)
{
    static const char* const keys[] = {"prog0", "prog1", "prog2", "prog3"};
    return mrv::windows::IconTable::icon(QString::fromLatin1(keys[tpe >= 0 && tpe < 4 ? tpe : 0]),
                                         QStringLiteral("scheduler"));
}
} // namespace

frmproglist::frmproglist(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmproglist"));
    // Also the caption of the message boxes shown from here.
    setWindowTitle(GetText(240));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Lvw = new QListWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setIconSize(QSize(24, 24));
    l->addWidget(Lvw);
    connect(Lvw, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    LoadProgList();
    // The installation's background picture, in the lower right corner.
    const QString back = main_mdl::ListBackgroundFile();
    if (QFileInfo(back).isFile())
        Lvw->setStyleSheet(QStringLiteral("QListWidget { background-image: url(%1); background-position: bottom right; "
                                          "background-repeat: no-repeat; }")
                               .arg(back));
}

// The list is cleared first, so a failed query leaves it empty rather than showing old rows.
void frmproglist::LoadProgList()
{
    Lvw->clear();
    const bool root = main_mdl::IsRoot();
    const bool perObject = mrv::brennix::CGlobal::version() > 69;
    const QString user = mrv::login::g_UserName;
    // Only the joined query has a fifth column, the right stored for the program. Root gets the
    // plain query whatever the version, since its rights are not looked at.
    Sql sql = perObject && !root
                  ? Sql("select prog.cod,prog.nm,prog.tpe,prog.actv,objpriv.priv from prog left join objpriv on "
                        "prog.cod=objpriv.idObj and objpriv.ObjType=7 where objpriv.usr=? or objpriv.usr is null "
                        "order by prog.cod")
                        << user
                  : Sql("select cod,nm,tpe,actv from prog order by cod");
    C_Rcd r;
    if (r.OpenRcd(sql, main_mdl::Db()) != 0)
        return;
    for (; !r.RECEOF(); r.MoveNext()) {
        const int cod = r.Values(0).toInt();
        if (!root) {
            // A code already noted keeps its rights when the list is reloaded.
            if (!ProgCol.contains(cod)) {
                mrv::brennix::c_UserPriv p;
                p.usr = user;
                const QVariant stored = perObject ? r.Values(4) : QVariant();
                // Null means no right is stored for this program, and the user's general rights
                // apply. A stored 0 is a value of its own: it grants nothing, so the program stays
                // hidden.
                p.priv = perObject && !stored.isNull() ? stored.toInt() : mrv::login::g_UserPrivs;
                ProgCol.insert(cod, p);
            }
            if (!(ProgCol.value(cod).priv & ProgPrivs::kSee))
                continue;
        }
        // Passing Lvw to the constructor appends the item and gives the list its ownership.
        auto* item = new QListWidgetItem(typeIcon(r.Values(2).toInt()),
                                         r.Values(1).isNull() ? QString() : r.Values(1).toString(), Lvw);
        item->setData(kCodeRole, cod);
    }
}

void frmproglist::OpenSelected()
{
    QListWidgetItem* item = Lvw->currentItem();
    // The current item can be unselected, for instance after a Ctrl+click, so both are tested.
    if (!item || !item->isSelected())
        return;
    const int cod = item->data(kCodeRole).toInt();
    if (!main_mdl::IsRoot() && !(ProgCol.value(cod).priv & ProgPrivs::kOpen)) {
        // Said as the delete's refusal says it: a double click that does
        // nothing at all leaves the operator guessing.
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        mrv::lang::mdl_ml::GetTextOrEnglish(kNoOpenRightText),
                                        QMessageBox::Ok);
        mrv::userlog::gbl_funcs::WriteUserLog(1040, QString());
        return;
    }
    // Owned by the main window, the dialog survives a toolbar key that replaces this panel.
    // Without a main window the panel itself is the owner and takes the dialog with it.
    auto* owner = main_mdl::MainWindow() ? static_cast<QWidget*>(main_mdl::MainWindow()) : this;
    dialog_ = new frmNewProg(owner);
    dialog_->setWindowTitle(item->text());
    dialog_->ShowProg(static_cast<std::int16_t>(cod));
    mrv::userlog::gbl_funcs::WriteUserLog(5062, GetText(272) + QLatin1Char('\t') + GetText(267) + QLatin1Char('\t') +
                                                    item->text());
}

// Checks run in order: a selected row, the delete right, then the user's confirmation. The
// database is touched only after all three.
void frmproglist::DeleteItm()
{
    QListWidgetItem* item = Lvw->currentItem();
    if (!item || !item->isSelected())
        return;
    const int cod = item->data(kCodeRole).toInt();
    auto& boxes = mrv::login::messageBoxes();
    if (!main_mdl::IsRoot() && !(ProgCol.value(cod).priv & ProgPrivs::kDelete)) {
        boxes.show(this, QMessageBox::Warning, windowTitle(), GetText(1043), QMessageBox::Ok);
        mrv::userlog::gbl_funcs::WriteUserLog(1043, QString());
        return;
    }
    // Closing the box or any answer but Yes keeps the program.
    if (boxes.show(this, QMessageBox::Question, windowTitle(), GetText(2013), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    C_Prog prog(main_mdl::Db());
    prog.DbCod = static_cast<std::int16_t>(cod);
    // On failure the row stays, nothing is logged as deleted and the service is not signalled.
    if (!prog.Delete()) {
        boxes.show(this, QMessageBox::Critical, windowTitle(), GetText(24052), QMessageBox::Ok);
        return;
    }
    // Logged before the item is deleted, because the name is read from it.
    mrv::userlog::gbl_funcs::WriteUserLog(5060, GetText(267) + QLatin1Char('\t') + item->text());
    // Deleting a QListWidgetItem also removes it from its list.
    delete item;
    // The recording service drops the deleted program's schedules only when
    // told to reload them.
    frmNewProg::SignalRefresh();
}

} // namespace mrv::scheduler

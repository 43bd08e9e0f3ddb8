/*
 * Shows one checkbox per user for the right to see a view or salvo, and saves the boxes as that
 * object's rights rows. Cod has to be set before setMode, which queries by it and fills the table;
 * RefreshData later reads the same table back and replaces the stored rows. In between, the table
 * is the only copy of the rights: column 0 holds the user key, column 1 the tick and the full
 * rights value.
 */
#include "views/frmprivs.h"

#include "mrvlang/mdl_ml.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/UserPrivileges.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mrv::client {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {
// The right that lists a view or salvo for a user.
constexpr std::int32_t kSees = 0x400000;
constexpr int kPrivRole = Qt::UserRole + 1;
} // namespace

frmprivs::frmprivs(mrv::brennix::C_DBConnection& connection, QWidget* parent) : QWidget(parent), db_(connection)
{
    setObjectName(QStringLiteral("frmprivs"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvwUsers = new QTableWidget(0, 2, this);
    lvwUsers->setObjectName(QStringLiteral("lvwUsers"));
    lvwUsers->setHorizontalHeaderLabels({GetTextOrEnglish(104), GetTextOrEnglish(20469)});
    lvwUsers->horizontalHeader()->setStretchLastSection(true);
    lvwUsers->verticalHeader()->hide();
    // RefreshData uses the text of column 0 as the user key, so cells must not be editable; the
    // checkboxes still respond to clicks.
    lvwUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lvwUsers);
}

void frmprivs::setMode(std::int32_t mode)
{
    mode_ = mode;
    // Emptied first so that a second call does not list users twice.
    lvwUsers->setRowCount(0);
    C_Rcd rcd;
    // Every user but root (who sees everything), with the object's row when
    // it has one.
    const Sql users = Sql("select sc.cod,sc.rtm,objpriv.priv from sc left join objpriv on (objpriv.usr=sc.cod and "
                          "objpriv.idObj=? and objpriv.ObjType=?) where sc.cod<>? order by sc.cod")
                      << Cod << static_cast<int>(objectType())
                      << QString::fromLatin1(mrv::brennix::modPrivileges::kRootUser);
    if (rcd.OpenRcd(users, db_, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const int row = lvwUsers->rowCount();
            lvwUsers->insertRow(row);
            lvwUsers->setItem(row, 0, new QTableWidgetItem(rcd.Values(0).toString()));
            // The left join gives null for a user without a row, which differs from a stored 0:
            // null falls back to the role, 0 means the right was withheld.
            const bool stored = !rcd.Values(2).isNull();
            const std::int32_t priv = stored ? rcd.Values(2).toInt() : 0;
            // Without a row of its own the user sees what the role lets see.
            const bool sees = stored ? (priv & kSees) != 0 : (rcd.Values(1).toInt() & kSees) != 0;
            auto* check = new QTableWidgetItem;
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            check->setCheckState(sees ? Qt::Checked : Qt::Unchecked);
            // Keeps the whole value, not just the tick, so that saving can carry the other bits
            // over.
            check->setData(kPrivRole, priv);
            lvwUsers->setItem(row, 1, check);
        }
    }
    rcd.CloseRcd();
}

std::int32_t frmprivs::RefreshData()
{
    if (Cod < 0)
        return -1;
    mrv::brennix::WriteTransaction t(db_);
    if (!t.begin())
        return -1;
    // Clearing the object's rows first lets the loop insert one per listed user without
    // duplicates; the transaction keeps both steps together.
    t.exec(Sql("delete from objpriv where idObj=? and ObjType=?") << Cod << static_cast<int>(objectType()));
    for (int row = 0; row < lvwUsers->rowCount(); ++row) {
        const QTableWidgetItem* check = lvwUsers->item(row, 1);
        // The other bits a row held stay as they were.
        std::int32_t priv = check->data(kPrivRole).toInt() & ~kSees;
        if (check->checkState() == Qt::Checked)
            priv |= kSees;
        // Unticked users get a row too: a stored 0x400003 becomes 3. From then on the row decides
        // for that user instead of the role.
        t.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (?,?,?,?)")
               << Cod << static_cast<int>(objectType()) << lvwUsers->item(row, 0)->text() << priv);
    }
    return t.commit() ? 0 : -1;
}

} // namespace mrv::client

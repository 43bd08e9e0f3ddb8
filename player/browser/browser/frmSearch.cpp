#include "browser/frmSearch.h"

#include "mrvlang/mdl_ml.h"

#include "mrvplayer/PlayerSession.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::player {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

frmSearch::frmSearch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    lvCams = new QTreeWidget(this);
    lvCams->setHeaderLabels({mrv::lang::mdl_ml::GetTextOrEnglish(20001)});
    lvCams->setRootIsDecorated(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvCams);
    resize(220, 400);
}

void frmSearch::LoadInfo()
{
    lvCams->clear();
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select cod,nm from ref where cod>=0 order by nm"), session::Db()) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        auto* item = new QTreeWidgetItem(lvCams, {rcd.Values(1).toString()});
        item->setData(0, Qt::UserRole, rcd.Values(0));
    }
    rcd.CloseRcd();
}

} // namespace mrv::player

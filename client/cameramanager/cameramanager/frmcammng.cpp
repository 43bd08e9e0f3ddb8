#include "cameramanager/frmcammng.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace mrv::client {

frmcammng::frmcammng(QWidget* parent)
    : ShellWindow(mrv::lang::mdl_ml::GetTextOrEnglish(176), parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("cameras"));
    layout->addWidget(list);
    resize(260, 400);
}

void frmcammng::Refresh(mrv::brennix::C_DBConnection& connection)
{
    auto* list = findChild<QListWidget*>(QStringLiteral("cameras"));
    list->clear();
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd("select nm from ref order by nm", connection, 3) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext())
        list->addItem(rcd.Values(0).toString());
}

} // namespace mrv::client

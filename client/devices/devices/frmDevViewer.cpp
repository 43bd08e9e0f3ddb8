/*
 * ShowDevice looks up the device's name through the connection given to setDBConn, so that call
 * must come first. Without a connection or a matching row it returns -1 and leaves Cod and the
 * title unchanged.
 */
#include "devices/frmDevViewer.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

namespace mrv::client {

frmDevViewer::frmDevViewer(QWidget* parent)
    : ShellWindow(mrv::lang::mdl_ml::GetTextOrEnglish(20002), parent)
{
}

std::int16_t frmDevViewer::ShowDevice(std::int16_t id)
{
    if (!db_)
        return -1;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select nm from netzemb where cod=?") << id, *db_, 3) != 0 || rcd.RECEOF())
        return -1;
    Cod = id;
    setWindowTitle(rcd.Values(0).toString());
    return 0;
}

void frmDevViewer::CropWnd() { resize(4860 / 15, 4155 / 15); }

} // namespace mrv::client

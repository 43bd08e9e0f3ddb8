#include "remote/frmAlarms.h"

#include "mrvlang/TranslateForm.h"

#include <QCloseEvent>

namespace mrv::player {

frmAlarms::frmAlarms(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAlarms"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("325"));
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmAlarms::closeEvent(QCloseEvent* event)
{
    emit CloseQuery();
    event->accept();
}

} // namespace mrv::player

/*
 * Fills a pop-up pick list from a camera record's activations and turns the picked row back into a
 * signal carrying its stored value and its text.
 */
#include "liveviewer/frmActivations.h"

#include "mrvwindows/IconTable.h"

#include "camera/C_DBCam.h"

#include <QListWidget>

namespace mrv::client {

frmActivations::frmActivations(QWidget* parent) : PopupPickList(parent)
{
    list()->setObjectName(QStringLiteral("lvwActivations"));
}

void frmActivations::DBCam(mrv::brennix::C_DBCam* record)
{
    if (!record)
        return;
    clearEntries();
    auto& activations = record->actvsCll();
    const QIcon icon = mrv::windows::IconTable::icon(QStringLiteral("activations"), QStringLiteral("viewer"));
    for (int i = 1; i <= activations.Count(); ++i)
        addEntry(activations.Item(i)->Nm, icon, QString::number(activations.Item(i)->actv));
    // An empty list keeps the height of one row, so the pop-up stays visible.
    resize(width(), std::max(1, activations.Count()) * kRowHeight + 4);
}

void frmActivations::picked(QListWidgetItem* entry)
{
    emit ActClick(entry->data(Qt::UserRole).toString(), entry->text());
}

} // namespace mrv::client

/*
 * Lists a camera's connection profiles as rows tagged with their number as text, and on a pick
 * turns that tag back into the number it emits.
 */
#include "liveviewer/ConnectionProfilePopup.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"

#include <QListWidget>

namespace mrv::client {

ConnectionProfilePopup::ConnectionProfilePopup(QWidget* parent) : PopupPickList(parent) {}

void ConnectionProfilePopup::DBCam(mrv::brennix::C_DBCam* record, std::int32_t ownSettingsText)
{
    if (!record)
        return;
    m_DBCam = record;
    // Emptied first, so that a second call replaces the rows instead of adding to them.
    clearEntries();
    const QIcon icon = mrv::windows::IconTable::icon(QStringLiteral("resolution"));
    const bool ownEntry = mrv::brennix::CGlobal::version() < 70;
    if (ownEntry)
        addEntry(mrv::lang::mdl_ml::GetTextOrEnglish(ownSettingsText), icon, QStringLiteral("0"));
    auto& profiles = record->CxProfilesCll();
    for (int i = 1; i <= profiles.Count(); ++i)
        addEntry(profiles.Item(i)->Nm, icon, QString::number(i));
    resize(width(), profiles.Count() * kRowHeight + (ownEntry ? 21 : 4));
}

void ConnectionProfilePopup::picked(QListWidgetItem* entry)
{
    // Stored before the signal, so that a slot of CxProfileClick already reads the new text from
    // chosenText().
    chosen_ = entry->text();
    emit CxProfileClick(static_cast<std::int16_t>(entry->data(Qt::UserRole).toString().toInt()));
}

} // namespace mrv::client

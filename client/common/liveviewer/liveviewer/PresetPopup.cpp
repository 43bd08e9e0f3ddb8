#include "liveviewer/PresetPopup.h"

#include "mrvwindows/IconTable.h"

#include "camera/C_DBCam.h"

#include <QListWidget>

namespace mrv::client {

void FillPositionsFromPresets(mrv::brennix::C_DBCam& record, const modCamPresets::PresetTable& presets)
{
    // "No presets" (one entry without a name) and an answer that could not be
    // read (no entry) say nothing about the positions: the stored ones stay.
    if (presets.empty() || (presets.size() == 1 && presets.front().Nm.trimmed().isEmpty()))
        return;
    record.ClearPositions();
    // A key the camera lists twice cannot be added: the presets before it
    // are the list.
    modCamPresets::AddToPositions(presets, record.positionsCll(), true);
}

PresetPopup::PresetPopup(QWidget* parent) : PopupPickList(parent) {}

void PresetPopup::DBCam(mrv::brennix::C_DBCam* record)
{
    if (!record)
        return;
    m_DBCam = record;
    clearEntries();
    auto& positions = record->positionsCll();
    if (positions.Count() == 0) {
        addEntry(QString(), QIcon(), QVariant());
        resize(width(), 19);
        return;
    }
    const QIcon icon = mrv::windows::IconTable::icon(QStringLiteral("prepos"));
    for (int i = 1; i <= positions.Count(); ++i)
        addEntry(positions.Item(i)->Nm, icon, QVariant::fromValue(static_cast<std::int16_t>(i)));
    resize(width(), positions.Count() * kRowHeight + 4);
}

void PresetPopup::picked(QListWidgetItem* entry)
{
    const QVariant tag = entry->data(Qt::UserRole);
    if (tag.isValid())
        emit PosClick(tag.value<std::int16_t>());
}

} // namespace mrv::client

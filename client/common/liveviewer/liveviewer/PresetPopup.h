#pragma once
// The preset pop-up of the live viewer: the camera's stored positions (or
// its own presets, loaded by the viewer); it only reports the one chosen.
#include "liveviewer/PopupPickList.h"

#include "mrvclient/modCamPresets.h"

#include <cstdint>

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::client {

// The record's positions become the camera's own presets (a table of one
// blank record, or none, leaves it without positions), up to the first key
// listed twice.
void FillPositionsFromPresets(mrv::brennix::C_DBCam& record, const modCamPresets::PresetTable& presets);

class PresetPopup : public PopupPickList {
    Q_OBJECT
public:
    explicit PresetPopup(QWidget* parent = nullptr);
    // Keeps the record and lists its positions (none: nothing happens); a
    // record without positions gives one empty entry, which only closes.
    void DBCam(mrv::brennix::C_DBCam* record);
    mrv::brennix::C_DBCam* dbCam() const { return m_DBCam; }

signals:
    // The chosen position's number (from 1) in the record's positions.
    void PosClick(std::int16_t index);

protected:
    void picked(QListWidgetItem* entry) override;

private:
    mrv::brennix::C_DBCam* m_DBCam = nullptr;
};

} // namespace mrv::client

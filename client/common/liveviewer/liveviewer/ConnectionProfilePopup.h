#pragma once
// The connection-profile pop-up of the live viewer: the camera's connection
// profiles (and, in older databases, its own settings first); it only
// reports the one chosen. What choosing one does to the camera is
// ConnectionProfileSwitch.
#include "liveviewer/PopupPickList.h"

#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::client {

class ConnectionProfilePopup : public PopupPickList {
    Q_OBJECT
public:
    explicit ConnectionProfilePopup(QWidget* parent = nullptr);
    // Keeps the record and lists its profiles (none: nothing happens). Before
    // database generation 70 the camera's own settings come first, tag 0.
    // `ownSettingsText`: the text number of that entry (459 in the client).
    void DBCam(mrv::brennix::C_DBCam* record, std::int32_t ownSettingsText = 459);
    mrv::brennix::C_DBCam* dbCam() const { return m_DBCam; }
    // The text of the entry chosen (for the user log), while the pop-up is
    // still loaded.
    QString chosenText() const { return chosen_; }

signals:
    void CxProfileClick(std::int16_t index);

protected:
    void picked(QListWidgetItem* entry) override;

private:
    mrv::brennix::C_DBCam* m_DBCam = nullptr;
    QString chosen_;
};

} // namespace mrv::client

#pragma once
// The connection-profile pop-up of the live viewer, and what choosing a
// profile does to the shown camera: its values go into the camera record in
// memory (never into the database) and the stream restarts on the new
// address.
#include "liveviewer/PopupPickList.h"

#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBCam;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class frmCxProfiles : public PopupPickList {
    Q_OBJECT
public:
    explicit frmCxProfiles(QWidget* parent = nullptr);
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

// The stream a profile switch asks for.
struct CxProfileStream {
    std::uint8_t coder = 0;      // encoder: high four bits of the stream type
    std::uint8_t kind = 0;       // stream kind: low four bits
    std::uint8_t resolution = 0; // the viewer's resolution from now on
    // False for a kind the camera gives no address for (beyond H.265): the
    // stream in use keeps running; mediaType and mediaUrl are then empty.
    bool restart = false;
    QString mediaType;
    QString mediaUrl;
};

// Applies connection profile `index` (1-based position in the record's
// profiles; below 1 the camera's own settings, re-read from the database) to
// the record's fields of the current mode (remote: Rmtstream, RmtQu, Rmtfs,
// Rmtcomp) and builds the stream's media type and address. `current`: the
// viewer's encoder, stream kind and resolution before the switch. An index
// beyond the profiles changes nothing and restarts the current stream.
CxProfileStream SwitchCxProfile(mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& cam, std::int16_t index,
                                bool remoteMode, const CxProfileStream& current);

} // namespace mrv::client

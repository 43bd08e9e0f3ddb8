#pragma once
// The properties window of one camera: a tab strip over the pages general,
// connection, recordings, positions, activations, security, alarms, image
// processing and privileges. It edits the record its opener hands it and
// never writes the database; the opener collects (RefreshData) and stores.
// Which tabs a camera gets follows its brand, PTZ, inputs and outputs, the
// database generation and the user; a condition that cannot be decided
// takes the tab away.
#include "cameraprops/PropertyHost.h"

#include <functional>

namespace mrv::client {

class CameraPropertiesWindow : public PropertyHost {
    Q_OBJECT
public:
    // Page places in the list (tags).
    enum Tag : int {
        General = 1,
        Connection,
        Recordings,
        Positions,
        Activations,
        Security,
        Alarms,
        ImageProc,
        Privileges,
    };

    // The real page of a place whose window lives in a module above this
    // one (positions, activations, alarms ...), set by the program at start;
    // without one the place keeps a placeholder page.
    using PageMaker = std::function<PropertyPage*()>;
    static PageMaker& pageMaker(Tag tag);

    explicit CameraPropertiesWindow(QWidget* parent = nullptr);
    ~CameraPropertiesWindow() override;

    // Kept for the next record binding.
    void setCam(mrv::quillon::C_Cam* cam) { cam_ = cam; }
    // Binds the camera: the pages in their order, then the tabs it gets.
    void setDBCam(mrv::brennix::C_DBCam* record);
    mrv::brennix::C_DBCam* DBCam() const { return dbCam_; }
    mrv::quillon::C_Cam* Cam() const { return cam_; }
    // Whether the operator has chosen the connection tab since the binding.
    bool ConnectionSet() const { return connectionSet_; }

protected:
    void onTabChosen(const QString& key) override;

private:
    mrv::quillon::C_Cam* cam_ = nullptr;
    mrv::brennix::C_DBCam* dbCam_ = nullptr;
    bool connectionSet_ = false;
};

// Set when the operator confirms the motion detection editor; read by the
// new-camera wizard after it updated a stored camera; cleared when a
// properties window goes.
extern bool g_MovDetChanged;

} // namespace mrv::client

#pragma once
// One page of a properties window (cameras and I/O devices alike). The host
// hands a page its driver object first and then the record it edits; binding
// fills the page and is no edit. RefreshData copies the page's values back
// into the record: 0 accepted, -1 refused (a refusal the operator can mend
// shows its own message first). Pages never write the database: the window's
// opener stores the record after every page has accepted.
#include "cameraprops/PageEditLogger.h"

#include <QWidget>

#include <cstdint>
#include <functional>

namespace mrv::brennix {
class C_DBCam;
class C_DBIODevice;
} // namespace mrv::brennix

namespace mrv::quillon {
class C_Cam;
class C_IODevice;
} // namespace mrv::quillon

namespace mrv::client {

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPage(QWidget* parent = nullptr);
    ~PropertyPage() override;

    // The driver objects, kept for the next record binding.
    void setCam(mrv::quillon::C_Cam* cam);
    void setDev(mrv::quillon::C_IODevice* dev);
    // Binds a record and fills the page from it; a page that serves no
    // devices stays unbound by setDBDev.
    void setDBCam(mrv::brennix::C_DBCam* record);
    void setDBDev(mrv::brennix::C_DBIODevice* record);
    // 0 accepted, -1 refused. A page never bound to a record answers for
    // what it edits itself (collectUnbound).
    std::int16_t RefreshData();

    mrv::quillon::C_Cam* Cam() const { return cam_; }
    mrv::quillon::C_IODevice* Dev() const { return dev_; }
    mrv::brennix::C_DBCam* DBCam() const { return dbCam_; }
    mrv::brennix::C_DBIODevice* DBDev() const { return dbDev_; }
    bool bound() const { return dbCam_ || dbDev_; }
    // True while a record is put into the controls.
    bool binding() const { return binding_ > 0; }
    PageEditLogger& editLog() { return editLog_; }

    // Runs `fill` as a binding: the controls' changes are no edits.
    void asBinding(const std::function<void()>& fill);

protected:
    // Fill the controls from the record (called inside the binding guard).
    virtual void bindCam(mrv::brennix::C_DBCam& record) { (void)record; }
    // Pages that serve devices override this; the default leaves the page
    // unbound, so it answers 0.
    virtual bool servesDevices() const { return false; }
    virtual void bindDev(mrv::brennix::C_DBIODevice& record) { (void)record; }
    // Copy the values into the bound record.
    virtual std::int16_t collectCam(mrv::brennix::C_DBCam& record) = 0;
    virtual std::int16_t collectDev(mrv::brennix::C_DBIODevice& record)
    {
        (void)record;
        return 0;
    }
    // A page that edits no camera or device record (a recording's
    // privileges) saves its own data here; by default it changes nothing.
    virtual std::int16_t collectUnbound() { return 0; }

private:
    mrv::quillon::C_Cam* cam_ = nullptr;
    mrv::quillon::C_IODevice* dev_ = nullptr;
    mrv::brennix::C_DBCam* dbCam_ = nullptr;
    mrv::brennix::C_DBIODevice* dbDev_ = nullptr;
    int binding_ = 0;
    PageEditLogger editLog_;
};

// Whether the logged-in user may change how the camera's picture is
// processed and analysed (motion detection, image processing): root always;
// another user needs both the coarse and the fine right in the record's
// privileges, and a user without an entry there has neither.
bool UserMayProcessImage(mrv::brennix::C_DBCam& record);

} // namespace mrv::client

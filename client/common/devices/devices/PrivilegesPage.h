#pragma once
// The per-user rights page of the properties windows: it edits the bound
// camera's or device's privilege collection, which the record's store
// writes.
#include "cameraprops/PropertyPage.h"

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::privs {
class frmprivs;
}

namespace mrv::client {

class PrivilegesPage : public PropertyPage {
    Q_OBJECT
public:
    explicit PrivilegesPage(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);
    mrv::privs::frmprivs* editor() const { return privs_; }

protected:
    bool servesDevices() const override { return true; }
    void bindCam(mrv::brennix::C_DBCam& record) override;
    void bindDev(mrv::brennix::C_DBIODevice& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectDev(mrv::brennix::C_DBIODevice& record) override;

private:
    mrv::privs::frmprivs* privs_;
};

} // namespace mrv::client

#pragma once
// The properties of one I/O device on seven pages (general, connection,
// inputs, activations, security, alarms, privileges), shown inside the new
// I/O device wizard. Every page is bound to the same record; confirming asks
// each page in list order to write its fields into the record, and the
// wizard then stores it. Databases of level 70 and later keep access rights
// per user instead of the access password: the security tab goes (its page
// still answers), and only root with logins on sees the privileges tab.
#include "cameraprops/PropertyHost.h"

#include <functional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class frmIODevProps : public PropertyHost {
    Q_OBJECT
public:
    enum Tag : int { General = 1, Connection, Inputs, Activations, Security, Alarms, Privileges };

    explicit frmIODevProps(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);

    // The device's driver; set before the record.
    void setIODev(mrv::quillon::C_IODevice* driver) { driver_ = driver; }
    mrv::quillon::C_IODevice* IODev() const { return driver_; }
    // Binds the record to every page; the tabs follow the database level
    // and the user.
    void setDBDev(mrv::brennix::C_DBIODevice* record);
    mrv::brennix::C_DBIODevice* DBDev() const { return record_; }
    // Kept for callers.
    bool NewDev = false;
    // The operator chose the connection tab since the record was bound.
    bool ConnectionSet() const { return connectionSet_; }

protected:
    void onTabChosen(const QString& key) override;

private:
    mrv::quillon::C_IODevice* driver_ = nullptr;
    mrv::brennix::C_DBIODevice* record_ = nullptr;
    bool connectionSet_ = false;
};

} // namespace mrv::client

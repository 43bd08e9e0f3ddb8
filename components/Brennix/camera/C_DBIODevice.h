#pragma once
// The record of one network I/O alarm device: a row of table netzemb, its
// output activations (refactvs rows under ccam = -(code) - 1), its virtual
// inputs (vzembin rows with a negative id) and per-user privileges. Works
// through the C_DBConnection it is given, locally or remotely alike.
#include "camera/IODeviceProperties.h"
#include "records/C_Actvs.h"
#include "records/C_Inputs.h"
#include "records/Collection.h"
#include "records/UserPrivileges.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace mrv::brennix {

class C_DBConnection;

// Brands of I/O devices.
enum DEVBRAND : std::int32_t { MOXA = 0 };

class C_DBIODevice {
public:
    using Actvs = Collection<C_Actvs>;
    using Inputs = Collection<C_Inputs>;

    C_DBIODevice();
    ~C_DBIODevice();
    C_DBIODevice(const C_DBIODevice&) = delete;
    C_DBIODevice& operator=(const C_DBIODevice&) = delete;

    std::int16_t DbDevID = -1;
    QString Nm;
    double Id = 0; // coded MAC address, as the camera record's
    QString Brand;
    QString Model;
    QString ip;
    std::int32_t Port = 0; // 0..65535
    QString usr;
    QString Pwd;
    QString RS;
    bool al = false;

    // The device's model properties, created on first use (by the factory
    // of setIODevicePropertiesFactory).
    IODeviceProperties& DevProps();
    void setDevProps(std::shared_ptr<IODeviceProperties> value) { devProps_ = std::move(value); }
    Actvs& actvsCll() { return actvs_; }
    void setDBConn(C_DBConnection* connection) { conn_ = connection; }
    C_DBConnection* DBConn() const { return conn_; }
    QString Url() const;

    // 0 loaded (or a database without devices), -1 failed.
    std::int16_t LoadDevice(std::int16_t DbId);
    void ClearActvs() { actvs_.Clear(); }
    // Stores a new device and its child rows in one transaction: 0, or -1
    // when nothing was written.
    std::int16_t AddDevToDb();
    // Rewrites the device's row (not its identity, brand, model or address)
    // and its child rows in one transaction: 0 or -1.
    std::int16_t UpdateDev();
    UserPrivCollection& UserPrivCll() { return userPrivs_; }
    bool PrivChanged = false;
    void ClearUserPrivs() { UserPrivileges::Clear(userPrivs_); }
    void LoadUserPrivs();
    Inputs& inputsCll() { return inputs_; }
    void ClearInputs() { inputs_.Clear(); }

    const QString& lastError() const { return lastError_; }

private:
    bool writeChildRows(class WriteTransaction& tx, int code);

    C_DBConnection* conn_ = nullptr;
    std::shared_ptr<IODeviceProperties> devProps_;
    Actvs actvs_;
    Inputs inputs_;
    UserPrivCollection userPrivs_;
    QString lastError_;
};

} // namespace mrv::brennix

#include "devices/DeviceDriver.h"

#include "Quillon/C_IODevice.h"
#include "camera/C_DBIODevice.h"
#include "mrv/netzemb/MRVNetZEMBControl.h"
#include "mrv/url/Url.h"

namespace mrv::client {

std::unique_ptr<mrv::quillon::C_IODevice> MakeDeviceDriver(const mrv::brennix::C_DBIODevice& record,
                                                           const DeviceRelay& relay)
{
    auto driver = std::make_unique<mrv::quillon::C_IODevice>();
    const QString brand = record.Brand.toUpper();
    if (brand == QLatin1String("MOXA") || brand == QLatin1String("MORVANE"))
        driver->setBrand(brand);
    driver->setModel(record.Model);
    driver->setRemoteMode(relay.mode);
    driver->setRemoteIP(relay.ip);
    driver->setRemotePort(relay.port);
    driver->setRemotePwd(relay.password);
    driver->setUseProxy(relay.useProxy);
    driver->setRemotePortProxy(relay.portProxy);
    driver->LoadCfgFromDb();
    driver->setip(record.ip);
    driver->setPort(record.Port);
    driver->setUsr(record.usr);
    driver->setPwd(record.Pwd);
    return driver;
}

void SetUpStateControl(mrv::netzemb::MRVNetZEMBControl& control, mrv::quillon::C_IODevice& driver,
                       const QString& dispatcher)
{
    control.setDispatcher(dispatcher);
    control.setUsername(driver.Usr());
    control.setPassword(driver.Pwd());
    control.setURL(
        QString::fromStdString(mrv::url::withoutCredentials(driver.IOReadStateConnectionString().toStdString())));
    control.setReconnect(true);
    control.setNetworkTimeout(20000);
}

} // namespace mrv::client

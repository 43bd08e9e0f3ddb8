#pragma once
// What the device manager learns before its main window shows: the command
// line (items joined by "$", fields by "#"), the mode (local, or remote
// through another installation's command channel and perhaps a relay), the
// device to edit, and the address and login under which that device answers
// HTTP.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mrv::brennix {
class C_DBIODevice;
}

namespace mrv::kestrani {

struct StartUpState {
    bool RemoteMode = false;
    QString RemoteHost;
    std::int32_t RemotePort = 900;
    QString RemotePassword;
    QString DispatcherAddress; // relay of every HTTP request, remote mode only
    std::int32_t DeviceId = 0;
    // The LOGIN item's user and password (the password read from standard
    // input when the item says "-"); checked at start while logins are on.
    bool HasLogin = false;
    QString LoginUser;
    QString LoginPassword;
};

// The items of an argument text: cut at every "$"; empty items dropped.
QStringList SplitCommandLine(const QString& text);

// Whether the program's arguments ask for its usage text ("--help", "-h",
// "-?" or "/?") instead of a start.
bool AsksForUsage(const QStringList& arguments);

// Reads the items (their "-" password fields already replaced, see
// LoginHandOff::ReadPasswords) into *state, left to right, a later item
// overwriting an earlier one. Item names compare without case; unknown items
// are ignored. False, with *error naming the item, for a number field that
// is empty, not a number or beyond 32 bits, or a DEVID without its code.
bool ParseCommandLine(const QStringList& items, StartUpState& state, QString* error = nullptr);

// The host under which the device answers: the installation's own host for
// the virtual module (the remote host in remote mode), otherwise the record's
// address with an "MRVP(...)" wrapper taken off.
QString DeviceAddress(const mrv::brennix::C_DBIODevice& device, const StartUpState& state);

// Where and as whom the device is asked.
struct DeviceEndpoint {
    QString address;
    int port = 80;
    QString user;
    QString password;
};

// The record's address, port and login; the installation's own virtual
// module, stored without a login, is asked with the module's configured one.
DeviceEndpoint EndpointOf(const mrv::brennix::C_DBIODevice& device, const StartUpState& state);

// "http://[user:password@]address:port" + path, the port always written (the
// transfer's form) or left out when it is 80 (the load's form). User and
// password are percent-encoded: the query control takes them out of the URL
// and hands them to the HTTP layer apart, so they never travel in a request
// line or reach a log.
QString DeviceUrl(const DeviceEndpoint& device, const QString& path, bool alwaysPort);

} // namespace mrv::kestrani

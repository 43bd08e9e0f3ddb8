/*
 * Turns the start-up text into a StartUpState, and device records into addresses, logins and HTTP
 * URLs. SplitCommandLine cuts the text at '$'; ParseCommandLine cuts each item at '#' and writes
 * what it finds into the state. EndpointOf then combines a device record with that state, so the
 * state has to be filled first for REMOTE to affect a virtual module's address. DeviceUrl works
 * from the finished endpoint alone.
 */
#include "kestrani/StartUp.h"

#include "camera/C_DBIODevice.h"
#include "mrv/url/Url.h"
#include "mrv/vzemb/ModuleSettings.h"

#include <limits>

namespace mrv::kestrani {
namespace {

// Parses as 64 bits first, so a number too large for 32 bits is refused and not cut: 2147483648
// fails. On failure out keeps its value.
bool toInt32(const QString& field, std::int32_t& out)
{
    bool ok = false;
    const qlonglong v = field.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QString encoded(const QString& text)
{
    return QString::fromStdString(mrv::url::encode(text.toStdString()));
}

} // namespace

QStringList SplitCommandLine(const QString& text)
{
    QStringList items = text.split(QLatin1Char('$'));
    items.removeAll(QString());
    return items;
}

bool AsksForUsage(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?") ||
            a == QLatin1String("/?"))
            return true;
    return false;
}

// Items take effect one by one, so those before a refused item stay in the state. Unknown names
// are passed over, and a repeated DEVID overwrites the earlier one.
bool ParseCommandLine(const QStringList& items, StartUpState& state, QString* error)
{
    for (const QString& item : items) {
        const QStringList f = item.split(QLatin1Char('#'));
        if (f.isEmpty() || (f.size() == 1 && f[0].isEmpty()))
            continue;
        const QString name = f[0].toUpper();
        // A missing field reads as empty text. A REMOTE with too few fields is therefore refused
        // at its port, while a LOGIN without a password is accepted with an empty one.
        const auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
        if (name == QLatin1String("DEVID")) {
            if (f.size() < 2 || !toInt32(f[1], state.DeviceId))
                return refuse(error, QStringLiteral("DEVID needs the device code as a whole number"));
        } else if (name == QLatin1String("REMOTE")) {
            // Parsed into a local first, so a refused REMOTE leaves the remote settings as they
            // were.
            std::int32_t port = 0;
            if (!toInt32(field(3), port))
                return refuse(error, QStringLiteral("REMOTE needs the command server's port as a whole number"));
            state.RemoteMode = true;
            state.RemoteHost = field(2);
            state.RemotePort = port;
            state.RemotePassword = field(4);
            // Without exactly "1" in field 5, DispatcherAddress keeps what it held.
            // REMOTE##host#8000#pw#1#addr sets it to addr.
            if (field(5) == QLatin1String("1"))
                state.DispatcherAddress = field(6);
        } else if (name == QLatin1String("LOGIN")) {
            state.HasLogin = true;
            state.LoginUser = field(1);
            state.LoginPassword = field(2);
        }
    }
    return true;
}

namespace {

bool isVirtualModule(const mrv::brennix::C_DBIODevice& device)
{
    return device.Model.compare(QLatin1String("MORVANE VIRTUAL ZEMB"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString DeviceAddress(const mrv::brennix::C_DBIODevice& device, const StartUpState& state)
{
    if (isVirtualModule(device))
        return state.RemoteMode ? state.RemoteHost : QStringLiteral("localhost");
    QString address = device.ip;
    if (address.contains(QLatin1String("MRVP("))) {
        address = address.mid(4);
        address.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    }
    return address;
}

DeviceEndpoint EndpointOf(const mrv::brennix::C_DBIODevice& device, const StartUpState& state)
{
    DeviceEndpoint e;
    e.address = DeviceAddress(device, state);
    e.port = device.Port;
    e.user = device.usr;
    e.password = device.Pwd;
    if (isVirtualModule(device) && !state.RemoteMode && e.user.isEmpty() && e.password.isEmpty()) {
        // The database's own row of the installation's module carries no
        // login; the module answers under the one of its settings.
        const mrv::vzemb::ModuleSettings module = mrv::vzemb::ModuleSettings::read();
        e.user = QString::fromStdString(module.user);
        e.password = QString::fromStdString(module.password);
    }
    return e;
}

QString DeviceUrl(const DeviceEndpoint& device, const QString& path, bool alwaysPort)
{
    QString url = QStringLiteral("http://");
    if (!device.user.isEmpty() || !device.password.isEmpty())
        url += encoded(device.user) + QLatin1Char(':') + encoded(device.password) + QLatin1Char('@');
    url += device.address;
    if (alwaysPort || device.port != 80)
        url += QLatin1Char(':') + QString::number(device.port);
    return url + path;
}

} // namespace mrv::kestrani

// Properties windows, web pages and the camera-in-view dialog of the camera
// manager.
#include "cameramanager/CamMngCommands.h"
#include "cameramanager/CamMngDetail.h"

#include "Gavrel/CGavrel.h"
#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"

#include "CHawkridge.h"

#include "mrv/url/Url.h"

namespace mrv::client::cammng {

using detail::KindName;
using detail::Log;
using detail::Refuse;
using detail::Text;
using mrv::brennix::Sql;
using mrv::brennix::WriteTransaction;

std::optional<QUrl> PageUrl(const QString& host, std::int32_t port, const QString& path)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || port < 1 || port > 65535)
        return std::nullopt;
    QString p = path.trimmed();
    if (!p.isEmpty() && !p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    // A user name and password written into the address never reach the
    // browser (nor its history); what is left must be exactly the host and
    // port given, so an address that carries a path or port of its own is
    // refused rather than opened somewhere else.
    const std::string text = mrv::url::withoutCredentials(
        (QStringLiteral("http://") + h + QLatin1Char(':') + QString::number(port) + p).toStdString());
    mrv::url::Parts parts;
    if (!mrv::url::split(text, parts) || parts.hasUserInfo || parts.host.empty() || parts.port != port)
        return std::nullopt;
    const QString hostOnly = h.mid(h.lastIndexOf(QLatin1Char('@')) + 1);
    if (QString::fromStdString(parts.host).compare(hostOnly, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.port() != port)
        return std::nullopt;
    return url;
}

std::optional<QUrl> CameraPageUrl(C_DBConnection& connection, std::int16_t camera)
{
    mrv::brennix::C_DBCam cam;
    cam.setDBConn(&connection);
    if (cam.LoadCamera(camera) != 0)
        return std::nullopt;
    // The direct address, also for a camera reached through the relay: the
    // page is the camera's own.
    mrv::hawkridge::CHawkridge model;
    model.setBrand(cam.Brand.toUpper().toStdString());
    model.setModel(cam.Model().toStdString());
    model.LoadProperties();
    return PageUrl(cam.ip, cam.Port, QString::fromStdString(model.AdminURL()));
}

std::optional<QUrl> DevicePageUrl(C_DBConnection& connection, std::int16_t device)
{
    mrv::brennix::C_DBIODevice dev;
    dev.setDBConn(&connection);
    if (dev.LoadDevice(device) != 0 || dev.DbDevID != device)
        return std::nullopt;
    mrv::gavrel::CGavrel model;
    model.setBrand(dev.Brand.toStdString());
    model.setModel(dev.Model.toStdString());
    model.LoadProperties();
    return PageUrl(dev.ip, dev.Port, QString::fromStdString(model.AdminURL()));
}

bool OpenPage(C_DBConnection& connection, const User& user, const Hooks& hooks, ObjectKind kind,
              const ListItem& item)
{
    if (kind != ObjectKind::Camera && kind != ObjectKind::Device)
        return false;
    if (!HasRight(connection, user, kind, item.code, kPropertiesRight)) {
        Refuse(hooks, 5067, Text(422));
        return false;
    }
    const std::optional<QUrl> url =
        kind == ObjectKind::Camera ? CameraPageUrl(connection, item.code) : DevicePageUrl(connection, item.code);
    if (!url || !hooks.openUrl || !hooks.openUrl(*url))
        return false;
    Log(hooks, 5062, Text(422) + QLatin1Char('\t') + KindName(kind) + QLatin1Char('\t') + item.text.trimmed());
    return true;
}

bool OpenProperties(C_DBConnection& connection, const User& user, const Hooks& hooks, ObjectKind kind,
                    std::int16_t code, const QString& name)
{
    if (!HasRight(connection, user, kind, code, kPropertiesRight)) {
        Refuse(hooks, 1001, QString());
        return false;
    }
    Window window = Window::CameraProperties;
    switch (kind) {
    case ObjectKind::Camera:
        window = Window::CameraProperties;
        break;
    case ObjectKind::Device:
        window = Window::DeviceProperties;
        break;
    case ObjectKind::View:
        window = Window::ViewProperties;
        break;
    case ObjectKind::Salvo:
        window = Window::SalvoProperties;
        break;
    }
    if (!hooks.openWindow || !hooks.openWindow(window, code))
        return false;
    Log(hooks, 5062, Text(272) + QLatin1Char('\t') + KindName(kind) + QLatin1Char('\t') + name);
    return true;
}

std::int16_t UpdateCamInView(C_DBConnection& connection, std::int16_t view, std::int16_t camera,
                             std::optional<std::int16_t> profileId, std::optional<std::int32_t> position)
{
    WriteTransaction t(connection);
    if (!t.begin())
        return -1;
    if (profileId)
        t.exec(Sql("update vrcam set profileid=? where cvr=? and ccam=?")
               << static_cast<int>(*profileId) << static_cast<int>(view) << static_cast<int>(camera));
    if (position)
        t.exec(Sql("update vrcam set tm=? where cvr=? and ccam=?")
               << *position << static_cast<int>(view) << static_cast<int>(camera));
    return t.commit() ? 0 : -1;
}

bool EditCamInView(C_DBConnection& connection, const User& user, const Hooks& hooks, std::int16_t view,
                   const QString& viewName, const ListItem& camera, std::int32_t position,
                   const QString& profileName, std::int32_t itemCount)
{
    if (!HasRight(connection, user, ObjectKind::View, view, kPropertiesRight)) {
        Refuse(hooks, 1001, QString());
        return false;
    }
    if (!hooks.camInViewDialog)
        return false;
    const QString text = Text(272) + QLatin1Char('\t') + Text(144) + QLatin1Char('\t') + camera.text +
                         QLatin1Char('\t') + Text(640) + QLatin1Char('\t') + viewName;
    Log(hooks, 5070, text);
    const std::int32_t start = position >= 1 && position <= itemCount ? position : 1;
    const std::optional<CamInViewChoice> choice =
        hooks.camInViewDialog(camera.code, viewName, start, itemCount, profileName);
    bool changed = false;
    if (choice) {
        const std::optional<std::int32_t> newPosition =
            choice->position != position ? std::optional<std::int32_t>(choice->position) : std::nullopt;
        changed = UpdateCamInView(connection, view, camera.code, choice->profileId, newPosition) == 0;
        if (hooks.refill)
            hooks.refill();
        if (changed)
            Log(hooks, 5071, text);
    }
    Log(hooks, 5074, text);
    return changed;
}

} // namespace mrv::client::cammng

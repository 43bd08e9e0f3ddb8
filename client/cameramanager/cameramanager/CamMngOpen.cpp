// Opening cameras and devices from the camera manager: by stream type or
// connection profile, by double click and all at once.
#include "cameramanager/CamMngCommands.h"
#include "cameramanager/CamMngDetail.h"

#include <QStringList>

#include <array>

namespace mrv::client::cammng {

using detail::Log;
using detail::Text;

namespace {

struct StreamCode {
    const char* code;
    std::uint8_t type;
    const char* label;
};

// The stream codes of the "CamVideo" menu keys. A multicast stream is
// logged as one, so the log tells what the operator actually opened.
constexpr std::array<StreamCode, 7> kStreamCodes{{
    {"MJPEGUC", 0, "MJPEG"},
    {"MPEG4UC", 3, "MPEG4 Unicast"},
    {"MPEG4MC", 4, "MPEG4 Multicast"},
    {"H264UC", 5, "H264 Unicast"},
    {"H264MC", 6, "H264 Multicast"},
    {"MXPEGUC", 7, "MXPEG Unicast"},
    {"MXPEGMC", 8, "MXPEG Multicast"},
}};

const StreamCode* findStream(const QString& code)
{
    for (const StreamCode& s : kStreamCodes)
        if (code == QLatin1String(s.code))
            return &s;
    return nullptr;
}

// The access check of a list command; a refusal is counted (and from the
// third in a row logged) under `kind` and the item's text.
bool passes(C_DBConnection& connection, const User& user, const Hooks& hooks, QChar letter, const ListItem& item,
            bool useUnlockList, std::int16_t* failures)
{
    switch (CheckAccess(connection, user, letter, item.code, hooks, useUnlockList)) {
    case Access::Open:
        return true;
    case Access::Accepted:
        if (failures)
            *failures = 0;
        return true;
    case Access::Refused:
        if (failures)
            CountRefusal(*failures, hooks,
                         (letter == QLatin1Char('I') ? detail::KindName(ObjectKind::Device)
                                                     : detail::KindName(ObjectKind::Camera)) +
                             QLatin1Char('\t') + item.text);
        return false;
    case Access::Missing:
        return false;
    }
    return false;
}

std::int16_t showCamera(const Hooks& hooks, std::int16_t camera, std::uint8_t mode, std::int16_t profile)
{
    return hooks.showCamViewer ? hooks.showCamViewer(camera, mode, 255, false, true, profile) : std::int16_t(-1);
}

std::int16_t showDevice(const Hooks& hooks, std::int16_t device)
{
    return hooks.showDevViewer ? hooks.showDevViewer(device, true) : std::int16_t(-1);
}

void restore(const Hooks& hooks)
{
    if (hooks.restoreWindow)
        hooks.restoreWindow();
}

} // namespace

std::optional<std::uint8_t> StreamMode(const QString& streamCode, int encoder)
{
    const StreamCode* s = findStream(streamCode);
    if (!s || encoder < 0 || encoder > 15)
        return std::nullopt;
    return static_cast<std::uint8_t>(16 * encoder + s->type);
}

QString StreamLogLabel(const QString& streamCode)
{
    const StreamCode* s = findStream(streamCode);
    return s ? QString::fromLatin1(s->label) : QString();
}

bool OpenCamWithStream(C_DBConnection& connection, const User& user, const Hooks& hooks, const ListItem& camera,
                       const QString& key, std::int16_t& failures)
{
    const QStringList parts = key.split(QLatin1Char('#'));
    if (parts.size() < 3)
        return false;
    bool ok = false;
    const int encoder = parts.at(2).toInt(&ok);
    const std::optional<std::uint8_t> mode = ok ? StreamMode(parts.at(1), encoder) : std::nullopt;
    if (!mode)
        return false;
    // Asked every time: a stream of another kind is a new decision.
    if (!passes(connection, user, hooks, QLatin1Char('C'), camera, false, &failures))
        return false;
    restore(hooks);
    if (showCamera(hooks, camera.code, *mode, -1) == -1)
        return false;
    Log(hooks, 5062,
        StreamLogLabel(parts.at(1)) + QLatin1Char('\t') + Text(144) + QLatin1Char('\t') + camera.text.trimmed());
    return true;
}

bool OpenCamWithProfile(C_DBConnection& connection, const User& user, const Hooks& hooks, const ListItem& camera,
                        const QString& key, const QString& profileName, std::int16_t& failures)
{
    const QStringList parts = key.split(QLatin1Char('#'));
    bool ok = false;
    const int position = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
    if (!ok || position < 1 || position > 32767)
        return false;
    if (!passes(connection, user, hooks, QLatin1Char('C'), camera, false, &failures))
        return false;
    restore(hooks);
    if (showCamera(hooks, camera.code, 255, static_cast<std::int16_t>(position)) == -1)
        return false;
    Log(hooks, 5058,
        Text(859) + QLatin1Char('\t') + profileName + QLatin1Char('\t') + Text(144) + QLatin1Char('\t') +
            camera.text.trimmed());
    return true;
}

bool OpenItem(C_DBConnection& connection, const User& user, const Hooks& hooks, const ListItem& item,
              std::int16_t& failures)
{
    if (IsViewImage(item.image))
        return false;
    if (IsDeviceImage(item.image)) {
        if (!passes(connection, user, hooks, QLatin1Char('I'), item, true, &failures))
            return false;
        restore(hooks);
        return showDevice(hooks, item.code) != -1;
    }
    if (!passes(connection, user, hooks, QLatin1Char('C'), item, true, &failures))
        return false;
    restore(hooks);
    // The single pop-up viewer first when the settings ask for it (kind 1:
    // the camera manager), else a new viewer.
    if (hooks.showPopupCamViewer && hooks.showPopupCamViewer(item.code, 1) != -1)
        return true;
    return showCamera(hooks, item.code, 255, -1) != -1;
}

int OpenAllItems(C_DBConnection& connection, const User& user, const Hooks& hooks, const QList<ListItem>& items)
{
    restore(hooks);
    int opened = 0;
    for (const ListItem& item : items) {
        if (IsViewImage(item.image))
            continue;
        const bool device = IsDeviceImage(item.image);
        // A refused password or a row deleted meanwhile skips only this
        // item; the prompt's failures are not counted here.
        if (passes(connection, user, hooks, device ? QLatin1Char('I') : QLatin1Char('C'), item, true, nullptr) &&
            (device ? showDevice(hooks, item.code) : showCamera(hooks, item.code, 255, -1)) != -1)
            ++opened;
        if (hooks.processEvents && !hooks.processEvents())
            break;
    }
    return opened;
}

} // namespace mrv::client::cammng

// The new-item commands of the camera manager: each opens the creation
// window of the subsystem that owns the object.
#include "cameramanager/CamMngCommands.h"
#include "cameramanager/CamMngDetail.h"

#include <array>

namespace mrv::client::cammng {

namespace {

struct NewCommand {
    NewItem item;
    const char* key;
    Window window;
    std::int32_t refusal; // text and user-log event of a refusal
    std::int32_t logText; // the menu item's caption
};

constexpr std::array<NewCommand, 5> kCommands{{
    {NewItem::Camera, "NewCam", Window::NewCamera, 1002, 101},
    {NewItem::VirtualCamera, "NewVirtualCam", Window::NewVirtualCamera, 1002, 839},
    {NewItem::View, "NewGroup", Window::NewView, 1003, 167},
    {NewItem::Salvo, "NewSalvo", Window::NewSalvo, 1003, 515},
    {NewItem::Device, "NewZEMB", Window::NewDevice, 1002, 647},
}};

} // namespace

std::optional<NewItem> NewItemOfKey(const QString& key)
{
    for (const NewCommand& c : kCommands)
        if (key == QLatin1String(c.key))
            return c.item;
    return std::nullopt;
}

bool StartNew(NewItem item, const User& user, const Hooks& hooks)
{
    const NewCommand* command = nullptr;
    for (const NewCommand& c : kCommands)
        if (c.item == item)
            command = &c;
    if (!command)
        return false;
    if (!user.mayEdit()) {
        if (hooks.warn)
            hooks.warn(detail::Text(901), detail::Text(command->refusal));
        detail::Log(hooks, command->refusal, QString());
        return false;
    }
    if (!hooks.openWindow || !hooks.openWindow(command->window, -1))
        return false;
    detail::Log(hooks, 5068, detail::Text(command->logText));
    return true;
}

} // namespace mrv::client::cammng

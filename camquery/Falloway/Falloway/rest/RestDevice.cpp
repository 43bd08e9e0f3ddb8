// PTZ, I/O, status, device and user documents.
#include "Falloway/rest/CDeviceInfo.h"
#include "Falloway/rest/CIOPortData.h"
#include "Falloway/rest/CIOPortStatus.h"
#include "Falloway/rest/CPTZData.h"
#include "Falloway/rest/CPTZPresetList.h"
#include "Falloway/rest/CPTZStatus.h"
#include "Falloway/rest/CResponseStatus.h"
#include "Falloway/rest/CUser.h"

namespace mrv::falloway::resthikvision {

// CAbsoluteHigh
int CAbsoluteHigh::Reset()
{
    elevation = azimuth = absoluteZoom = 0;
    return 0;
}
void CAbsoluteHigh::writeMembers(pugi::xml_node root)
{
    AddIntElement(root, "elevation", elevation);
    AddIntElement(root, "azimuth", azimuth);
    AddIntElement(root, "absoluteZoom", absoluteZoom);
}
void CAbsoluteHigh::readMembers(pugi::xml_node root)
{
    GetIntElement(root, "elevation", elevation);
    GetIntElement(root, "azimuth", azimuth);
    GetIntElement(root, "absoluteZoom", absoluteZoom);
}

// CRelative
int CRelative::Reset()
{
    positionX = positionY = relativeZoom = 0;
    return 0;
}
void CRelative::writeMembers(pugi::xml_node root)
{
    AddIntElement(root, "positionX", positionX);
    AddIntElement(root, "positionY", positionY);
    AddIntElement(root, "relativeZoom", relativeZoom);
}
void CRelative::readMembers(pugi::xml_node root)
{
    GetIntElement(root, "positionX", positionX);
    GetIntElement(root, "positionY", positionY);
    GetIntElement(root, "relativeZoom", relativeZoom);
}

// CPTZData
int CPTZData::Reset()
{
    AbsoluteHigh.reset();
    Relative.reset();
    pan = tilt = zoom = 0;
    return 0;
}
void CPTZData::writeMembers(pugi::xml_node root)
{
    if (!AbsoluteHigh && !Relative) {
        AddIntElement(root, "pan", pan);
        AddIntElement(root, "tilt", tilt);
        AddIntElement(root, "zoom", zoom);
        return;
    }
    if (AbsoluteHigh)
        AddObjectElement(root, *AbsoluteHigh);
    if (Relative)
        AddObjectElement(root, *Relative);
}
void CPTZData::readMembers(pugi::xml_node root)
{
    GetNested(root, "AbsoluteHigh", AbsoluteHigh);
    GetNested(root, "Relative", Relative);
    GetIntElement(root, "pan", pan);
    GetIntElement(root, "tilt", tilt);
    GetIntElement(root, "zoom", zoom);
}

// CPTZStatus
int CPTZStatus::Reset()
{
    AbsoluteHigh.reset();
    return 0;
}
void CPTZStatus::writeMembers(pugi::xml_node root)
{
    if (AbsoluteHigh)
        AddObjectElement(root, *AbsoluteHigh);
}
void CPTZStatus::readMembers(pugi::xml_node root)
{
    GetNested(root, "AbsoluteHigh", AbsoluteHigh);
}

// CPTZPreset
int CPTZPreset::Reset()
{
    enabled = false;
    id = 0;
    presetName.clear();
    return 0;
}
void CPTZPreset::writeMembers(pugi::xml_node root)
{
    AddBoolElement(root, "enabled", enabled);
    AddIntElement(root, "id", id);
    AddTextElement(root, "presetName", presetName);
}
void CPTZPreset::readMembers(pugi::xml_node root)
{
    GetBoolElement(root, "enabled", enabled);
    GetIntElement(root, "id", id);
    GetTextElement(root, "presetName", presetName);
}

// CPTZPresetList
int CPTZPresetList::Reset()
{
    presets.clear();
    return 0;
}
void CPTZPresetList::writeMembers(pugi::xml_node root)
{
    for (auto& preset : presets)
        AddObjectElement(root, *preset);
}
void CPTZPresetList::readMembers(pugi::xml_node root)
{
    GetList(root, "PTZPreset", presets);
}

// CIOPortData
int CIOPortData::Reset()
{
    outputState.clear();
    return 0;
}
void CIOPortData::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "outputState", outputState);
}
void CIOPortData::readMembers(pugi::xml_node root)
{
    GetTextElement(root, "outputState", outputState);
}

// CIOPortStatus
int CIOPortStatus::Reset()
{
    ioPortID = 0;
    ioPortType.clear();
    ioState.clear();
    hasIoState = false;
    return 0;
}
void CIOPortStatus::writeMembers(pugi::xml_node root)
{
    AddIntElement(root, "ioPortID", ioPortID);
    AddTextElement(root, "ioPortType", ioPortType);
    AddTextElement(root, "ioState", ioState);
}
void CIOPortStatus::readMembers(pugi::xml_node root)
{
    GetIntElement(root, "ioPortID", ioPortID);
    GetTextElement(root, "ioPortType", ioPortType);
    hasIoState = GetTextElement(root, "ioState", ioState) == 0;
}

// CResponseStatus
int CResponseStatus::Reset()
{
    requestURL.clear();
    statusCode = 0;
    statusString.clear();
    return 0;
}
void CResponseStatus::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "requestURL", requestURL);
    AddIntElement(root, "statusCode", statusCode);
    AddTextElement(root, "statusString", statusString);
}
void CResponseStatus::readMembers(pugi::xml_node root)
{
    GetTextElement(root, "requestURL", requestURL);
    GetIntElement(root, "statusCode", statusCode);
    GetTextElement(root, "statusString", statusString);
}

// CDeviceInfo
namespace {
struct DeviceField {
    const char* name;
    std::string CDeviceInfo::*text;
};
constexpr DeviceField kDeviceTexts[] = {
    {"deviceName", &CDeviceInfo::deviceName},
    {"deviceDescription", &CDeviceInfo::deviceDescription},
    {"deviceLocation", &CDeviceInfo::deviceLocation},
    {"systemContact", &CDeviceInfo::systemContact},
    {"model", &CDeviceInfo::model},
    {"serialNumber", &CDeviceInfo::serialNumber},
    {"macAddress", &CDeviceInfo::macAddress},
    {"firmwareVersion", &CDeviceInfo::firmwareVersion},
    {"firmwareReleaseDate", &CDeviceInfo::firmwareReleaseDate},
    {"bootVersion", &CDeviceInfo::bootVersion},
    {"bootReleasedDate", &CDeviceInfo::bootReleasedDate},
    {"hardwareVersion", &CDeviceInfo::hardwareVersion},
};
} // namespace

int CDeviceInfo::Reset()
{
    for (const auto& f : kDeviceTexts)
        (this->*f.text).clear();
    deviceID = 0;
    return 0;
}
void CDeviceInfo::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "deviceName", deviceName);
    AddIntElement(root, "deviceID", deviceID);
    for (const auto& f : kDeviceTexts)
        if (std::string_view(f.name) != "deviceName")
            AddTextElement(root, f.name, this->*f.text);
}
void CDeviceInfo::readMembers(pugi::xml_node root)
{
    GetIntElement(root, "deviceID", deviceID);
    for (const auto& f : kDeviceTexts)
        GetTextElement(root, f.name, this->*f.text);
}

// CUser
int CUser::Reset()
{
    id = 0;
    userName.clear();
    password.clear();
    priority.clear();
    ipAddress.clear();
    macAddress.clear();
    userLevel.clear();
    return 0;
}
void CUser::writeMembers(pugi::xml_node root)
{
    AddIntElement(root, "id", id);
    AddTextElement(root, "userName", userName);
    const std::pair<const char*, const std::string*> optional[] = {
        {"password", &password}, {"priority", &priority}, {"ipAddress", &ipAddress},
        {"macAddress", &macAddress}, {"userLevel", &userLevel}};
    for (const auto& [name, value] : optional)
        if (!value->empty())
            AddTextElement(root, name, *value);
}
void CUser::readMembers(pugi::xml_node root)
{
    GetIntElement(root, "id", id);
    GetTextElement(root, "userName", userName);
    GetTextElement(root, "priority", priority);
    GetTextElement(root, "ipAddress", ipAddress);
    GetTextElement(root, "macAddress", macAddress);
    GetTextElement(root, "userLevel", userLevel);
}

} // namespace mrv::falloway::resthikvision

#pragma once
// The rules of the camera control that need no pipeline: how a stream
// address becomes a stream client code and transport, the pan-tilt-zoom
// command texts for mouse clicks and wheel turns, the read-out region, the
// motion pacing taken from the motion props and the renderer a render mode
// asks for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mrv::camctrl {

enum CameraBrandsEnum : std::int32_t {
    CB_AXIS = 0, CB_PANASONIC = 1, CB_SONY = 2, CB_BOSCH = 3, CB_CANON = 4, CB_MOBOTIX = 5, CB_FILE = 6,
    CB_PELCO = 7, CB_VIVOTEK = 8, CB_ACTI = 9, CB_CISCO = 10, CB_HONEYWELL = 11, CB_DLINK = 12, CB_ARECONT = 13,
    CB_PLANET = 14, CB_SAMSUNG = 15, CB_TRUEN = 16, CB_3S = 17, CB_SIQURA = 18, CB_LILIN = 19,
    CB_HIKVISION = 20, CB_GRANDSTREAM = 21, CB_XTS = 22, CB_FLIR = 23, CB_ONVIF = 24, CB_APEXIS = 25,
};
enum RenderModesEnum : std::int32_t { RM_GDI = 0, RM_DDRAW = 1, RM_DIRECTDRAW = 2, RM_DIRECT2D = 3, RM_DIRECT3D = 4, RM_NULL = 5 };
enum AudioFormatsEnum : std::int32_t { AF_G711 = 0, AF_G721 = 1, AF_G723 = 2, AF_UNKNOWN = 3 };

// The control's make number for a camera's make text (the driver key kept
// with the camera, upper case, compared exactly), from the make's row of the
// camera makes (mrv/makes); CB_AXIS for any other.
std::int32_t CamCtrlBrandOf(const std::string& makeText);

// What the connection thread makes of the control's addresses.
struct ConnectionPlan {
    bool ok = false;          // false: unknown scheme
    bool snapshot = false;    // scheme began with "snap"
    std::int32_t transport = 0;
    std::int32_t clientCode = 0;
    std::string url;          // scheme://rest, credentials removed
    std::string audioUrl;     // empty, "http://..." or "vuvez"
    bool audioOnlyClient = false;
};
ConnectionPlan PlanConnection(const std::string& mediaUrl, std::int32_t brand, bool relay,
                              const std::string& audioReceiveUrl, bool audio);
// Transport type for a scheme without relay; 0 when unknown.
std::int32_t TransportOfScheme(const std::string& scheme);
// Stream client code for a control make (without relay).
std::int32_t ClientCodeOf(std::int32_t brand, const std::string& mediaUrl, std::int32_t transport);

// One pan-tilt-zoom request for the camera query object, and an optional
// request sent `pendingDelayMs` later (stop commands).
struct PtzCommand {
    bool send = false;
    std::int32_t queryBrand = 0;
    std::string text;
    std::string pending;
    int pendingDelayMs = 0;
};
// x, y in the client area of w x h; W x H the picture; mirrored when the
// picture is flipped left-right.
PtzCommand ClickCommand(std::int32_t brand, const std::string& ptzUrl, const std::string& mediaUrl, int x, int y,
                        int w, int h, int pictureW, int pictureH, bool mirrored);
PtzCommand WheelCommand(std::int32_t brand, const std::string& ptzUrl, int zDelta);
// An 8-byte Pelco P message as 16 upper-case hex digits. bits: 1 left,
// 2 right, 4 up, 8 down, 16 tele, 32 wide; none gives the stop message.
std::string PelcoPMessage(int address, int bits, int panSpeed, int tiltSpeed);
// "?" or "&" after the URL, looking from after "query.cgi?pwd=" when present.
char Separator(const std::string& ptzUrl);

// The audio format code of raw PCM (sample rate in Hz, channels, bits per
// sample): 5 + (bytes per sample - 1) << 9 + (channels - 1) << 11 + rate
// code << 13, as a 16-bit value; AF_UNKNOWN for a rate without a code.
short PcmAudioFormat(std::int32_t rate, std::int32_t channels, std::int32_t bits);

// The kept props of the fisheye dewarp filter (24 bytes): mode, pan, tilt,
// horizontal and vertical field of view (degrees), circle scale k.
struct DewarpProps {
    std::int32_t mode = 0;
    float pan = 0, tilt = 0, hfov = 0, vfov = 0, k = 1;
};
// Reads the props from `bytes` (missing bytes stay at their defaults).
DewarpProps DewarpPropsOf(const std::uint8_t* bytes, std::size_t length);
// A click at (x, y) of the w x h client area on a W x H picture steers the
// views; false when the props say nothing can be steered (no field of view).
bool DewarpClick(DewarpProps& p, int x, int y, int w, int h, int pictureW, int pictureH);
// A wheel turn narrows (zDelta > 0) or widens the views by 5 degrees.
bool DewarpWheel(DewarpProps& p, int zDelta, int pictureW, int pictureH);

// Region of a read-out; negative/zero sizes pick the centre or the rest of
// the picture. The result always lies inside the picture (empty when the
// picture is empty).
struct Region {
    int left = 0, top = 0, width = 0, height = 0;
};
Region ReadOutRegion(int left, int top, int width, int height, int pictureW, int pictureH);

// Motion props: the analysis rate of byte 3 and the special mode. A rate of
// 0 counts as 2 frames per second. `rateByte` is what the filter gets.
struct MotionPacing {
    int intervalMs = 500;
    bool special = false;
    std::uint8_t rateByte = 2;
};
MotionPacing MotionPacingOf(std::uint8_t byte3);

// The renderer a set-up makes for the control's RenderMode and the
// RenderMode value of the control's registry key (none without the key): its
// type (0 the default window kind, 1 the intermediate-buffer kind, 3, 4, 5
// the others, 6 the null one) and the Overlay it leaves.
struct RendererChoice {
    int type = 1;
    short overlay = 0;
};
RendererChoice RendererOf(std::int32_t renderMode, std::optional<std::uint32_t> registryValue);

} // namespace mrv::camctrl

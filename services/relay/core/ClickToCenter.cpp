#include "ClickToCenter.h"

#include "CCamInfo.h"

#include <cctype>
#include <cstdio>

namespace mrv::relay {
namespace {

std::string joined(const std::string& base, const std::string& parameters)
{
    return base + (base.find('?') == std::string::npos ? "?" : "&") + parameters;
}

std::string format(const char* pattern, int a, int b, int c = 0, int d = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

bool has(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

} // namespace

std::string ClickToCenterCommand(const std::string& ptzUrl, const std::string& streamPath, int make, int x, int y,
                                 int width, int height)
{
    // A picture without a size has no point to centre on.
    if (width == 0 || height == 0)
        return {};
    std::string command;
    switch (make) {
    case 0:
    case 17:
        command = joined(ptzUrl, format("imagewidth=%d&imageheight=%d&center=%d,%d", width, height, x, y));
        break;
    case 1: {
        std::string base = ptzUrl;
        if (const auto pos = base.find("/cgi-bin/camctrl2"); pos != std::string::npos) {
            base.replace(pos, 17, "/cgi-bin/camctrl");
            command = joined(base, format("PAN=%d&TILT=%d", x * 10 / width - 5, y * 8 / height - 4));
        } else if (has(base, "/cgi-bin/camctrl")) {
            command = joined(base, format("center_x=%d&center_y=%d&resolution=640", x * 640 / width, y * 480 / height));
        } else {
            command = joined(base, format("Direction=Direct&Width=%d&Height=%d&NewPosition.x=%d&NewPosition.y=%d", width,
                                          height, x, y));
        }
        break;
    }
    case 2: {
        std::string suffix;
        if (has(streamPath, "/jpeg") || has(streamPath, "/mjpeg"))
            suffix = ",jpeg";
        else if (has(streamPath, "/mpeg4"))
            suffix = ",mpeg4";
        else if (has(streamPath, "/mpeg2"))
            suffix = ",mpeg2";
        else if (has(streamPath, "/h264"))
            suffix = ",h264";
        else if (has(streamPath, "/image") && streamPath.size() > 6 && std::isdigit(static_cast<unsigned char>(streamPath[6])))
            suffix = std::string(",image") + streamPath[6];
        command = joined(ptzUrl, format("AreaZoom=%d,%d,0,0", x - width / 2, y - height / 2) + suffix);
        break;
    }
    case 4: {
        const int pan = x * 200 / width - 100;
        const int tilt = 100 - y * 200 / height;
        command = has(ptzUrl, "/control.cgi?") ? ptzUrl + format("&pan=v%+i&tilt=v%+i", pan, tilt)
                                               : ptzUrl + format("/OperateCameraOnScreen?pan=%i&tilt=%i", pan, tilt);
        break;
    }
    case 5:
        command = joined(ptzUrl, format("x=%i&y=%i&mode=0", x, y));
        break;
    default:
        break;
    }
    return command.substr(0, 255);
}

std::string GetClickToCenterQuery(const CCamInfo& camera, int x, int y, int width, int height)
{
    return camera.BuildRelayQuery(
        ClickToCenterCommand(camera.PtzUrl(), camera.StreamPath(), camera.Make(), x, y, width, height), false);
}

} // namespace mrv::relay

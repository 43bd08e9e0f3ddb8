#pragma once
// A camera driver set up from a loaded camera record: what every program that
// talks to a recorded camera through its driver copies over.
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::brennix {

class C_DBCam;

// Address (the resolved device address of an "ONVIF(...)" record), HTTP and
// RTSP ports, login, channels, model and extra options.
void SetCamFromDBCam(const C_DBCam& record, quillon::C_Cam& cam);

} // namespace mrv::brennix

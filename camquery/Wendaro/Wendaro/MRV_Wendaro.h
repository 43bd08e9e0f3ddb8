#pragma once
// The ONVIF client: one object talks to one device at a time. Every
// operation returns 0 on success; the answer text of the last successful
// operation is then available through answer() (also the object's first data
// member, m_answer). Failures are -1 (refused, SOAP fault, unknown profile or
// preset) or a WinINet error number of the HTTP layer (12002 time-out, 12017
// cancelled, 12029 no connection ...).
//
// Answer texts:
//   GetMAC            the first interface's hardware address
//   GetModel          manufacturer, a blank, model
//   GetPresets        one "token|name\r\n" line per preset
//   SetPreset         the preset's token
//   GetVideoConfig    "camera: %d\nprofile: %d\nvideocodec: %s\nresolution: %dx%d\nfps: %d\nbitrate: %d\ngovlen: %d\n"
//   Reboot            the device's message
//   GetDate           "utc=YYYYMMDDThhmmss\r\ntimezone=%s\r\ndst=0|1\r\nntp=0|1"
//   other operations  "OK"
// Cameras and profiles are numbered from 1: camera N picks the profiles of
// the N-th video source (0: all profiles), profile N the N-th of those. A
// stream string's "profile=" is the stream index the drivers write instead:
// 0 the first profile, 1 the second ...
#include <cstdint>

namespace mrv::wendaro {

class MRV_Wendaro {
public:
    virtual int SetCredentials(const char* user, const char* password) = 0;
    virtual int SetAddress(const char* host, uint16_t port) = 0;
    // Any thread: a running operation ends at once with 12017, and so does
    // every later one until Rearm().
    virtual int Cancel() = 0;
    virtual int GetMAC() = 0;
    virtual int GetModel() = 0;
    virtual int Reserved() = 0;
    // Signed speeds in percent of full speed (-100..100); all 0 stops.
    virtual int ContinuousMove(int camera, int pan, int tilt, int zoom) = 0;
    virtual int GetPresets(int camera) = 0;
    virtual int GotoPreset(int camera, const char* token) = 0;
    virtual int DeletePreset(int camera, const char* token) = 0;
    // An empty token makes a new preset.
    virtual int SetPreset(int camera, const char* name, const char* token) = 0;
    // Output numbers from 1 (0 is the first output too); state 0 off.
    virtual int SetOutput(int output, int state) = 0;
    virtual int GetVideoConfig(int camera, int profile) = 0;
    // codec: 0 JPEG, 2 MPEG-4, 3 H.264, 255 unchanged; resolution "WxH" or
    // empty; fps, bitrate (kbit/s) and GOV length change only when above 0.
    virtual int SetVideoConfig(int camera, int profile, uint8_t codec, const char* resolution, int fps, int bitrate,
                               int govLength) = 0;
    virtual int Reboot() = 0;
    virtual int GetDate() = 0;
    // utc: "YYYYMMDDThhmmss" (ignored with ntp), timezone: a POSIX TZ text
    // or empty to keep the device's.
    virtual int SetDate(int ntp, const char* utc, const char* timezone, int dst) = 0;
    // Resolves a suite stream URL "scheme://[user:password@]host:port/onvifvideo?
    // [camera=N&]profile=I[&forcecodec=C][&httpport=P]" (I from 0) into the device's
    // stream address with the suite's scheme and the URL's credentials.
    // `length` is the buffer's size in, the text's length out.
    virtual int ResolveStreamUrl(const char* url, char* buffer, int* length) = 0;
    // Empty: the system's default proxy settings.
    virtual int SetProxy(const char* proxy) = 0;
    virtual int SetTimeout(int milliseconds) = 0;
    // Clears an earlier Cancel; until then every operation ends with 12017.
    virtual int Rearm() = 0;

    const char* answer() const { return m_answer; }

protected:
    MRV_Wendaro() = default;
    virtual ~MRV_Wendaro() = default;
    friend void DeleteWendaro(MRV_Wendaro*);

    const char* m_answer = "";
};

MRV_Wendaro* CreateWendaro();
void DeleteWendaro(MRV_Wendaro* client);

} // namespace mrv::wendaro

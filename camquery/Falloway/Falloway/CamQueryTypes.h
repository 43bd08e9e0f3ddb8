#pragma once
// Enumerations of the camera query object. Result codes other than 0 and -1
// are WinINet error numbers (mrv::camhttp::wininet).
#include <camhttp/HttpConnection.h>

#include <cstdint>

namespace mrv::falloway {

enum CAMBRANDENUM : int32_t {
    CB_NONE = 0,
    CB_AXIS = 1,
    CB_SONY = 2,
    CB_PANASONIC = 3,
    CB_BOSCH = 4,
    CB_CANON = 5,
    CB_MOBOTIX = 6,
    CB_PELCO = 7,
    CB_EQUITEL = 8,
    CB_CISCO = 9,
    CB_HONEYWELL = 10,
    CB_DLINK = 11,
    CB_ARECONT = 12,
    CB_PLANET = 13,
    CB_SAMSUNG = 14,
    CB_HIKVISION = 15,
    CB_ONVIF = 16,
    CB_ZTE = 17,
};

enum RETURNTYPES : int32_t {
    RTPE_STRING = 0,
    RTPE_BYTEARRAY = 1,
};

enum HTTPMETHOD : int32_t {
    HTTP_GET = 0,
    HTTP_PUT = 1,
    HTTP_POST = 2,
    HTTP_DELETE = 3,
};

// COM-style status of the query object's members.
constexpr long S_OK = 0;
constexpr long S_FALSE = 1;

namespace wininet = mrv::camhttp::wininet;

} // namespace mrv::falloway

#pragma once
// Enumerations of the camera query object and the result codes its handlers
// share. Result codes other than 0 and -1 are WinINet error numbers, kept so
// that callers (camera detection, the relay) can tell failures apart.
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

// WinINet error numbers the HTTP layer reports.
namespace wininet {
constexpr int32_t kTimeout = 12002;             // ERROR_INTERNET_TIMEOUT
constexpr int32_t kInternalError = 12004;       // ERROR_INTERNET_INTERNAL_ERROR
constexpr int32_t kInvalidUrl = 12005;          // ERROR_INTERNET_INVALID_URL
constexpr int32_t kUnrecognizedScheme = 12006;  // ERROR_INTERNET_UNRECOGNIZED_SCHEME
constexpr int32_t kNameNotResolved = 12007;     // ERROR_INTERNET_NAME_NOT_RESOLVED
constexpr int32_t kOperationCancelled = 12017;  // ERROR_INTERNET_OPERATION_CANCELLED
constexpr int32_t kCannotConnect = 12029;       // ERROR_INTERNET_CANNOT_CONNECT
constexpr int32_t kConnectionAborted = 12030;   // ERROR_INTERNET_CONNECTION_ABORTED
constexpr int32_t kConnectionReset = 12031;     // ERROR_INTERNET_CONNECTION_RESET
constexpr int32_t kInvalidServerResponse = 12152; // ERROR_HTTP_INVALID_SERVER_RESPONSE
constexpr int32_t kSecureChannelError = 12157;  // ERROR_INTERNET_SECURITY_CHANNEL_ERROR
} // namespace wininet

} // namespace mrv::falloway

#pragma once
// The header of an RCP+ message as the client reports a reply's: 16 bytes,
// packed.
#include <cstdint>

namespace rcpplus {

#pragma pack(push, 1)
struct RCPPHEADER {
    std::uint16_t tag = 0;
    std::uint8_t datatype = 0;
    std::uint8_t rw = 0;            // 0 write, 1 read
    std::uint8_t action = 0;        // low seven bits: 0 request, 1 reply, 2 message, 3 error
    std::uint8_t reserved = 0;
    std::uint16_t clientid = 0;
    std::uint32_t sessionid = 0;
    std::uint16_t numeric = 0;      // the number (line, input, camera) the tag is read or written for
    std::uint16_t payloadlength = 0;
};
#pragma pack(pop)
static_assert(sizeof(RCPPHEADER) == 16);

// Data types.
enum : std::uint8_t { RCP_T_FLAG = 0x00, RCP_T_OCTET = 0x01, RCP_T_WORD = 0x02, RCP_T_DWORD = 0x08,
                      RCP_P_OCTET = 0x0C, RCP_P_STRING = 0x10 };
// Actions.
enum : std::uint8_t { RCP_ACTION_REQUEST = 0, RCP_ACTION_REPLY = 1, RCP_ACTION_MESSAGE = 2, RCP_ACTION_ERROR = 3 };

} // namespace rcpplus

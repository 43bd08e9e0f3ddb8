#pragma once
// The I/O device record of a web session: opens a device of the session and
// tells its state stream address, credentials and its input and output
// records; a later instance made from the saved state builds the address
// that switches an output.
#include "Fulbrisk/CHelperBase.h"

namespace mrv::fulbrisk {

class CIODevHelper : public CHelperBase {
public:
    static constexpr const char* kProgId = "Fulbrisk.CIODevHelper";
    CIODevHelper() : CHelperBase("CIODevHelper") {}

    std::int32_t OpenDevice(std::int16_t device);
    std::int32_t SaveState(std::string& state) { return saveState(state); }
    std::int32_t RestoreState(const std::string& state) { return restoreState(state); }

    std::string GetUrl();
    std::string GetUser();
    std::string GetPassword();
    std::string GetProxy();
    std::string GetRelayChain();
    // Byte arrays; nothing when the server gives no byte array. Numbering:
    // four 32-bit values; inputs: 140-byte records; outputs: 148-byte records.
    std::optional<Bytes> GetNumbering();
    std::optional<Bytes> GetInputs();
    std::optional<Bytes> GetOutputs();

    std::string GetOutputUrl(std::int32_t device, std::int32_t port, std::int32_t on);
};

} // namespace mrv::fulbrisk

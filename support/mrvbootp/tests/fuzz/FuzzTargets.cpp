// Fuzz entry of the address requests: any datagram a device on the network
// sends to UDP port 67, read as the listener reads it (at most 1024 bytes).
#include "mrv/bootp/BootpRequest.h"

#include "mrv/fuzz/FuzzEntry.h"

namespace {

int fuzzBootpRequest(const std::uint8_t* data, std::size_t size)
{
    if (size > mrv::bootp::kMaxDatagram)
        size = mrv::bootp::kMaxDatagram;
    const auto r = mrv::bootp::parseRequest(data, size);
    // A listed address names whole bytes of the field, never more than it holds.
    if (r && (r->hardwareAddress.size() > mrv::bootp::kHardwareAddressField * 3 ||
              (!r->hardwareAddress.empty() && (r->hardwareAddress.size() + 1) % 3 != 0)))
        __builtin_trap();
    if (r && !r->hardwareAddress.empty() &&
        mrv::bootp::parseEthernetAddress(r->hardwareAddress).has_value() != (r->hardwareAddress.size() == 17))
        __builtin_trap();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(BootpRequest, fuzzBootpRequest);

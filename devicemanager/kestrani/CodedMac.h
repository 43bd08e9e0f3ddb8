#pragma once
// The MAC address that the refid columns of the camera and I/O device tables
// hold as an 8-byte floating-point number: the first six bytes of its
// little-endian image are the address.
#include <string>

namespace mrv::kestrani {

// "00:1B:2C:03:04:FF": the six bytes as upper-case hexadecimal pairs.
std::string MacText(double coded);

} // namespace mrv::kestrani

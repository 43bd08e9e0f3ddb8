#pragma once
// One connection (stream) profile of a camera (a row of cxprofiles).
#include <QString>

#include <cstdint>

namespace mrv::brennix {

// Which of the four stream settings a profile sets (bits, combined).
enum CxProfilesFlags : std::int32_t {
    CPFStreamType = 1,
    CPFResolution = 2,
    CPFFrameRate = 4,
    CPFCompression = 8,
};
// The default profile sets all four.
inline constexpr std::int32_t kCxProfileAllFlags = CPFStreamType | CPFResolution | CPFFrameRate | CPFCompression;

// Stream type numbers of StreamType (and of a camera's stream settings).
enum StreamTypes : std::uint8_t {
    stMJPEG = 0, stMPEG2 = 1, stMPEG2Multicast = 2, stMPEG4 = 3, stMPEG4Multicast = 4, stH264 = 5,
    stH264Multicast = 6, stMxPEG = 7, stMxPEGMulticast = 8, stH265 = 9, stH265Multicast = 10,
};

struct C_CxProfile {
    std::uint8_t StreamType = 0;  // stream
    std::uint8_t FrameRate = 0;   // fs
    std::uint8_t Compression = 0; // comp
    std::uint8_t Resolution = 0;  // qu: index into the model's resolutions
    bool RemoteDefault = false;   // remotedefault
    std::int32_t Flags = 0;       // flags (CxProfilesFlags)
    QString Nm;                   // nm; "##DEFAULT##" for the default profile
    bool Dispatch = false;        // dispatch
    std::int32_t ProfileId = 0;   // id; 0 carries the camera's own settings
};

} // namespace mrv::brennix

#pragma once
// One line of the camera model database: 39 fields separated by ';'.
#include <cstdint>
#include <string>
#include <string_view>

namespace mrv::hawkridge {

constexpr int kModelRecordFields = 39;

// The values of one model, in the order of the line's fields. A default
// object holds what a new model record object starts with.
struct ModelRecord {
    std::string brand;                // 0
    std::string model;                // 1
    bool hasPTZ = false;              // 2
    std::int16_t numOfCams = 0;       // 3
    std::string resolutions0;         // 4  "*"-separated, last element the default (from 1)
    std::string resolutions1;         // 5
    std::int16_t maxFR0 = 0;          // 6
    std::int16_t maxFR1 = 0;          // 7
    std::uint8_t httpApiVersion = 0;  // 8
    std::string adminURL;             // 9
    bool hasIO = false;               // 10
    bool hasMPEG2 = false;            // 11
    bool hasMPEG4 = false;            // 12
    bool hasH264 = false;             // 13
    bool hasH265 = false;             // 14
    bool hasMJPEG = false;            // 15
    bool hasMxPEG = false;            // 16
    bool hasMulticast = false;        // 17
    bool hasBuiltInAudio = false;     // 18
    std::int16_t portCam = 0;         // 19
    std::int32_t genCapabilities = 0; // 20
    std::int16_t iconNumber = 0;      // 21
    bool invertOutput = false;        // 22
    bool invertInput = false;         // 23
    std::int16_t outputPulseLen = 0;  // 24
    std::string inittabProgs;         // 25
    bool use2Dirs = false;            // 26
    bool fwDepend = false;            // 27
    std::string progPath;             // 28
    std::int16_t capabilities = 0;    // 29
    std::int32_t mjpegCaps = 0;       // 30
    std::int32_t mpeg4Caps = 0;       // 31
    std::int32_t h264Caps = 0;        // 32
    std::int32_t h265Caps = 0;        // 33
    std::int32_t mxpegCaps = 0;       // 34
    std::int16_t encoders = 0;        // 35
    bool hasBackLight = false;        // 36 (a number, true when not 0)
    bool hasIrCutFilter = false;      // 37
    bool hasIrLight = false;          // 38
};

// Sets the fields of `record` from `line` in field order and stops at the
// first field that is missing or is not a number of its width. Returns the
// number of fields taken: kModelRecordFields when the line is complete.
// A flag is true exactly when its field is "1".
int parseModelRecord(std::string_view line, ModelRecord& record);

} // namespace mrv::hawkridge

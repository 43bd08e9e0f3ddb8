#pragma once
// The language texts that differ between the operator client's I/O device
// viewer and the alarm console's copy.
#include <cstdint>

namespace mrv::client {

struct DevViewerTexts {
    std::int32_t activation = 136; // an output activation (event 5073)
    std::int32_t port = 103;       // default port texts, event 5064
    std::int32_t noSource = 526;   // the virtual module's inputs without a source
    static DevViewerTexts Client() { return {}; }
    static DevViewerTexts AlarmConsole() { return {548, 5334, 152}; }
};

} // namespace mrv::client

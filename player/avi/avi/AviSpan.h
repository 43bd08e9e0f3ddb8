#pragma once
// What both AVI exports are told of the span they write: the recording,
// read through a reader of the export's own, the marks and the file.
#include <QString>

#include <cstdint>
#include <string>

namespace mrv::avi {

struct AviSpan {
    std::string fileName;
    bool remote = false;
    std::string remoteHost;
    std::int32_t remotePort = 0;
    std::string remotePassword;
    // Marks, frames counted from 1.
    std::int32_t iniFrame = 0;
    std::int32_t finFrame = 0;
    bool hasAudio = false;
    QString outPath;
    // The largest file written; 32-bit sizes allow 4 GiB.
    std::int64_t maxFileBytes = 0xFFFFFFFFLL;
};

} // namespace mrv::avi

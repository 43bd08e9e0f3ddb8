#pragma once
// The link to the handheld that the export window drives: where the
// handheld viewer's program folder is, and its program stopped and started.
#include <QString>

#include <cstdint>

namespace mrv::client::settings {

// The link to the handheld, with the calls the export makes.
class HandheldLink {
public:
    virtual ~HandheldLink() = default;
    // The handheld's program folder: -2 no handheld set up, -1 it cannot be
    // reached, 0 found.
    virtual std::int32_t CEGetAppPath(QString* folder) = 0;
    // 2 when the folder can be written.
    virtual std::int32_t CEPathProps(const QString& folder) = 0;
    virtual void CEStopProcess(const QString& name) = 0;
    virtual void CEDeleteFile(const QString& file) = 0;
    // 0 when started.
    virtual std::int32_t CEStartProcess(const QString& file) = 0;
};

} // namespace mrv::client::settings

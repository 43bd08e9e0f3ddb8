#pragma once
// The handheld as a mounted folder (registry value HandheldFolder of the
// suite's key); its program is started and stopped by the device itself, so
// those steps do nothing here.
#include "settings/HandheldLink.h"

#include <QString>

#include <cstdint>

namespace mrv::client::settings {

// The mounted-folder handheld.
class FolderHandheld : public HandheldLink {
public:
    static constexpr const char* kRegistryValue = "HandheldFolder";
    std::int32_t CEGetAppPath(QString* folder) override;
    std::int32_t CEPathProps(const QString& folder) override;
    void CEStopProcess(const QString&) override {}
    void CEDeleteFile(const QString& file) override;
    std::int32_t CEStartProcess(const QString&) override { return 0; }
};

} // namespace mrv::client::settings

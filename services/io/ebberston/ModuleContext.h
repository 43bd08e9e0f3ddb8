#pragma once
// What every part of the module service shares: the one shared block, the
// installation folder that holds "alarm_app", "bufferd.conf" and the
// programs the alarm actions may start ("scripts/"), the settings, and the
// lock that lets one upload at a time replace a file.
#include "mrv/vzemb/ModuleSettings.h"
#include "mrv/vzemb/SharedBlock.h"

#include <filesystem>
#include <mutex>

namespace mrv::ebberston {

using CVZEMBIPC = vzemb::SharedBlock;

struct ModuleContext {
    CVZEMBIPC& ipc;
    std::filesystem::path home;
    vzemb::ModuleSettings settings;
    std::mutex uploadMutex;

    std::filesystem::path alarmApp() const { return home / "alarm_app"; }
    std::filesystem::path bufferConf() const { return home / "bufferd.conf"; }
    std::filesystem::path scripts() const { return home / "scripts"; }
};

} // namespace mrv::ebberston

#pragma once
// The installation's shared folders and the mode each has: the set-up
// (mrvtool init, a service's -install: InstallationFolder::ensureLayout)
// makes them, a program that makes one missing gives it that mode
// (makeSiteFolders), and no program changes them.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mrv::platform {

struct LayoutFolder {
    std::string relative; // to the installation folder; "" is the folder itself
    mode_t mode;
};

std::vector<LayoutFolder> siteLayout();

// The mode of `folder` when it is one of the layout's.
std::optional<mode_t> siteLayoutMode(const std::filesystem::path& folder);

} // namespace mrv::platform

#pragma once
// Where the suite's installation lives: the folder named by MORVANE_HOME, else
// the parent of the folder that holds the running executable. It holds the
// database file, config.ini, log/, tmp/, run/, registry/ and lang/.
#include <filesystem>
#include <string>
#include <string_view>

namespace mrv::platform {

class InstallationFolder {
public:
    // The resolved installation folder (absolute, no trailing slash).
    static std::filesystem::path root();
    // Joins a path written the Windows way ("\log\", "\tmp\def.lng", "LOG")
    // onto the root: backslashes become '/', and the folder "LOG" is "log".
    static std::filesystem::path path(std::string_view windowsStylePath);
    static std::filesystem::path logDir();      // root/log
    static std::filesystem::path tmpDir();      // root/tmp
    static std::filesystem::path runDir();      // root/run (locks, mailslots, pid files)
    static std::filesystem::path registryDir(); // root/registry
    static std::filesystem::path langDir();     // root/lang
    // Creates the standard sub-folders when missing; returns false with a
    // message in *error when one cannot be created.
    static bool ensureLayout(std::string* error = nullptr);
    // Folder of the running executable.
    static std::filesystem::path executableDir();
    // Folder of the shared library or executable that contains `address`
    // (for files that ship beside a library, such as the model database).
    static std::filesystem::path moduleDirOf(const void* address);
};

} // namespace mrv::platform

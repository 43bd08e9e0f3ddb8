#pragma once
// File existence and deletion, locally or (Remote True) on the publishing
// service; the remote side is not available in this build yet and reports
// failure.
#include <cstdint>
#include <string>

namespace mrv::brennix {

class C_FileSystem {
public:
    void setRemote(bool value) { remote_ = value; }
    void setRemoteHost(const std::string& value) { remoteHost_ = value; }
    void setRemotePort(std::int32_t value) { remotePort_ = value; }
    void setRemotePassword(const std::string& value) { remotePassword_ = value; }

    // True when the file (or folder) exists.
    bool ExistFile(const std::string& p_FileName) const;
    // Deletes every file matching the name ('*' and '?' in the file name);
    // 0, or -1 when a matching file could not be deleted or the folder not
    // read.
    std::int32_t KillFile(const std::string& p_FileName) const;

private:
    bool remote_ = false;
    std::string remoteHost_;
    std::int32_t remotePort_ = 0;
    std::string remotePassword_;
};

} // namespace mrv::brennix

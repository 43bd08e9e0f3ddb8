#pragma once
// Access to one file by path with 1-based positions. Local files are read
// through the typed record file; remote files (Remote True) go over the
// remote command channel to the publishing service and are not available in
// this build yet: every remote call reports failure.
#include "recording/CStennard.h"

#include <QByteArray>

#include <cstdint>
#include <string>

namespace mrv::brennix {

enum ACCESSMODE : std::int32_t {
    AMREAD = 1,
    AMWRITE = 2,
    AMBINARY = 4,
};

class C_File {
public:
    C_File() = default;
    ~C_File();
    C_File(const C_File&) = delete;
    C_File& operator=(const C_File&) = delete;

    bool Remote() const { return remote_; }
    void setRemote(bool value) { remote_ = value; }
    void setRemoteHost(const std::string& value) { remoteHost_ = value; }
    void setRemotePort(std::int32_t value) { remotePort_ = value; }
    void setRemotePassword(const std::string& value) { remotePassword_ = value; }
    bool CachingEnabled() const { return caching_; }
    void setCachingEnabled(bool value) { caching_ = value; }
    void setPrefetch(bool value) { prefetch_ = value; }

    // The handle (above 0), or 0 / negative when the file cannot be opened.
    std::int32_t FileOpen(const std::string& p_FileName, std::int32_t p_access);
    std::int32_t FileClose();
    // Length in bytes; the first answer after FileOpen is kept.
    std::int32_t FileLOF();
    // Sets the 1-based position (at most length + 1); -1 otherwise.
    std::int32_t FileSeek(std::int32_t p_Pos);
    // Fills p_Buf from the current position; the number of bytes read (fewer
    // at the end of the file), negative when the read fails (p_Buf unchanged).
    std::int32_t FileGet(QByteArray& p_Buf);
    std::int32_t FileGetAt(std::int32_t p_Pos, QByteArray& p_Buf);
    // Locally: the frame as stored.
    std::int32_t FileGetAtReEncode(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t p_Scale, std::uint8_t p_Quality,
                                   std::uint8_t p_StreamType);
    std::int32_t FileGetAtReEncode2(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t p_Scale, std::uint8_t p_Quality,
                                    std::uint8_t p_FrameType, std::int32_t p_DecoderInstance);
    void ClearCache() {}
    // Remote only; 0 locally.
    std::int32_t GetFrameIndexByDate(std::int64_t& p_Date);

    bool isOpen() const { return open_; }

private:
    bool remote_ = false;
    std::string remoteHost_;
    std::int32_t remotePort_ = 0;
    std::string remotePassword_;
    bool caching_ = true;
    bool prefetch_ = false;
    bool open_ = false;
    std::int32_t lof_ = -1;
    std::int32_t pos_ = 1;
    CStennard file_;
};

} // namespace mrv::brennix

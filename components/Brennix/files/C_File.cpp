#include "files/C_File.h"

#include "mrv/platform/ComError.h"

#include <cstring>

namespace mrv::brennix {

C_File::~C_File()
{
    FileClose();
}

std::int32_t C_File::FileOpen(const std::string& p_FileName, std::int32_t p_access)
{
    FileClose();
    lof_ = -1;
    if (remote_)
        return 0; // the remote command channel is not available
    if ((p_access & AMREAD) == 0)
        return 0;
    try {
        const std::int32_t h = file_.FileOpen(p_FileName, OM_BINARY + OM_READ);
        open_ = true;
        pos_ = 1;
        return h > 0 ? h : 1;
    } catch (const mrv::platform::ComError&) {
        return 0;
    }
}

std::int32_t C_File::FileClose()
{
    if (!open_)
        return 0;
    open_ = false;
    try {
        file_.FileClose();
        return 0;
    } catch (const mrv::platform::ComError&) {
        return -1;
    }
}

std::int32_t C_File::FileLOF()
{
    if (remote_ || !open_)
        return -1;
    if (lof_ >= 0)
        return lof_;
    try {
        lof_ = file_.FileLength();
        return lof_;
    } catch (const mrv::platform::ComError&) {
        return -1;
    }
}

std::int32_t C_File::FileSeek(std::int32_t p_Pos)
{
    if (remote_ || !open_ || p_Pos < 1)
        return -1;
    std::int32_t length;
    try {
        length = file_.FileLength(); // the file may have grown since it was opened
    } catch (const mrv::platform::ComError&) {
        return -1;
    }
    if (p_Pos > length + 1)
        return -1;
    pos_ = p_Pos;
    return pos_;
}

std::int32_t C_File::FileGetAt(std::int32_t p_Pos, QByteArray& p_Buf)
{
    if (remote_ || !open_ || p_Pos < 1)
        return -1;
    try {
        if (file_.FileSeek(p_Pos) != p_Pos)
            return -1;
        QByteArray buf(p_Buf.size(), '\0');
        const std::int32_t got = buf.isEmpty() ? 0 : file_.FileGet(buf.data(), static_cast<std::int32_t>(buf.size()));
        std::memcpy(p_Buf.data(), buf.constData(), static_cast<std::size_t>(got));
        pos_ = p_Pos + got;
        return got;
    } catch (const mrv::platform::ComError&) {
        return -1;
    }
}

std::int32_t C_File::FileGet(QByteArray& p_Buf)
{
    return FileGetAt(pos_, p_Buf);
}

std::int32_t C_File::FileGetAtReEncode(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return FileGetAt(p_Pos, p_Buf);
}

std::int32_t C_File::FileGetAtReEncode2(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t, std::uint8_t, std::uint8_t,
                                        std::int32_t)
{
    return FileGetAt(p_Pos, p_Buf);
}

std::int32_t C_File::GetFrameIndexByDate(std::int64_t&)
{
    return 0;
}

} // namespace mrv::brennix

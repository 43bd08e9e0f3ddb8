#pragma once
// One file opened by path, read, written and positioned with 1-based
// positions: on this machine through the typed record file, or (Remote) on
// the publishing service's machine, one request of the remote command
// channel per operation over one connection kept from FileOpen to FileClose.
//
// Remote reads can be helped by a segment cache of the bytes fetched, by
// read-ahead (Prefetch: up to 262144 bytes per request) and by re-encoding
// reads that ask the service for a frame in a smaller form. Re-encoded
// frames are cached apart from the file's bytes, so a plain read never gets
// a re-encoded frame back.
//
// Every member catches its own failures and reports them by its result.
#include "channel/RemoteChannel.h"
#include "files/C_FileCache.h"
#include "recording/CStennard.h"

#include "mrv/platform/SiteFiles.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mrv::brennix {

enum ACCESSMODE : std::int32_t {
    AMREAD = 1,
    AMWRITE = 2,
    AMBINARY = 4,
    AMINPUT = 8,
    // With AMWRITE (and AMBINARY), without AMREAD: the file is written whole
    // under a new hidden name beside it and takes its name, over the file
    // the name holds, only at FileClose; until then, and when the writer is
    // cut, the name keeps what it held.
    AMREPLACE = 16,
};

// The open mode of AMREPLACE (beside the typed record file's modes).
inline constexpr std::int32_t OM_REPLACE = 8192;

class C_File : public RemoteChannel {
public:
    C_File() = default;
    ~C_File() override;
    C_File(const C_File&) = delete;
    C_File& operator=(const C_File&) = delete;

    using RemoteChannel::setRemoteHost;
    using RemoteChannel::setRemotePassword;
    void setRemoteHost(const std::string& value) { setRemoteHost(QString::fromStdString(value)); }
    void setRemotePassword(const std::string& value) { setRemotePassword(QString::fromStdString(value)); }
    void setRemoteHost(const char* value) { setRemoteHost(QString::fromUtf8(value)); }
    void setRemotePassword(const char* value) { setRemotePassword(QString::fromUtf8(value)); }

    bool CachingEnabled() const { return caching_; }
    void setCachingEnabled(bool value) { caching_ = value; }
    bool Prefetch() const { return prefetch_; }
    void setPrefetch(bool value) { prefetch_ = value; }
    // 1 while a file is open.
    std::uint8_t state() const;

    // The open mode (OM_ flags) of an access value: read (0, 1, 4, 5), write
    // (2, 6), read and write (3, 7), line input (8), replace (18, 22); 0 for
    // any other value.
    static std::int32_t OpenModeOf(std::int32_t access);

    // The handle (the service's slot number when remote), -1 when the file
    // cannot be opened; 0 and nothing opened for an access value without a
    // mode.
    std::int32_t FileOpen(const std::string& p_FileName, std::int32_t p_access);
    // True at the end of the file, with no file open and on failure.
    bool FileEOF();
    // The next text line (files opened with AMINPUT); unchanged on failure.
    void FileInputLine(QString& l_line);
    // 0, or -1 when the close failed: the service did not confirm it, or a
    // file opened with AMREPLACE could not take its name (the name then
    // keeps what it held).
    std::int32_t FileClose();
    // Closes the file without the end of a write: a file opened with
    // AMREPLACE is dropped (remotely the connection ends without the close,
    // and the service removes what it got) and the name keeps what it held.
    // An object released with such a file open drops it so.
    void FileDiscard();
    // Length in bytes; the first answer after FileOpen is kept.
    std::int32_t FileLOF();
    // Length in bytes asked afresh (a file a writer is still filling grows);
    // the answer is kept as FileLOF's.
    std::int32_t FileLOFNow()
    {
        knownLength_ = -1;
        return FileLOF();
    }
    // Sets the position of the next sequential read. Locally the position
    // (at most length + 1), -1 beyond; remotely 0.
    std::int32_t FileSeek(std::int32_t p_Pos);
    // Writes the buffer at the current position; 0 or -1.
    std::int32_t FilePut(const QByteArray& p_Buf);
    // Fills the buffer from the current position, or from p_Pos; the number
    // of bytes delivered (fewer at the end of the file), -1 on failure.
    std::int32_t FileGet(QByteArray& p_Buf);
    std::int32_t FileGetAt(std::int32_t p_Pos, QByteArray& p_Buf);
    // As FileGetAt, but a local file keeps its position for sequential reads
    // (one system call per read).
    std::int32_t FilePeekAt(std::int32_t p_Pos, QByteArray& p_Buf);
    // The frame at p_Pos re-encoded by the service: stream type 0 a
    // recompressed JPEG picture, 1 an MPEG-4 frame. Locally the bytes as
    // stored.
    std::int32_t FileGetAtReEncode(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t p_Scale,
                                   std::uint8_t p_Quality, std::uint8_t p_StreamType = 0);
    std::int32_t FileGetReEncode(QByteArray& p_Buf, std::uint8_t p_Scale, std::uint8_t p_Quality);
    void ClearCache();
    // The number of the index entry of the frame at or after the time (and
    // the time found in p_Date); 0 locally and on failure.
    std::int32_t GetFrameIndexByDate(std::int64_t& p_Date);
    // Frame type 255 announces a frame (queued, nothing sent, result 1);
    // any other reads the frame at p_Pos decoded and re-encoded as H.264 by
    // the service, after feeding it the announced frames. The buffer grows to
    // 100 times its length for the answer.
    std::int32_t FileGetAtReEncode2(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t p_Scale,
                                    std::uint8_t p_Quality, std::uint8_t p_FrameType = 0,
                                    std::int32_t p_DecoderInstance = 0);

    bool isOpen() const { return state() != 0; }
    // The bytes of the remote segment cache (for tests of its use).
    const C_FileCache& cache() const { return cache_; }

protected:
    bool acceptsReplyCode(std::int32_t code) const override
    {
        return (code >= 2 && code <= 9) || (code >= 14 && code <= 17) || (code >= 26 && code <= 29) || code == 32 ||
               code == 33;
    }

private:
    // One request with the handle in front of `rest`; false on failure,
    // after which the file is forgotten (the service closed it with the
    // connection).
    bool request(std::int32_t code, const QByteArray& rest);
    void forgetRemoteFile();
    void endCaches();
    std::int32_t resultWord() const;
    QByteArray resultBytes() const;
    std::int32_t localRead(std::int32_t p_Pos, QByteArray& p_Buf);

    bool caching_ = true;
    bool prefetch_ = false;
    bool cacheOn_ = false;
    std::int32_t handle_ = -1;
    std::int32_t pos_ = 0;
    std::int32_t knownLength_ = -1;
    bool localInput_ = false;
    CStennard file_;
    // A local file opened with AMREPLACE, while it is written.
    std::unique_ptr<platform::AtomicSiteFile> replacing_;
    bool replace_ = false; // the open file was opened with AMREPLACE
    C_FileCache cache_;
    C_FileCache reencoded_; // recompressed pictures, by the range of the frame
    std::vector<std::pair<std::int32_t, std::int32_t>> queue_;
};

} // namespace mrv::brennix

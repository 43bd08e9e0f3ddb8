#include "files/C_File.h"

#include "util/LittleEndian.h"

#include "mrv/platform/ComError.h"

#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using mrv::platform::ComError;

namespace mrv::brennix {

namespace {

constexpr std::int32_t kReadAhead = 262144;

} // namespace

std::int32_t C_File::OpenModeOf(std::int32_t access)
{
    switch (access) {
    case 0: case 1: case 4: case 5:
        return OM_READ + OM_BINARY;
    case 2: case 6:
        return OM_WRITE + OM_BINARY;
    case 3: case 7:
        return OM_READ + OM_WRITE + OM_BINARY;
    case 8:
        return OM_INPUT;
    case 18: case 22:
        return OM_WRITE + OM_BINARY + OM_REPLACE;
    default:
        return 0;
    }
}

C_File::~C_File()
{
    if (replace_)
        FileDiscard();
    else
        FileClose();
    endCaches();
}

std::uint8_t C_File::state() const
{
    if (Remote())
        return handle_ != -1 ? 1 : 0;
    return file_.state() || replacing_ ? 1 : 0;
}

void C_File::endCaches()
{
    try {
        if (cacheOn_) {
            cache_.EndFileCache();
            reencoded_.EndFileCache();
        }
    } catch (const ComError&) {
    }
    cacheOn_ = false;
}

void C_File::forgetRemoteFile()
{
    handle_ = -1;
    pos_ = 0;
    endCaches();
    closeChannel();
}

bool C_File::request(std::int32_t code, const QByteArray& rest)
{
    QByteArray payload;
    le::put<qint16>(payload, static_cast<qint16>(handle_));
    payload += rest;
    if (SendCommandBytes(code, payload) == 0)
        return true;
    forgetRemoteFile();
    return false;
}

std::int32_t C_File::resultWord() const
{
    return replyData_.size() >= 4 ? qFromLittleEndian<qint32>(replyData_.constData()) : -1;
}

QByteArray C_File::resultBytes() const
{
    const std::int32_t k = resultWord();
    if (k <= 0 || replyData_.size() < 4 + static_cast<qsizetype>(k))
        return {};
    return replyData_.mid(4, k);
}

std::int32_t C_File::FileOpen(const std::string& p_FileName, std::int32_t p_access)
{
    knownLength_ = -1;
    if (state())
        FileClose();
    replace_ = (OpenModeOf(p_access & 0xFF) & OM_REPLACE) != 0;
    if (Remote()) {
        QByteArray payload = toAnsi(QString::fromStdString(p_FileName));
        payload.append('\0');
        payload.append(static_cast<char>(p_access & 0xFF));
        if (SendCommandBytes(2, payload) != 0 || replyData_.size() < 4) {
            forgetRemoteFile();
            return -1;
        }
        handle_ = static_cast<std::int16_t>(resultWord() & 0xFFFF);
        pos_ = 1;
        if (handle_ < 0) {
            handle_ = -1;
            closeChannel();
            return -1;
        }
        if (caching_) {
            try {
                std::int32_t started = 0;
                if (prefetch_) {
                    FileLOF();
                    if (handle_ == -1)
                        return -1; // the length request failed: the file is gone
                    started = cache_.StartFileCache(0);
                } else {
                    const std::int32_t length = FileLOF();
                    if (handle_ == -1)
                        return -1;
                    started = cache_.StartFileCache(length);
                }
                reencoded_.StartFileCache(0);
                cacheOn_ = started != -1;
            } catch (const ComError&) {
                cacheOn_ = false; // no cache: every read asks the service
            }
        }
        pos_ = 1;
        return handle_;
    }
    const std::int32_t mode = OpenModeOf(p_access);
    if (mode == 0) {
        pos_ = 1;
        return 0;
    }
    if (mode & OM_REPLACE) {
        // Beside the name, with the mode of the file it replaces.
        struct stat old{};
        const bool had = ::lstat(p_FileName.c_str(), &old) == 0;
        if (had && !S_ISREG(old.st_mode))
            return -1;
        replacing_ = std::make_unique<platform::AtomicSiteFile>(
            p_FileName, had ? (old.st_mode & 0777) : platform::kSiteFileMode);
        if (replacing_->fd() < 0) {
            replacing_.reset();
            return -1;
        }
        pos_ = 1;
        return replacing_->fd();
    }
    try {
        const std::int32_t h = file_.FileOpen(p_FileName, mode);
        localInput_ = mode == OM_INPUT;
        pos_ = 1;
        return h;
    } catch (const ComError&) {
        return -1;
    }
}

bool C_File::FileEOF()
{
    if (!state())
        return true;
    try {
        if (Remote()) {
            if (!request(9, {}) || replyData_.size() < 2)
                return true;
            return qFromLittleEndian<qint16>(replyData_.constData()) != 0;
        }
        return file_.FileGetSeek() > file_.FileLength();
    } catch (const ComError&) {
        return true;
    }
}

void C_File::FileInputLine(QString& l_line)
{
    if (!state())
        return;
    try {
        if (Remote()) {
            if (request(8, {}))
                l_line = fromAnsi(replyData_);
            return;
        }
        std::string line;
        file_.FileInput(line);
        l_line = QString::fromStdString(line);
    } catch (const ComError&) {
    }
}

void C_File::FileDiscard()
{
    replace_ = false;
    if (Remote()) {
        if (handle_ != -1)
            forgetRemoteFile();
        return;
    }
    if (replacing_) {
        replacing_.reset();
        pos_ = 0;
        return;
    }
    FileClose();
}

std::int32_t C_File::FileClose()
{
    replace_ = false;
    if (!state())
        return 0;
    if (Remote()) {
        const bool ok = request(3, {}) && resultWord() == 0;
        // Closed on the service, or the service closed it with the failed
        // connection: either way this object holds no file any more.
        forgetRemoteFile();
        return ok ? 0 : -1;
    }
    if (replacing_) {
        const bool ok = replacing_->commit();
        replacing_.reset();
        pos_ = 0;
        return ok ? 0 : -1;
    }
    try {
        file_.FileClose();
    } catch (const ComError&) {
    }
    localInput_ = false;
    pos_ = 0;
    return 0;
}

std::int32_t C_File::FileLOF()
{
    if (knownLength_ != -1)
        return knownLength_;
    std::int32_t length = -1;
    if (Remote()) {
        if (handle_ != -1 && request(4, {}))
            length = resultWord();
    } else {
        try {
            length = file_.state() ? file_.FileLength() : 0;
        } catch (const ComError&) {
            length = 0;
        }
    }
    knownLength_ = length;
    return length;
}

std::int32_t C_File::FileSeek(std::int32_t p_Pos)
{
    if (Remote()) {
        pos_ = p_Pos;
        return 0;
    }
    try {
        if (!file_.state() || p_Pos < 1 || p_Pos > file_.FileLength() + 1)
            return -1;
        file_.FileSeek(p_Pos);
        pos_ = p_Pos;
        return p_Pos;
    } catch (const ComError&) {
        return -1;
    }
}

std::int32_t C_File::FilePut(const QByteArray& p_Buf)
{
    const auto n = static_cast<std::int32_t>(p_Buf.size());
    if (Remote()) {
        QByteArray rest;
        le::put<qint32>(rest, n);
        rest += p_Buf;
        if (handle_ == -1 || !request(15, rest))
            return -1;
        pos_ += n;
        return resultWord();
    }
    if (replacing_) {
        for (std::int32_t done = 0; done < n;) {
            const ssize_t w = ::write(replacing_->fd(), p_Buf.constData() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return -1;
            done += static_cast<std::int32_t>(w);
        }
        pos_ += n;
        return 0;
    }
    try {
        if (!file_.state())
            return -1;
        file_.FilePut(p_Buf.constData(), n);
        pos_ += n;
        return 0;
    } catch (const ComError&) {
        return -1;
    }
}

std::int32_t C_File::localRead(std::int32_t p_Pos, QByteArray& p_Buf)
{
    try {
        if (!file_.state() || p_Pos < 1)
            return -1;
        file_.FileSeek(p_Pos);
        const std::int32_t got =
            p_Buf.isEmpty() ? 0 : file_.FileGet(p_Buf.data(), static_cast<std::int32_t>(p_Buf.size()));
        pos_ = p_Pos + got;
        return got;
    } catch (const ComError&) {
        return -1;
    }
}

std::int32_t C_File::FilePeekAt(std::int32_t p_Pos, QByteArray& p_Buf)
{
    if (Remote())
        return FileGetAt(p_Pos, p_Buf);
    try {
        if (!file_.state() || p_Pos < 1)
            return -1;
        return p_Buf.isEmpty() ? 0 : file_.FileGetAt(p_Pos, p_Buf.data(), static_cast<std::int32_t>(p_Buf.size()));
    } catch (const ComError&) {
        return -1;
    }
}

std::int32_t C_File::FileGet(QByteArray& p_Buf)
{
    return FileGetAt(Remote() ? pos_ : std::max(pos_, 1), p_Buf);
}

std::int32_t C_File::FileGetAt(std::int32_t p_Pos, QByteArray& p_Buf)
{
    queue_.clear();
    const auto n = static_cast<std::int32_t>(p_Buf.size());
    if (!Remote())
        return localRead(p_Pos, p_Buf);
    if (handle_ == -1)
        return -1;
    try {
        if (cacheOn_ && cache_.IsSegmentInCache(p_Pos, n)) {
            cache_.FileGetAt(p_Pos, p_Buf);
            pos_ = p_Pos + n;
            return n;
        }
        std::int32_t count = n;
        if (prefetch_ && cacheOn_) {
            const std::int32_t left = FileLOF() - p_Pos + 1;
            count = std::max(left >= kReadAhead ? kReadAhead : left, n);
        }
        QByteArray rest;
        le::put<qint32>(rest, count);
        le::put<qint32>(rest, p_Pos);
        if (!request(7, rest))
            return -1;
        const std::int32_t k = resultWord();
        if (k <= 0)
            return k;
        const QByteArray got = resultBytes();
        auto used = std::min<std::int32_t>(static_cast<std::int32_t>(got.size()), n);
        std::memcpy(p_Buf.data(), got.constData(), static_cast<size_t>(used));
        if (cacheOn_)
            cache_.CacheFileSegmentAt(p_Pos, got);
        // The service answers a large count in parts: the rest is asked for
        // from where each part ended, until the file ends.
        while (used < n && (knownLength_ < 0 || p_Pos + used <= knownLength_)) {
            QByteArray more;
            le::put<qint32>(more, n - used);
            le::put<qint32>(more, p_Pos + used);
            if (!request(7, more))
                return -1;
            const QByteArray part = resultBytes();
            if (part.isEmpty())
                break;
            const auto take = std::min<std::int32_t>(static_cast<std::int32_t>(part.size()), n - used);
            std::memcpy(p_Buf.data() + used, part.constData(), static_cast<size_t>(take));
            used += take;
        }
        pos_ = p_Pos + used;
        return used;
    } catch (const ComError&) {
        return -1;
    }
}

std::int32_t C_File::FileGetAtReEncode(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t p_Scale,
                                       std::uint8_t p_Quality, std::uint8_t p_StreamType)
{
    queue_.clear();
    const auto n = static_cast<std::int32_t>(p_Buf.size());
    if (!Remote())
        return localRead(p_Pos, p_Buf);
    if (handle_ == -1 || p_StreamType > 1)
        return -1;
    try {
        if (p_StreamType == 0 && cacheOn_ && reencoded_.IsSegmentInCache(p_Pos, n)) {
            reencoded_.FileGetAt(p_Pos, p_Buf);
            pos_ = p_Pos + n;
            return n;
        }
        QByteArray rest;
        le::put<qint32>(rest, n);
        le::put<qint32>(rest, p_Pos);
        rest.append(static_cast<char>(p_Scale));
        rest.append(static_cast<char>(p_Quality));
        if (!request(p_StreamType == 0 ? 27 : 28, rest))
            return -1;
        const std::int32_t k = resultWord();
        if (k > 0) {
            const QByteArray got = resultBytes();
            std::memcpy(p_Buf.data(), got.constData(), static_cast<size_t>(std::min<qsizetype>(got.size(), n)));
            if (p_StreamType == 0 && cacheOn_)
                reencoded_.CacheFileSegmentAt(p_Pos, p_Buf);
        }
        pos_ = p_Pos + n;
        return k;
    } catch (const ComError&) {
        return -1;
    }
}

std::int32_t C_File::FileGetReEncode(QByteArray& p_Buf, std::uint8_t p_Scale, std::uint8_t p_Quality)
{
    if (Remote())
        return FileGetAtReEncode(pos_, p_Buf, p_Scale, p_Quality, 0);
    return FileGet(p_Buf);
}

void C_File::ClearCache()
{
    if (!cacheOn_)
        return;
    try {
        cache_.Clear();
        reencoded_.Clear();
    } catch (const ComError&) {
        cacheOn_ = false;
    }
}

std::int32_t C_File::GetFrameIndexByDate(std::int64_t& p_Date)
{
    if (!Remote() || handle_ == -1)
        return 0;
    QByteArray rest(8, '\0');
    qToLittleEndian<qint64>(p_Date, rest.data());
    if (!request(29, rest) || replyData_.size() < 20)
        return 0;
    const std::int32_t k = resultWord();
    if (k <= 0)
        return 0;
    const QByteArray entry = replyData_.mid(4, 16);
    p_Date = qFromLittleEndian<qint64>(entry.constData());
    try {
        if (cacheOn_)
            cache_.CacheFileSegmentAt(16 * k - 15, entry);
    } catch (const ComError&) {
    }
    return k;
}

std::int32_t C_File::FileGetAtReEncode2(std::int32_t p_Pos, QByteArray& p_Buf, std::uint8_t p_Scale,
                                        std::uint8_t p_Quality, std::uint8_t p_FrameType,
                                        std::int32_t p_DecoderInstance)
{
    const auto n = static_cast<std::int32_t>(p_Buf.size());
    if (p_FrameType == 255) {
        queue_.emplace_back(p_Pos, n);
        p_Buf = QByteArray(1, '\0');
        return 1;
    }
    const auto queued = std::move(queue_);
    queue_.clear();
    if (!Remote())
        return localRead(p_Pos, p_Buf);
    if (handle_ == -1)
        return -1;
    p_Buf = QByteArray(static_cast<qsizetype>(n) * 100, '\0');
    QByteArray rest;
    le::put<qint32>(rest, n);
    le::put<qint32>(rest, p_Pos);
    rest.append(static_cast<char>(p_Scale));
    rest.append(static_cast<char>(p_Quality));
    rest.append(static_cast<char>(p_FrameType));
    le::put<qint32>(rest, p_DecoderInstance);
    if (!queued.empty()) {
        le::put<qint32>(rest, static_cast<std::int32_t>(queued.size()));
        for (const auto& [pos, len] : queued) {
            le::put<qint32>(rest, pos);
            le::put<qint32>(rest, len);
        }
    }
    if (!request(queued.empty() ? 32 : 33, rest))
        return -1;
    const std::int32_t k = resultWord();
    if (k > 0) {
        const QByteArray got = resultBytes();
        std::memcpy(p_Buf.data(), got.constData(), static_cast<size_t>(std::min<qsizetype>(got.size(), p_Buf.size())));
    }
    pos_ = p_Pos + n;
    return k;
}

} // namespace mrv::brennix

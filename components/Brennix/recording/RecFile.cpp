#include "recording/RecFile.h"

#include "files/SiteFile.h"

#include "mrv/platform/Text.h"
#include "mrv/platform/SiteFiles.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace mrv::recording {

namespace {

void putLe(char* at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t getLe(const char* at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return v;
}

// Text left-aligned in `width` bytes of Windows-1252, blank-padded, cut.
void putText(char* at, const QString& text, int width)
{
    std::memset(at, ' ', static_cast<std::size_t>(width));
    const std::string bytes = platform::utf8ToCp1252(text.toStdString());
    std::memcpy(at, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(width)));
}

QString getText(const char* at, int width)
{
    return QString::fromStdString(platform::cp1252ToUtf8(std::string_view(at, static_cast<std::size_t>(width))))
        .trimmed();
}

} // namespace

QByteArray EncodeRECRecord(const RECRecord& r)
{
    QByteArray out(kRECFileSize, '\0');
    char* p = out.data();
    putLe(p + 0, static_cast<std::uint16_t>(r.rectype), 2);
    putText(p + 2, r.nmx, 48);
    putLe(p + 50, static_cast<std::uint16_t>(r.wm), 2);
    putLe(p + 52, static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(r.cadtime * 10000.0))), 8);
    putText(p + 60, r.rs, 16);
    putLe(p + 76, static_cast<std::uint16_t>(r.lock), 2);
    putLe(p + 78, static_cast<std::uint16_t>(r.whenexpired), 2);
    return out;
}

std::optional<RECRecord> DecodeRECRecord(const QByteArray& bytes)
{
    if (bytes.size() < kRECFileSize)
        return std::nullopt;
    const char* p = bytes.constData();
    RECRecord r;
    r.rectype = static_cast<std::int16_t>(getLe(p + 0, 2));
    r.nmx = getText(p + 2, 48);
    r.wm = static_cast<std::int16_t>(getLe(p + 50, 2));
    r.cadtime = static_cast<double>(static_cast<std::int64_t>(getLe(p + 52, 8))) / 10000.0;
    r.rs = getText(p + 60, 16);
    r.lock = static_cast<std::int16_t>(getLe(p + 76, 2));
    r.whenexpired = static_cast<std::int16_t>(getLe(p + 78, 2));
    return r;
}

bool WriteRECFile(const QString& filePath, double expiry, const QString& description, std::int16_t type,
                  std::int16_t watermark, const QString& rs, std::int16_t lock, std::int16_t whenExpired)
{
    RECRecord r;
    r.rectype = type;
    r.nmx = description;
    r.wm = watermark;
    r.cadtime = expiry;
    r.rs = rs;
    r.lock = lock;
    r.whenexpired = whenExpired;
    const QByteArray bytes = EncodeRECRecord(r);
    // A link in the file's place (planted by someone who can write the
    // recording folder) is refused rather than followed.
    const int fd = mrv::platform::openSiteFile(QFile::encodeName(filePath).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                                               mrv::platform::kSiteFileMode, nullptr,
                                               mrv::platform::SiteFileOwners::Group);
    if (fd < 0)
        return false;
    const ssize_t n = ::pwrite(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0);
    const bool closed = ::close(fd) == 0;
    return n == kRECFileSize && closed;
}

std::optional<RECRecord> ReadRECFile(const QString& filePath)
{
    QFile f(filePath);
    if (!mrv::brennix::OpenSiteFile(f, QIODevice::ReadOnly, mrv::brennix::kGroupFile))
        return std::nullopt;
    return DecodeRECRecord(f.read(kRECFileSize));
}

} // namespace mrv::recording

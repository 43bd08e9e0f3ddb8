// The camera definition file saved beside a recording: 557 bytes, no header.
//   0  8    Id (raw bytes)
//   8  256  Nm     } Windows-1252 text, cut to the field or filled up with
//   264 32  Brand  } zero bytes (a text as long as its field has no zero
//   296 128 Model  } byte)
//   424 128 ip     }
//   552 4   Port (int32, little-endian)
//   556 1   num
#include "camera/C_DBCam.h"

#include "channel/RemoteChannel.h"
#include "files/SiteFile.h"

#include "mrv/platform/SiteFiles.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace mrv::brennix {

namespace {

constexpr qsizetype kFileSize = 557;

QByteArray field(const QString& text, qsizetype size)
{
    QByteArray bytes = toAnsi(text).left(size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QString fieldText(const QByteArray& bytes, qsizetype offset, qsizetype size)
{
    const QByteArray raw = bytes.mid(offset, size);
    const qsizetype zero = raw.indexOf('\0');
    return fromAnsi(zero < 0 ? raw : raw.left(zero));
}

} // namespace

std::int16_t C_DBCam::SaveToFile(const QString& p_FileName)
{
    QByteArray data;
    data.reserve(kFileSize);
    const auto id = idBytes();
    data.append(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
    data += field(Nm, 256);
    data += field(Brand, 32);
    data += field(model_, 128);
    data += field(ip, 128);
    char port[4];
    qToLittleEndian<qint32>(Port, port);
    data.append(port, 4);
    data.append(static_cast<char>(num));
    // Written aside and renamed over the old file, so that a reader finds
    // either the old or the new definition, never a part of one. It lies
    // beside a recording, which the service and every operator read
    // whoever wrote it: the site's mode and group, whatever the umask.
    if (!mrv::platform::writeSiteFileAtomically(QFile::encodeName(p_FileName).toStdString(),
                                                 std::string_view(data.constData(), std::size_t(data.size()))))
        return -1;
    return 0;
}

std::int16_t C_DBCam::LoadFromFile(const QString& p_FileName)
{
    QFile file(p_FileName);
    if (!OpenSiteFile(file, QIODevice::ReadOnly, kGroupFile))
        return -1;
    // A file of another length is no camera definition: refused whole.
    if (file.size() != kFileSize)
        return -1;
    const QByteArray data = file.read(kFileSize);
    if (data.size() != kFileSize)
        return -1;
    std::array<std::uint8_t, 8> id{};
    std::memcpy(id.data(), data.constData(), id.size());
    setIdBytes(id);
    Port = qFromLittleEndian<qint32>(data.constData() + 552);
    num = static_cast<std::uint8_t>(data[556]);
    Nm = fieldText(data, 8, 256);
    Brand = fieldText(data, 264, 32);
    setModel(fieldText(data, 296, 128));
    ip = fieldText(data, 424, 128);
    return 0;
}

} // namespace mrv::brennix

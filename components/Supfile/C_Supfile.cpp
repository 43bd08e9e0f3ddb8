#include "C_Supfile.h"

#include "SupItem.h"

#include "util/LittleEndian.h"

#include "mrv/platform/InstallationFolder.h"
#include "files/SiteFile.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/Text.h"
#include "mrv/platform/SiteFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <chrono>

namespace mrv::supervision {

namespace le = mrv::brennix::le;

namespace {

constexpr int kEntrySize = 16;
constexpr int kHeaderSize = 11;

QByteArray toAnsi(const QString& text)
{
    const std::string bytes = mrv::platform::utf8ToCp1252(text.toStdString());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString fromAnsi(const QByteArray& bytes)
{
    return QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

// `len` bytes of `buf` from `at`, the bytes past its end read as zero. A
// length beyond `cap` (the item file's size: no written text is longer) is
// cut to it, so a damaged length never makes a text of gigabytes.
QByteArray bytesAt(const QByteArray& buf, qint64 at, qint64 len, qint64 cap)
{
    len = std::min(len, std::max<qint64>(cap, 0));
    if (len <= 0)
        return {};
    QByteArray out(static_cast<qsizetype>(len), '\0');
    if (at >= 0 && at < buf.size()) {
        const qint64 n = std::min<qint64>(len, buf.size() - at);
        memcpy(out.data(), buf.constData() + at, static_cast<size_t>(n));
    }
    return out;
}

// The day's records are written by the services and the operators' tools
// alike: a file of the group's, never one reached through a link.
bool createMode0660(QFile& f)
{
    return mrv::brennix::OpenSiteFile(f, QIODevice::ReadWrite, mrv::brennix::kGroupFile);
}

// Read alike: never through a link, nor a pipe a member put under the name
// (whose open would wait for a writer).
bool readGroupFile(QFile& f)
{
    return mrv::brennix::OpenSiteFile(f, QIODevice::ReadOnly, mrv::brennix::kGroupFile);
}

QString itemText(quint8 procid, quint8 msgType, quint8 msgCode, const QByteArray& desc, const QByteArray& info,
                 double time)
{
    return QString::number(procid) + QLatin1Char('#') + QString::number(msgType) + QLatin1Char('#') +
           QString::number(msgCode) + QLatin1Char('#') + fromAnsi(desc) + QLatin1Char('#') + fromAnsi(info) +
           QLatin1Char('#') + ItemTimeText(time);
}

// The item at 0-based `at` of `buf`, whose bytes past the end read as zero:
// the header's fields when `limit` (the bytes the item may span) holds the
// 11-byte header, else three zero bytes and two empty texts; a text that
// does not fit in `limit` reads as zero bytes.
QString decodeItem(const QByteArray& buf, qint64 at, qint64 limit, qint64 cap, double time)
{
    quint8 procid = 0, msgType = 0, msgCode = 0;
    QByteArray desc, info;
    if (limit >= kHeaderSize) {
        unsigned char head[kHeaderSize] = {};
        for (int i = 0; i < kHeaderSize; ++i)
            if (at + i >= 0 && at + i < buf.size())
                head[i] = static_cast<unsigned char>(buf[at + i]);
        procid = head[0];
        msgType = head[1];
        msgCode = head[2];
        const qint64 dlen = qFromLittleEndian<qint32>(head + 3);
        const qint64 ilen = qFromLittleEndian<qint32>(head + 7);
        auto text = [&](qint64 off, qint64 len) {
            if (len <= 0)
                return QByteArray();
            return off + len <= limit ? bytesAt(buf, at + off, len, cap) : bytesAt({}, 0, len, cap);
        };
        desc = text(kHeaderSize, dlen);
        info = text(kHeaderSize + std::max<qint64>(dlen, 0), ilen);
    }
    return itemText(procid, msgType, msgCode, desc, info, time);
}

// The entry at `at`; bytes past the end of `buf` read as zero.
SupEntry entryAt(const QByteArray& buf, qint64 at)
{
    unsigned char raw[kEntrySize] = {};
    for (int i = 0; i < kEntrySize; ++i)
        if (at + i >= 0 && at + i < buf.size())
            raw[i] = static_cast<unsigned char>(buf[at + i]);
    SupEntry e;
    e.itemPos = qFromLittleEndian<qint32>(raw);
    e.itemLen = qFromLittleEndian<qint32>(raw + 4);
    e.time = qFromLittleEndian<double>(raw + 8);
    return e;
}

} // namespace

struct C_Supfile::Open {
    QFile sup, sph;
    qint64 supLen = 0, sphLen = 0;
};

C_Supfile::C_Supfile()
{
    const QString dir = QString::fromStdString(mrv::platform::InstallationFolder::logDir().string());
    mrv::platform::makeSiteFolders(QFile::encodeName(dir).constData());
    m_folder = dir + QLatin1Char('/');
    const QString day = dayName(QDate::currentDate());
    m_supName = day + QStringLiteral(".sup");
    m_sphName = day + QStringLiteral(".sph");
    m_lock = std::make_unique<mrv::platform::NamedMutex>((m_supName + QStringLiteral("Mutex")).toStdString());
}

C_Supfile::~C_Supfile()
{
    closeFiles();
    // The mutex object gives back what this object still holds.
}

QString C_Supfile::dayName(const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")); }

QString C_Supfile::itemFilePath() const { return m_folder + m_supName; }
QString C_Supfile::indexFilePath() const { return m_folder + m_sphName; }

void C_Supfile::closeFiles() { m_open.reset(); }

int C_Supfile::LockFile()
{
    if (m_remote) {
        m_remoteTouched = true;
        return 0;
    }
    if (!m_lock)
        return -1;
    return m_lock->lock(std::chrono::milliseconds(kLockWaitMs)) ? 0 : -1;
}

int C_Supfile::UnLockFile()
{
    if (m_remote) {
        m_remoteTouched = true;
        return 0;
    }
    if (!m_lock)
        return -1;
    m_lock->unlock();
    return 0;
}

void C_Supfile::setRemote(bool on)
{
    if (!on) {
        mrv::platform::makeSiteFolders(QFile::encodeName(m_folder).constData());
        m_lock = std::make_unique<mrv::platform::NamedMutex>((m_supName + QStringLiteral("Mutex")).toStdString());
    }
    m_remote = on;
}

void C_Supfile::setRemotePassword(const QString& password)
{
    const QByteArray bytes = toAnsi(password);
    m_remotePassword = QByteArray(16, '\0');
    if (!bytes.isEmpty() && bytes.size() <= 16)
        memcpy(m_remotePassword.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
}

int C_Supfile::WriteFile(const QString& p_Str)
{
    if (m_remote) {
        m_remoteTouched = true;
        return -1;
    }
    // The files are opened (and so created) before the item is checked.
    QFile sup(itemFilePath()), sph(indexFilePath());
    if (!createMode0660(sup) || !createMode0660(sph))
        return -1;
    const QStringList parts = p_Str.split(QLatin1Char('#'));
    if (parts.size() < 5)
        return -1;
    quint8 procid = 0, msgType = 0, msgCode = 0;
    if (!ParseByteField(parts[0], procid) || !ParseByteField(parts[1], msgType) || !ParseByteField(parts[2], msgCode))
        return -1;
    const QByteArray desc = toAnsi(parts[3].trimmed());
    const QByteArray info = toAnsi(parts[4]);

    const qint64 supLen = sup.size();
    const qint64 sphLen = sph.size();
    const qint64 itemLen = kHeaderSize + qint64(desc.size()) + info.size();
    // A day that would pass 2 GiB takes no more items: writing them over the
    // day's first ones would lose the oldest findings and leave entries
    // pointing into the middle of newer items.
    if (sphLen + kEntrySize > kMaxFileSize || supLen + itemLen > kMaxFileSize)
        return -1;

    QByteArray entry;
    le::put<qint32>(entry, static_cast<qint32>(supLen + 1));
    le::put<qint32>(entry, static_cast<qint32>(itemLen));
    le::put<double>(entry, NowOleDate());
    QByteArray item;
    item.append(static_cast<char>(procid));
    item.append(static_cast<char>(msgType));
    item.append(static_cast<char>(msgCode));
    le::put<qint32>(item, static_cast<qint32>(desc.size()));
    le::put<qint32>(item, static_cast<qint32>(info.size()));
    item += desc;
    item += info;

    if (!sph.seek(sphLen) || sph.write(entry) != entry.size() || !sph.flush())
        return -1;
    if (!sup.seek(supLen) || sup.write(item) != item.size() || !sup.flush()) {
        // The entry must not point at an item that is not there.
        sph.resize(sphLen);
        return -1;
    }
    m_svcItm = QString::number(sphLen + 1) + QLatin1Char('#') + QString::number(msgType) + QLatin1Char('#') +
               QString::number(procid);
    return 0;
}

int C_Supfile::ReadFile(qint32 p_Pos)
{
    if (m_remote) {
        m_remoteTouched = true;
        return -1;
    }
    if (p_Pos < 1)
        return -1;
    QFile sup(itemFilePath()), sph(indexFilePath());
    if (!readGroupFile(sup) || !readGroupFile(sph))
        return -1;
    if (!sph.seek(p_Pos - 1))
        return -1;
    const QByteArray raw = sph.read(kEntrySize);
    const SupEntry e = entryAt(raw, 0);
    if (e.itemLen < 1 || e.itemPos < 1)
        return -1;
    if (!sup.seek(e.itemPos - 1))
        return -1;
    // Only the bytes there are read; what the length claims past the end is zero.
    const QByteArray item = sup.read(std::min<qint64>(e.itemLen, std::max<qint64>(sup.size() - (e.itemPos - 1), 0)));
    m_returnItm = decodeItem(item, 0, e.itemLen, sup.size(), e.time);
    return 0;
}

int C_Supfile::InitFileToLog(const QString& p_filenm)
{
    m_supName = p_filenm + QStringLiteral(".sup");
    m_sphName = p_filenm + QStringLiteral(".sph");
    if (m_remote) {
        m_remoteTouched = true;
        return 0;
    }
    if (LockFile() != 0)
        return -1;
    closeFiles();
    m_eofRead = false;
    auto open = std::make_unique<Open>();
    open->sup.setFileName(itemFilePath());
    open->sph.setFileName(indexFilePath());
    if (!readGroupFile(open->sup) || !readGroupFile(open->sph)) {
        UnLockFile();
        return -1;
    }
    open->supLen = open->sup.size();
    open->sphLen = open->sph.size();
    m_open = std::move(open);
    return 0;
}

int C_Supfile::ReadFileToLog()
{
    if (m_remote) {
        m_remoteTouched = true;
        return -1;
    }
    if (!m_open)
        return -1;
    const qint64 entries = m_open->sphLen / kEntrySize;
    if (entries < 1)
        return -1;
    if (!m_open->sph.seek(0) || !m_open->sup.seek(0))
        return -1;
    const QByteArray index = m_open->sph.read(entries * kEntrySize);
    const QByteArray items = m_open->sup.read(m_open->supLen);
    if (index.size() != entries * kEntrySize || items.size() != m_open->supLen)
        return -1;
    QStringList list;
    list.reserve(static_cast<qsizetype>(entries));
    for (qint64 k = 0; k < entries; ++k) {
        const SupEntry e = entryAt(index, k * kEntrySize);
        if (e.itemPos < 1)
            return -1;
        // The day read takes an item's bounds from its header, not from the
        // entry's length.
        list << decodeItem(items, e.itemPos - 1, items.size() - (e.itemPos - 1), items.size(), e.time);
    }
    m_dayList = list;
    m_eofRead = true;
    return 0;
}

QString C_Supfile::ReturnLogItm(qint32 index) const
{
    return index >= 0 && index < m_dayList.size() ? m_dayList[index] : QString();
}

bool C_Supfile::FileEOF() const
{
    if (m_remote)
        return !m_remoteTouched;
    return !m_open || m_open->sphLen == 0 || m_eofRead;
}

} // namespace mrv::supervision

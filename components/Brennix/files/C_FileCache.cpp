/*
 * Writes fetched byte ranges through one stream and reads them back through a second one, both
 * open on the same temporary file. StartFileCache has to come before reads and writes;
 * EndFileCache closes both streams and deletes the file. A write goes to the file first and then
 * to AddSegment, whose sorted list is what IsSegmentInCache answers from. The streams keep
 * separate positions, so a read does not move the place of the next append.
 */
#include "files/C_FileCache.h"

#include "recording/TimeHelpers.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mrv::brennix {

C_FileCache::~C_FileCache()
{
    // Closing can raise, and an exception leaving a destructor would end the program.
    try {
        EndFileCache();
    } catch (...) {
    }
}

std::int32_t C_FileCache::StartFileCache(std::int32_t)
{
    segments_.clear();
    const QString dir = QString::fromStdString(mrv::platform::InstallationFolder::tmpDir().string());
    mrv::platform::makeSiteFolders(mrv::platform::InstallationFolder::tmpDir(), nullptr, mrv::platform::kSharedFolderMode);
    // Named after the current time (a day number without its decimal
    // separator) and the first free counter.
    QString stamp = QString::number(modTimeZones::NowTZ(), 'g', 15);
    // 45123.25 becomes "4512325", and with counter 0 the file is "45123250.tmp".
    stamp.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    // Made new here (tmp/ is the group's: never a name another member put
    // there first, nor a link); a name taken moves on to the next counter.
    for (int c = 0;; ++c) {
        path_ = dir + QLatin1Char('/') + stamp + QString::number(c) + QStringLiteral(".tmp");
        const int fd = mrv::platform::openSiteFile(QFile::encodeName(path_).toStdString(), O_RDWR | O_EXCL | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        // errno counts only after a failed open. A failure other than a taken name ends the loop
        // too, since a further counter would not cure it.
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    // Positions past the end leave holes, which take no disk space here
    // whatever the expected length.
    writer_.FileOpen(path_.toStdString(), OM_BINARY + OM_WRITE + OM_WRITETHROUGH);
    reader_.FileOpen(path_.toStdString(), OM_BINARY + OM_READ + OM_ASYNC);
    return 1;
}

void C_FileCache::EndFileCache()
{
    // Lets the destructor follow an explicit end without removing path_ a second time.
    if (writer_.state() == 0 && reader_.state() == 0)
        return;
    if (writer_.state())
        writer_.FileClose();
    if (reader_.state())
        reader_.FileClose();
    QFile::remove(path_);
    segments_.clear();
}

void C_FileCache::CacheFileSegment(const QByteArray& p_Buf)
{
    // Taken before the write, which moves the position on.
    const std::int32_t p = writer_.FileGetSeek();
    writer_.FilePut(p_Buf.constData(), static_cast<std::int32_t>(p_Buf.size()));
    AddSegment({p, static_cast<std::int32_t>(p_Buf.size())});
}

void C_FileCache::CacheFileSegmentAt(std::int32_t p_Pos, const QByteArray& p_Buf)
{
    writer_.FileSeek(p_Pos);
    writer_.FilePut(p_Buf.constData(), static_cast<std::int32_t>(p_Buf.size()));
    // Entered only once the write has returned, so a write that raises leaves no range in the map
    // without its bytes.
    AddSegment({p_Pos, static_cast<std::int32_t>(p_Buf.size())});
}

void C_FileCache::FileGet(QByteArray& p_Buf)
{
    if (!p_Buf.isEmpty())
        reader_.FileGet(p_Buf.data(), static_cast<std::int32_t>(p_Buf.size()));
}

void C_FileCache::FileGetAt(std::int32_t p_Pos, QByteArray& p_Buf)
{
    reader_.FileSeek(p_Pos);
    FileGet(p_Buf);
}

bool C_FileCache::IsSegmentInCache(std::int32_t p_StartPos, std::int32_t p_Len) const
{
    // One segment is enough to look for because touching ranges are merged. With {1, 100} cached,
    // end() is 101: 50 bytes from 51 are held, 51 bytes are not.
    return std::any_of(segments_.begin(), segments_.end(), [&](const Segment& s) {
        return s.start <= p_StartPos && s.end() >= p_StartPos + p_Len;
    });
}

void C_FileCache::Clear()
{
    // This order matters: StartFileCache puts a new name in path_ and does not itself delete the
    // earlier file.
    EndFileCache();
    StartFileCache(0);
}

void C_FileCache::AddSegment(Segment s)
{
    // Each round either stores s or takes one neighbour out, widens s by it and starts again, so
    // the loop ends. With {1, 100} and {201, 100} stored, adding {101, 100} first absorbs the left
    // one to {1, 200}, then the right one to {1, 300}.
    for (;;) {
        if (segments_.empty()) {
            segments_.push_back(s);
            return;
        }
        const Segment f = segments_.front();
        if (s.start <= f.start) {
            if (s.end() >= f.start) {
                segments_.erase(segments_.begin());
                s = {s.start, std::max(f.end(), s.end()) - s.start};
                continue;
            }
            segments_.insert(segments_.begin(), s);
            return;
        }
        const auto g = std::find_if(segments_.begin(), segments_.end(),
                                    [&](const Segment& x) { return x.start >= s.start; });
        if (g == segments_.end()) {
            const Segment l = segments_.back();
            if (l.end() >= s.start) {
                segments_.pop_back();
                s = {l.start, std::max(l.end(), s.end()) - l.start};
                continue;
            }
            segments_.push_back(s);
            return;
        }
        // g is not the first element here, since the front starts before s; g - 1 is therefore
        // valid.
        const Segment p = *(g - 1);
        if (p.end() >= s.start) {
            segments_.erase(g - 1);
            s = {p.start, std::max(p.end(), s.end()) - p.start};
            continue;
        }
        if (s.end() >= g->start) {
            const Segment gs = *g;
            segments_.erase(g);
            s = {s.start, std::max(gs.end(), s.end()) - s.start};
            continue;
        }
        segments_.insert(g, s);
        return;
    }
}

} // namespace mrv::brennix

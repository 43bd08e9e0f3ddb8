/*
 * Builds an AVI as a tree of RIFF lists and chunks and flushes it in stages: the headers at the
 * first write, each sample chunk as it comes, the index and the corrected lengths at the release.
 * The order is open, create streams, set formats, write, release; the first write fixes the
 * streams, as their headers are then on disk. begin() and append() signal failures with ComError,
 * which AVIStreamWrite and AVIFileRelease turn into a result code and an error text. After such a
 * failure no more is written and the file is not kept.
 */
#include "avi/AviStreamFile.h"

#include "avi/mAVIDecs.h"

#include "mrv/platform/ComError.h"

namespace mrv::avi {

// Also runs after a release that has closed the file already, so Close() must bear a second call.
AviStreamFile::~AviStreamFile()
{
    file_.Close();
}

int AviStreamFile::AVIFileOpen(const QString& path)
{
    if (!file_.Open(path)) {
        error_ = QStringLiteral("%1 cannot be written").arg(path);
        return kFileOpen;
    }
    open_ = true;
    root_ = std::make_shared<CList>();
    root_->setIsRIFF(true);
    hdrl_ = std::make_shared<CList>(QStringLiteral("hdrl"));
    movi_ = std::make_shared<CList>(QStringLiteral("movi"));
    avih_ = std::make_shared<CChunk>(QStringLiteral("avih"));
    idx1_ = std::make_shared<CChunk>(QStringLiteral("idx1"));
    // One chunk object serves all sample chunks in turn; append() resets it before each.
    chunk_ = std::make_shared<CChunk>();
    chunk_->setFreeMem(true);
    return kOk;
}

int AviStreamFile::AVIFileCreateStream(const AviStreamHeader& header)
{
    if (!open_ || begun_)
        return -1;
    Stream s;
    s.header = header;
    s.strl = std::make_shared<CList>(QStringLiteral("strl"));
    s.strh = std::make_shared<CChunk>(QStringLiteral("strh"));
    s.strf = std::make_shared<CChunk>(QStringLiteral("strf"));
    const int n = static_cast<int>(streams_.size());
    // Two digits of the stream's number and its kind: a video stream 0 gets "00dc", a sound stream
    // 1 "01wb".
    s.code = QStringLiteral("%1%2").arg(n, 2, 10, QLatin1Char('0')).arg(header.type == QLatin1String("auds") ? "wb" : "dc");
    streams_.push_back(std::move(s));
    return n;
}

int AviStreamFile::AVIStreamSetFormat(int stream, const QByteArray& format)
{
    // begin() writes the format out, so it can be set or replaced only until the first write.
    if (stream < 0 || stream >= static_cast<int>(streams_.size()) || begun_)
        return kBadState;
    streams_[static_cast<std::size_t>(stream)].format = format;
    return kOk;
}

// Built twice, by begin() with length 0 and at the release with the final length. Both times it
// has 56 bytes, so the second can take the first one's place.
QByteArray AviStreamFile::strhRecord(const Stream& s) const
{
    const AviStreamHeader& h = s.header;
    QByteArray r;
    putU32(r, MakeFourCC(h.type));
    putU32(r, h.handler);
    putU32(r, 0);
    putU16(r, 0);
    putU16(r, 0);
    putU32(r, 0);
    putU32(r, h.scale);
    putU32(r, h.rate);
    putU32(r, 0);
    putU32(r, static_cast<std::uint32_t>(s.length));
    putU32(r, h.suggestedBufferSize);
    putU32(r, h.quality);
    putU32(r, h.sampleSize);
    putU16(r, static_cast<std::uint16_t>(h.left));
    putU16(r, static_cast<std::uint16_t>(h.top));
    putU16(r, static_cast<std::uint16_t>(h.right));
    putU16(r, static_cast<std::uint16_t>(h.bottom));
    return r;
}

QByteArray AviStreamFile::avihRecord() const
{
    const Stream* video = nullptr;
    for (const auto& s : streams_)
        if (s.header.type == QLatin1String("vids")) {
            video = &s;
            break;
        }
    QByteArray r;
    // Microseconds a picture, rounded: scale 1 and rate 30 give 33,333. Without a video stream, or
    // with rate 0, it is 0 and nothing is divided.
    const double perFrame = video && video->header.rate ? 1e6 * video->header.scale / video->header.rate : 0;
    putU32(r, static_cast<std::uint32_t>(perFrame + 0.5));
    putU32(r, 0);
    putU32(r, 0);
    // AVIF_HASINDEX: the release adds the idx1 chunk this promises.
    putU32(r, 0x10);
    putU32(r, video ? static_cast<std::uint32_t>(video->length) : 0);
    putU32(r, 0);
    putU32(r, static_cast<std::uint32_t>(streams_.size()));
    putU32(r, 0);
    putU32(r, video ? static_cast<std::uint32_t>(video->header.right - video->header.left) : 0);
    putU32(r, video ? static_cast<std::uint32_t>(video->header.bottom - video->header.top) : 0);
    r.append(QByteArray(16, '\0'));
    return r;
}

// Does its work once. The release calls it too, so a file without any samples still gets its
// headers.
void AviStreamFile::begin()
{
    if (begun_)
        return;
    begun_ = true;
    avih_->AddData(avihRecord());
    root_->AddList(hdrl_);
    hdrl_->AddChunk(avih_);
    for (auto& s : streams_) {
        s.strh->AddData(strhRecord(s));
        s.strf->AddData(s.format);
        hdrl_->AddList(s.strl);
        s.strl->AddChunk(s.strh);
        s.strl->AddChunk(s.strf);
    }
    // The headers go to disk before movi joins the tree, so the sample chunks follow them.
    root_->Flush(file_);
    root_->AddList(movi_);
}

void AviStreamFile::append(const QString& code, const QByteArray& data, std::uint32_t flags)
{
    const std::int64_t size = data.size();
    // What the file would come to with this chunk: its 8-byte header, the data and a pad byte if
    // the size is odd (1001 bytes take 1010), then the index with one more 16-byte entry. Checked
    // before anything of the chunk is written.
    const std::int64_t after = file_.Pos() - 1 + 8 + size + (size & 1) + 8 + idx1_->Size() + 16;
    if (after > maxBytes_)
        throw mrv::platform::ComError(kTooLarge, "the file would grow past " + std::to_string(maxBytes_ / (1024 * 1024)) +
                                                     " MiB, the most an AVI file of this kind can hold");
    chunk_->Reset();
    chunk_->setFourCC(code);
    chunk_->AddData(data);
    movi_->AddChunk(chunk_);
    // The list's size is written once, by the root's last flush.
    movi_->FlushAppended(file_);
    QByteArray entry;
    putU32(entry, MakeFourCC(code));
    putU32(entry, flags);
    // Counted from the list's type code, 8 bytes into the list: the first chunk, 12 bytes in, gets
    // 4. The size below leaves out the pad byte.
    putU32(entry, static_cast<std::uint32_t>(chunk_->FileSeek() - movi_->FileSeek() - 8));
    putU32(entry, static_cast<std::uint32_t>(size));
    idx1_->AddData(entry);
}

int AviStreamFile::AVIStreamWrite(int stream, std::int64_t position, std::int64_t samples, const QByteArray& data,
                                  std::uint32_t flags)
{
    if (!open_ || failed_ || stream < 0 || stream >= static_cast<int>(streams_.size()) || samples < 0)
        return kBadState;
    Stream& s = streams_[static_cast<std::size_t>(stream)];
    // Refused without setting failed_, so the caller may go on at a valid position.
    if (position < s.length) {
        error_ = QStringLiteral("position %1 of stream %2 was written already").arg(position).arg(stream);
        return kBadState;
    }
    try {
        begin();
        const bool sound = s.header.type == QLatin1String("auds");
        if (position > s.length) {
            if (sound) {
                // The gap becomes one chunk of zeros: 100 samples of 2 bytes make 200. A sample
                // size of 0 counts as 1.
                const std::int64_t gap = position - s.length;
                const std::int64_t bytes = gap * std::max<std::uint32_t>(1, s.header.sampleSize);
                append(s.code, QByteArray(static_cast<qsizetype>(bytes), '\0'), 0);
            } else {
                // One empty chunk for each missing picture: with length 3 and position 5, for 3
                // and 4.
                for (std::int64_t p = s.length; p < position; ++p)
                    append(s.code, QByteArray(), 0);
            }
            s.length = position;
        }
        append(s.code, data, flags);
        s.length += samples;
        return kOk;
    } catch (const mrv::platform::ComError& e) {
        // The file may now end in the middle of a chunk, so later writes are refused and the
        // release will not keep it.
        failed_ = true;
        error_ = QString::fromStdString(e.description());
        return e.number() == kTooLarge ? kTooLarge : kWrite;
    }
}

std::int64_t AviStreamFile::StreamLength(int stream) const
{
    return stream >= 0 && stream < static_cast<int>(streams_.size()) ? streams_[static_cast<std::size_t>(stream)].length
                                                                     : 0;
}

int AviStreamFile::AVIFileRelease()
{
    if (!open_)
        return kBadState;
    int rc = failed_ ? kWrite : kOk;
    if (!failed_) {
        try {
            begin();
            root_->AddChunk(idx1_);
            // The headers went out with lengths of 0; now that all samples are counted, they are
            // built again before the last flush.
            avih_->UpdateData(avihRecord());
            for (auto& s : streams_)
                s.strh->UpdateData(strhRecord(s));
            root_->Flush(file_);
        } catch (const mrv::platform::ComError& e) {
            error_ = QString::fromStdString(e.description());
            rc = kWrite;
        }
    }
    // The file gets its name only if every step succeeded. Closing it either way makes a second
    // release return kBadState.
    if (rc == kOk && !file_.Keep(&error_))
        rc = kWrite;
    file_.Close();
    open_ = false;
    return rc;
}

} // namespace mrv::avi

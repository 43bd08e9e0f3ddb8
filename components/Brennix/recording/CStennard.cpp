/*
 * Opens one file at a time, as text read line by line or as binary through the support library,
 * and moves raw bytes or typed records between memory and disk. Both directions share
 * forEachField, which lists a record's fields in disk order: FileGet fills them through readField,
 * while FilePut and Packed take them from forEachPackedField. FileOpen sets handle_, textInput_
 * and lazy_, FileClose clears them, and the reads and writes check them, so a file has to be
 * opened first. With lazy writing a failed write can surface as late as FileClose.
 */
#include "recording/CStennard.h"

#include "files/modNetShare.h"
#include "recording/RecordTypes.h"

#include <CStennard.h> // the support library's buffered file API
#include "mrv/platform/ComError.h"
#include "mrv/platform/Text.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace mrv::brennix {

using mrv::platform::ComError;
namespace api = mrv::stennard;

namespace {

// Turns an error number into its ComError. A number without a case of its own is reported as
// kErrWrite, so a new error constant needs a case here.
[[noreturn]] void raise(long number)
{
    switch (number) {
    case kErrClose: throw ComError(number, "Unable to close file");
    case kErrSeek: throw ComError(number, "Unable to seek file");
    case kErrInput: throw ComError(number, "Input failed");
    case kErrOpen: throw ComError(number, "Unable to open file", "FileOpen");
    case kErrLength: throw ComError(number, "GetLength failed");
    case kErrGetSeek: throw ComError(number, "Unable to get seek file");
    case kErrRead: throw ComError(number, "Read failed");
    default: throw ComError(kErrWrite, "Write failed");
    }
}

// A write (or the close that writes out what a lazy writer held) that the
// unit had no room for says so: its caller can make room or stop.
[[noreturn]] void raiseWithCause(long number, std::int32_t systemError)
{
    // The number stays that of the failed step (kErrClose or kErrWrite). Only the source changes,
    // and IsNoSpace recognises the error by that source.
    if (systemError == api::ERROR_DISK_FULL)
        throw ComError(number, "Write failed: no space left on the unit", kNoSpaceSource);
    raise(number);
}

// Field-by-field conversion of the typed records: each record is a list of
// (address, width) pairs in on-disk order.
struct Field {
    void* p;
    std::int32_t n;
};

// Calls f once per field, for reading as well as for writing. Order and widths are the file
// format: changing either makes existing files unreadable. For example, OT_DSCITEM takes 2 + 8 + 8
// + 4 + 4 = 26 bytes, without the padding the structure may have in memory. nameBytes must hold at
// least kCameraNameChars bytes, and a kind without a case yields no field.
template <typename F>
void forEachField(std::int32_t type, void* rec, std::vector<char>& nameBytes, F&& f)
{
    switch (type) {
    case OT_DSCHEADER: {
        auto* h = static_cast<DscHeader*>(rec);
        // The two rate bytes form one field of width 2, but are separate members. They pass
        // through this array and are stored back after f, because a reading f has put new values
        // there; after a writing f the same values return.
        std::uint8_t fps[2] = {h->fpsValue, h->fpsUnit};
        // The name member is a QString, so its disk bytes travel in nameBytes, and the caller
        // converts between the two.
        f(Field{nameBytes.data(), kCameraNameChars});
        f(Field{&h->timeBase, 1});
        f(Field{&h->videoFormat, 1});
        f(Field{&h->start, 8});
        f(Field{&h->end, 8});
        f(Field{fps, 2});
        h->fpsValue = fps[0];
        h->fpsUnit = fps[1];
        f(Field{&h->totalFrames, 4});
        f(Field{&h->sectionCount, 4});
        break;
    }
    case OT_DSCITEM: {
        auto* i = static_cast<DscItem*>(rec);
        f(Field{&i->section, 2});
        f(Field{&i->start, 8});
        f(Field{&i->end, 8});
        f(Field{&i->frameCount, 4});
        f(Field{&i->dataLength, 4});
        break;
    }
    case OT_ADSHEADER: {
        auto* h = static_cast<AdsHeader*>(rec);
        f(Field{&h->audioFormat, 4});
        f(Field{&h->startMs, 4});
        f(Field{&h->itemCount, 2});
        break;
    }
    case OT_ADSITEM: {
        auto* i = static_cast<AdsItem*>(rec);
        f(Field{&i->section, 2});
        f(Field{&i->startOffset, 4});
        f(Field{&i->sampleCount, 4});
        break;
    }
    case OT_METADATADSCHEADER: {
        auto* h = static_cast<MetaDataDscHeader*>(rec);
        f(Field{&h->trackType, 4});
        f(Field{&h->start, 8});
        f(Field{&h->end, 8});
        f(Field{&h->total, 4});
        f(Field{&h->itemCount, 4});
        break;
    }
    case OT_TEXTDSCHEADER: {
        auto* h = static_cast<TextDscHeader*>(rec);
        f(Field{&h->start, 8});
        f(Field{&h->end, 8});
        f(Field{&h->total, 4});
        f(Field{&h->itemCount, 4});
        break;
    }
    case OT_METADATADSCITEM:
    case OT_TEXTDSCITEM: {
        auto* i = static_cast<TrackDscItem*>(rec);
        f(Field{&i->section, 4});
        f(Field{&i->start, 8});
        f(Field{&i->end, 8});
        f(Field{&i->entryCount, 4});
        f(Field{&i->byteCount, 4});
        break;
    }
    default:
        break;
    }
}

// A zero-filled copy of the record kind, released by the caller.
struct AnyRecord {
    DscHeader dh;
    DscItem di;
    AdsHeader ah;
    AdsItem ai;
    MetaDataDscHeader mh;
    TextDscHeader th;
    TrackDscItem ti;
    // The pointer leads into this object and is valid only as long as it lives. Both track item
    // kinds share ti, as their layout is the same.
    void* of(std::int32_t type)
    {
        switch (type) {
        case OT_DSCHEADER: return &dh;
        case OT_DSCITEM: return &di;
        case OT_ADSHEADER: return &ah;
        case OT_ADSITEM: return &ai;
        case OT_METADATADSCHEADER: return &mh;
        case OT_TEXTDSCHEADER: return &th;
        case OT_METADATADSCITEM:
        case OT_TEXTDSCITEM: return &ti;
        default: return nullptr;
        }
    }
    // Copies by assignment of the typed structure, so dst must be a constructed object of the
    // matching kind: DscHeader contains a QString, which raw memory cannot stand in for.
    void copyTo(std::int32_t type, void* dst)
    {
        switch (type) {
        case OT_DSCHEADER: *static_cast<DscHeader*>(dst) = dh; break;
        case OT_DSCITEM: *static_cast<DscItem*>(dst) = di; break;
        case OT_ADSHEADER: *static_cast<AdsHeader*>(dst) = ah; break;
        case OT_ADSITEM: *static_cast<AdsItem*>(dst) = ai; break;
        case OT_METADATADSCHEADER: *static_cast<MetaDataDscHeader*>(dst) = mh; break;
        case OT_TEXTDSCHEADER: *static_cast<TextDscHeader*>(dst) = th; break;
        case OT_METADATADSCITEM:
        case OT_TEXTDSCITEM: *static_cast<TrackDscItem*>(dst) = ti; break;
        default: break;
        }
    }
    void copyFrom(std::int32_t type, const void* src)
    {
        switch (type) {
        case OT_DSCHEADER: dh = *static_cast<const DscHeader*>(src); break;
        case OT_DSCITEM: di = *static_cast<const DscItem*>(src); break;
        case OT_ADSHEADER: ah = *static_cast<const AdsHeader*>(src); break;
        case OT_ADSITEM: ai = *static_cast<const AdsItem*>(src); break;
        case OT_METADATADSCHEADER: mh = *static_cast<const MetaDataDscHeader*>(src); break;
        case OT_TEXTDSCHEADER: th = *static_cast<const TextDscHeader*>(src); break;
        case OT_METADATADSCITEM:
        case OT_TEXTDSCITEM: ti = *static_cast<const TrackDscItem*>(src); break;
        default: break;
        }
    }
};

} // namespace

// Cuts or pads so that the name has exactly kCameraNameChars characters; a name of 4 gets
// kCameraNameChars - 4 trailing blanks. Code that compares names has to allow for the blanks.
void DscHeader::setName(const QString& cameraName)
{
    name = cameraName.left(kCameraNameChars).leftJustified(kCameraNameChars, QLatin1Char(' '));
}

CStennard::CStennard() = default;
CStennard::~CStennard()
{
    // An exception leaving a destructor would end the program, so a close error is dropped here.
    // Callers that need to know whether lazily held data was written call FileClose themselves.
    try {
        FileClose();
    } catch (...) {
    }
}

std::int32_t CStennard::FileOpen(const std::string& FileName, std::int32_t OpenMode)
{
    // Closing the previous file may raise; the new file is then not opened.
    FileClose();
    std::string path = FileName;
    // The literal is two backslashes, the start of a share path. The share is connected with the
    // credentials parsed from it, and from here on only the mounted path is used, which is also
    // what fileName_ receives.
    if (path.rfind("\\\\", 0) == 0) {
        const auto share = modNetShare::ParseSharePath(path);
        modNetShare::ConnectShare(share.root, share.user, share.password);
        path = modNetShare::MountedPath(share.path);
    }
    // OM_INPUT takes precedence: any read, write or lazy flags given with it are ignored.
    if (OpenMode & OM_INPUT) {
        auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!*in)
            raise(kErrOpen);
        text_ = std::move(in);
        textInput_ = 1;
        // No library handle exists in text mode. The 1 only marks the object as open for state()
        // and FileClose.
        handle_ = 1;
        return handle_;
    }
    std::uint32_t access = 0;
    if (OpenMode & OM_READ)
        access |= api::GENERIC_READ;
    if (OpenMode & OM_WRITE)
        access |= api::GENERIC_WRITE;
    // A writer shares the file for reading only, a reader for reading and writing. kOpenLazyWrite
    // (2561 = 1 + 512 + 2048) thus gives write access, FILE_SHARE_READ, OPEN_ALWAYS and the
    // overlapped flag.
    const std::uint32_t share = (OpenMode & OM_WRITE) ? api::FILE_SHARE_READ : (api::FILE_SHARE_READ | api::FILE_SHARE_WRITE);
    const std::uint32_t disposition = (OpenMode & OM_WRITE) ? api::OPEN_ALWAYS : api::OPEN_EXISTING;
    std::uint32_t flags = api::FILE_ATTRIBUTE_NORMAL;
    // OM_ASYNC counts only together with OM_WRITE.
    const bool lazy = (OpenMode & OM_WRITE) && (OpenMode & OM_ASYNC);
    if (lazy)
        flags |= api::FILE_FLAG_OVERLAPPED;
    if (OpenMode & OM_WRITETHROUGH)
        flags |= api::FILE_FLAG_WRITE_THROUGH;
    // Created at the first binary open and kept for later ones. A non-null api_ therefore does not
    // mean that a file is open, which is why other methods test handle_ too.
    if (!api_)
        api_ = std::make_unique<api::CStennard>();
    textInput_ = 0;
    const std::int32_t h = api_->MRVCreateFile(path, access, share, disposition, flags);
    if (h == -1) {
        handle_ = -1;
        raise(kErrOpen);
    }
    // Set only after the open succeeded: a failed open leaves the object closed and fileName_ at
    // its earlier value.
    handle_ = h;
    lazy_ = lazy;
    fileName_ = path;
    return handle_;
}

std::int32_t CStennard::FileClose()
{
    if (handle_ == -1)
        return 0;
    // The mode is remembered and the state cleared before the library closes the file. If that
    // close raises, the object already counts as closed, and a second FileClose returns 0 instead
    // of failing again.
    const bool wasText = textInput_ != 0;
    handle_ = -1;
    textInput_ = 0;
    lazy_ = false;
    if (wasText) {
        text_.reset();
        return 0;
    }
    if (api_->MRVCloseHandle() == 0)
        raiseWithCause(kErrClose, api_->LastError()); // also a failed background write of this file
    return 0;
}

// Positions are 1-based: offset 1 is the first byte, library offset 0. In binary mode a library
// result of -1 comes back as 0, without an exception.
std::int32_t CStennard::FileSeek(std::int32_t offset)
{
    if (textInput_) {
        // Reading past the end leaves the stream in a failed state, in which seekg does nothing;
        // clearing it allows going back.
        text_->clear();
        text_->seekg(offset - 1);
        return offset;
    }
    if (!api_)
        return 0;
    return api_->MRVSetFilePointer(offset - 1, api::FILE_BEGIN) + 1;
}

std::int32_t CStennard::FileGetSeek()
{
    if (textInput_) {
        const auto pos = text_->tellg();
        // tellg gives -1 on a failed stream. That becomes 0, which is no valid 1-based position.
        return pos < 0 ? 0 : static_cast<std::int32_t>(pos) + 1;
    }
    if (!api_ || handle_ == -1)
        raise(kErrGetSeek);
    const std::int32_t r = api_->MRVSetFilePointer(0, api::FILE_CURRENT);
    if (r == -1)
        raise(kErrGetSeek);
    return r + 1;
}

std::int32_t CStennard::FileInput(std::string& str)
{
    if (!textInput_)
        raise(kErrInput);
    std::string line;
    if (!std::getline(*text_, line))
        throw ComError(kErrInputPastEnd, "Input past end of file");
    // The stream is opened as binary, so a line ending in CR LF still has its CR after getline.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    str = mrv::platform::cp1252ToUtf8(line);
    return 0;
}

std::int32_t CStennard::FileLength()
{
    if (textInput_) {
        const auto here = text_->tellg();
        text_->clear();
        // The length is the offset of the end, so the stream is moved there and then back to
        // `here`.
        text_->seekg(0, std::ios::end);
        const auto len = text_->tellg();
        text_->seekg(here);
        return static_cast<std::int32_t>(len);
    }
    if (!api_)
        raise(kErrLength);
    const std::int32_t n = api_->MRVGetFileSize();
    if (n == -1)
        raise(kErrLength);
    return n;
}

// Returns the count actually read. Fewer than n bytes is no error here; only a failed call or a
// file not open in binary mode raises.
std::int32_t CStennard::readField(void* dst, std::int32_t n)
{
    std::int32_t got = 0;
    if (!api_ || handle_ == -1 || textInput_ || api_->MRVReadFile(dst, n, got) == 0)
        raise(kErrRead);
    return got;
}

std::int32_t CStennard::writeField(const void* src, std::int32_t n, const std::shared_ptr<const void>& hold)
{
    if (!api_ || handle_ == -1 || textInput_)
        raise(kErrWrite);
    if (lazy_) {
        // The lazy buffer takes at most 2 MiB per call: larger frames go in
        // pieces instead of failing.
        const char* p = static_cast<const char*>(src);
        std::int32_t left = n;
        // A frame of 5 MiB goes as 2, 2 and 1 MiB. If a later piece fails, the earlier ones have
        // already been handed over. `hold` accompanies each piece, since all of them point into
        // the same array.
        while (left > 0) {
            const std::int32_t piece = std::min(left, api::CStennard::kLazyBufferSize);
            std::int32_t unused = 0;
            const std::int32_t r = hold ? api_->MRVWriteFileShared(hold, p, piece, unused)
                                        : api_->MRVWriteFile(p, piece, unused);
            if (r == 0 || r == -1)
                raiseWithCause(kErrWrite, api_->LastError());
            p += piece;
            left -= piece;
        }
        return 0;
    }
    std::int32_t written = 0;
    if (api_->MRVWriteFile(src, n, written) == 0) {
        raiseWithCause(kErrWrite, api_->LastError());
    }
    return written;
}

std::int32_t CStennard::FileGet(void* Ptr, std::int32_t count, std::int32_t ObjType)
{
    if (ObjType == OT_RAW) {
        if (count <= 0) {
            if (handle_ == -1)
                raise(kErrRead);
            return 0;
        }
        return readField(Ptr, count);
    }
    // An unknown kind returns 0 and leaves Ptr untouched.
    if (ObjType < OT_DSCHEADER || ObjType > OT_TEXTDSCITEM)
        return 0;
    AnyRecord rec; // zero-filled: fields past the end of the file stay 0
    std::vector<char> name(kCameraNameChars, 0);
    std::int32_t total = 0;
    forEachField(ObjType, rec.of(ObjType), name, [&](Field f) {
        // Reading into a zeroed buffer makes a field cut off by the end of the file keep zeros in
        // its missing bytes. The total then falls short of the packed size, which is how a caller
        // can detect a truncated record.
        std::vector<char> buf(static_cast<std::size_t>(f.n), 0);
        total += readField(buf.data(), f.n);
        std::memcpy(f.p, buf.data(), static_cast<std::size_t>(f.n));
    });
    if (ObjType == OT_DSCHEADER) {
        // Bytes never read are zero; a name stops at the first zero byte.
        const auto end = std::find(name.begin(), name.end(), '\0');
        const std::string utf8 = mrv::platform::cp1252ToUtf8(std::string(name.begin(), end));
        rec.dh.setName(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    // Ptr is written only after every field was read, so an exception leaves the caller's record
    // as it was.
    rec.copyTo(ObjType, Ptr);
    return total;
}

std::int32_t CStennard::FileGetAt(std::int32_t position, void* Ptr, std::int32_t count)
{
    std::int32_t got = 0;
    // Position 1 is file offset 0; anything lower raises kErrRead.
    if (!api_ || handle_ == -1 || textInput_ || position < 1 ||
        api_->MRVReadFileAt(Ptr, count, static_cast<std::int64_t>(position) - 1, got) == 0)
        raise(kErrRead);
    return got;
}

namespace {

// Each field of the record `Ptr` of kind `type` in its packed layout.
template <typename F>
void forEachPackedField(std::int32_t type, const void* Ptr, F&& f)
{
    // Works on a copy because forEachField takes non-const addresses and stores the rate bytes
    // back, while the caller's record is const.
    AnyRecord rec;
    rec.copyFrom(type, Ptr);
    // Starts as blanks, so a name that was not padded by setName still fills its field. Conversion
    // comes before the cut because the width counts code page bytes: "ü" is two bytes in UTF-8 but
    // one on disk.
    std::vector<char> name(kCameraNameChars, ' ');
    if (type == OT_DSCHEADER) {
        const QByteArray utf8 = rec.dh.name.toUtf8();
        const std::string ansi = mrv::platform::utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        std::memcpy(name.data(), ansi.data(), std::min<std::size_t>(ansi.size(), kCameraNameChars));
    }
    forEachField(type, rec.of(type), name, f);
}

} // namespace

std::int32_t CStennard::FilePut(const void* Ptr, std::int32_t count, std::int32_t ObjType)
{
    if (ObjType == OT_RAW) {
        if (count <= 0)
            return 0;
        return writeField(Ptr, count);
    }
    if (ObjType < OT_DSCHEADER || ObjType > OT_TEXTDSCITEM)
        return 0;
    std::int32_t total = 0;
    forEachPackedField(ObjType, Ptr, [&](Field f) { total += writeField(f.p, f.n); });
    return lazy_ ? 0 : total;
}

QByteArray CStennard::Packed(const void* Ptr, std::int32_t ObjType)
{
    QByteArray bytes;
    if (ObjType >= OT_DSCHEADER && ObjType <= OT_TEXTDSCITEM)
        forEachPackedField(ObjType, Ptr, [&](Field f) { bytes.append(static_cast<const char*>(f.p), f.n); });
    return bytes;
}

std::int32_t CStennard::FilePutBytes(const QByteArray& bytes)
{
    // Below this a copy into the lazy buffer costs less than sharing.
    constexpr qsizetype kShareFrom = 4096;
    // Takes a reference, not a copy of the bytes. If the caller changes its array later, Qt's
    // implicit sharing detaches that array and the bytes waiting to be written stay the same.
    QByteArray shared = bytes;
    // An array over someone else's memory (fromRawData) does not keep its
    // bytes alive, and a small frame in a large allocation would hold much
    // more memory than the 2 MiB the writer may have waiting: those are
    // copied.
    if (!lazy_ || shared.size() < kShareFrom || !shared.data_ptr().isMutable() ||
        shared.capacity() > 2 * shared.size())
        return FilePut(bytes.constData(), static_cast<std::int32_t>(bytes.size()), OT_RAW);
    // Pointer and size are taken before the move below. Moving a QByteArray passes on its
    // allocation, so data remains valid inside the new owner.
    const char* data = shared.constData();
    const auto size = static_cast<std::int32_t>(shared.size());
    return writeField(data, size, std::make_shared<const QByteArray>(std::move(shared)));
}

bool IsNoSpace(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for other exception types, which then simply
    // yield false.
    const auto* com = dynamic_cast<const ComError*>(&e);
    return com && com->source() == kNoSpaceSource;
}

void CStennard::FileWriteSoon()
{
    if (!api_ || handle_ == -1 || !lazy_)
        return;
    if (api_->MRVWriteSoon() == 0)
        raise(kErrWrite);
}

void CStennard::FileWriteEarly(std::uint32_t intervalMs)
{
    if (!api_ || handle_ == -1 || !lazy_)
        return;
    if (api_->MRVWriteEarly(intervalMs) == 0)
        raiseWithCause(kErrWrite, api_->LastError());
}

void CStennard::Reset()
{
    // Closing comes first: if it raises, fileName_ still names the file concerned. FileClose alone
    // keeps the name.
    FileClose();
    fileName_.clear();
}

} // namespace mrv::brennix

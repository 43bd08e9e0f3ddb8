// Descriptor-file access shared by the parts of the recording writer.
#pragma once

#include "recording/CStennard.h"
#include "recording/RecordTypes.h"

#include <QByteArray>

#include <cstdint>
#include <span>
#include <string>

namespace mrv::brennix::activerec {

// The span borrows the array's bytes and holds while the array lives unchanged.
inline std::span<const std::uint8_t> bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

// Reads one record of a descriptor file (opened and closed for the access).
template <typename R>
R readRecord(CStennard& f, const std::string& path, std::int32_t position, std::int32_t type, std::int32_t size)
{
    // FileGet fills r directly, so size must not exceed sizeof(R).
    R r{};
    f.FileOpen(path, kOpenRead);
    f.FileSeek(position);
    f.FileGet(&r, size, type);
    f.FileClose();
    return r;
}

template <typename R>
void writeRecord(CStennard& f, const std::string& path, std::int32_t position, const R& r, std::int32_t type,
                 std::int32_t size)
{
    f.FileOpen(path, kOpenWrite);
    f.FileSeek(position);
    f.FilePut(&r, size, type);
    f.FileClose();
}

// Positions count from 1: the header is at 1 and item 0 at kDscHeaderBytes + 1.
constexpr std::int32_t dscItemPos(std::int32_t itemIndex) { return kDscHeaderBytes + kDscItemBytes * itemIndex + 1; }
// Items count from 1 here; the slot of item 0 is where the header goes.
constexpr std::int32_t adsItemPos(std::int32_t itemNumber) { return kAdsItemBytes * itemNumber + 1; }
constexpr std::int32_t metaItemPos(std::int32_t itemNumber) { return kTrackItemBytes * itemNumber + 1; }
// Numbered from 1 as well, but behind a header with its own length: item 1 is at kTextHeaderBytes
// + 1.
constexpr std::int32_t textItemPos(std::int32_t itemNumber) { return kTextHeaderBytes + kTrackItemBytes * (itemNumber - 1) + 1; }

} // namespace mrv::brennix::activerec

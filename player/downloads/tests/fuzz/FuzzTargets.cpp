// Fuzz entry of the alarm clip import: a camera's clip list, each listed
// name made a local one, and the index and data files of a clip.
#include "downloads/ClipImporter.h"

#include "mrv/fuzz/FuzzEntry.h"

namespace {

using mrv::player::ClipImporter;

// Bytes 0-1: the length of the list (little-endian, at most what follows);
// then the list; the rest is a clip's index, then, from byte 2 of the rest
// on (its first two bytes give where the index ends), its data.
int fuzzClipList(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::size_t listSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const QByteArray list(bytes + 2, static_cast<qsizetype>(listSize));
    bool closed = false;
    for (const QString& listed : ClipImporter::ClipNames(list, &closed))
        if (const auto local = ClipImporter::LocalClipName(listed);
            local && (local->isEmpty() || local->contains(QLatin1Char('/')) || *local == QLatin1String("..")))
            __builtin_trap(); // a local name never leaves the camera's folder
    const QByteArray rest(bytes + 2 + listSize, static_cast<qsizetype>(size - 2 - listSize));
    if (rest.size() < 2)
        return 0;
    const qsizetype split = std::min<qsizetype>(static_cast<unsigned char>(rest[0]) | static_cast<unsigned char>(rest[1]) << 8,
                                                rest.size() - 2);
    const auto clip = ClipImporter::ParseClip(rest.mid(2, split), rest.mid(2 + split));
    if (clip && (clip->frames < 1 || clip->end < clip->start))
        __builtin_trap();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(ClipList, fuzzClipList);

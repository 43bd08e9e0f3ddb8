#pragma once
// What a recording's row needs, read from its files alone: start and end,
// frame count and rate, UTC mark (descriptor ".dsc" with its frame indexes,
// or the older set of ".hhh" with 22-byte entries and ".dat"), the name,
// expiry, type and flags of its metadata file ".rec", and whether an
// archive header ".arch" and a text track ".tes" lie beside it. A descriptor
// without an end (a recording never finished) gets its end and frame count
// from the newest frame index entries that carry a time.
//
// Reads only: no database, no lock, and never deletes a file. A recording
// whose end cannot be found is reported through the log sink and left as
// it is.
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::recovery {

class CRecDSC {
public:
    // Values read (zero, empty or false until read).
    QString nmx;
    double StartDate = 0; // day numbers (days since 1899-12-30)
    double EndDate = 0;
    // The end rounded up to the whole second, which a row of whole seconds
    // takes so that its span holds the last frame.
    double EndDateUp = 0;
    double CadDate = 0;
    std::uint8_t FPS0 = 0;
    std::uint8_t FPS1 = 0; // 's', 'm' or 'h'
    std::int32_t TotalFrames = 0;
    std::int16_t rectype = 0;
    std::int16_t Wm = 0;
    QString RS;
    QString Extension;
    std::int16_t Locked = 0;
    std::int16_t WhenExpired = 0;
    bool UTC = false;
    bool Archived = false;
    bool HasText = false;

    // The recording's path without extension.
    void setFileName(const QString& base) { base_ = base; }
    const QString& FileName() const { return base_; }
    // Where notes go ("Wrong EndTime ...", "Unable to recover ...").
    void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

    // 0 when the recording's values were read, -1 otherwise.
    std::int16_t ReadFiles();
    // 0 read, -1 no descriptor or a read error, -2 no end found.
    std::int16_t ReadDSCFile();
    // 0 read, -1 no older index or a read error.
    std::int16_t ReadHHHFile();
    // 0 read, -1 no metadata file or a read error.
    std::int16_t ReadRECFile();

    // Whether 8 header bytes hold a day number rather than a FILETIME.
    static bool IsPlainDate(std::int64_t bits);
    // A file that counts: present, a regular file, and not hidden.
    static bool Present(const QString& path);

private:
    double timeOf(std::int64_t bits) const;
    // The same for an end, rounded up to the whole second.
    double endOf(std::int64_t bits) const;
    void note(const QString& text) const;
    bool rebuildEnd(std::int32_t sections);

    QString base_;
    bool plainDates_ = false;
    std::function<void(const QString&)> log_;
};

} // namespace mrv::recovery

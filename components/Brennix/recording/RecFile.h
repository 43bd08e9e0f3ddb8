#pragma once
// The metadata file of a recording: its base path followed by ".rec", one
// fixed little-endian record of 80 bytes that repeats the descriptive columns
// of the recording's row (type, description, watermark flag, expiry, rs text,
// lock, expiry rule), so that a recording can be described and imported
// again without the database. Every program that writes recordings writes it
// through WriteRECFile; the texts are Windows-1252 in the file.
//
//   offset size  field
//   0      2     rectype      int16
//   2      48    nmx          text, blank-padded, cut at 48 bytes
//   50     2     wm           int16
//   52     8     cadtime      int64: expiry day number x 10000 (rounded)
//   60     16    rs           text, blank-padded, cut at 16 bytes
//   76     2     lock         int16
//   78     2     whenexpired  int16 (-1: none)
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace mrv::recording {

struct RECRecord {
    std::int16_t rectype = 0;
    QString nmx;
    std::int16_t wm = 0;
    double cadtime = 0; // day number since 1899-12-30 (negative: UTC)
    QString rs;
    std::int16_t lock = 0;
    std::int16_t whenexpired = -1;
};

constexpr int kRECFileSize = 80;

// The 80 bytes of a record.
QByteArray EncodeRECRecord(const RECRecord& record);
// A record from its bytes (texts trimmed); no value when fewer than 80.
std::optional<RECRecord> DecodeRECRecord(const QByteArray& bytes);

// Writes the record at the start of `filePath` (the file is created when
// missing; a longer file keeps its further bytes). A failure leaves the file
// as it was and does not concern the recording: callers may ignore the
// result, which is false when the file could not be written.
bool WriteRECFile(const QString& filePath, double expiry, const QString& description, std::int16_t type,
                  std::int16_t watermark, const QString& rs, std::int16_t lock, std::int16_t whenExpired);
// The record of a ".rec" file; no value when it is missing or short.
std::optional<RECRecord> ReadRECFile(const QString& filePath);

} // namespace mrv::recording

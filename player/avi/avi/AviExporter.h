#pragma once
// Copies the frames of a span of a recording, as stored (JPEG, MPEG-4,
// H.263, H.264), into an AVI file that plays at 50 frames a second: each
// video chunk stands for 20 ms, a slot without a new frame repeats the
// picture with an empty chunk, several frames in one slot are all written.
// With sound one 20 ms block follows every video chunk; with events a text
// stream holds them as subtitles. Non-JPEG exports start at the key frame
// at or before the start mark, the stream's set-up data in front of it.
//
// The file is written beside its name under one nobody can guess, made
// new, and takes its name when complete; a failure or cancel removes it and
// leaves a file of the name alone. A frame lookup that answers 0 or a frame below the last one
// written fails the export (repeating pictures would never end), and so
// does an export about to pass the 4 GiB that 32-bit RIFF sizes can hold.
#include "avi/AviSpan.h"
#include "avi/RecordingEvents.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CMorvaneVideoDec;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::avi {

struct AviExportRequest : AviSpan {
    // The recording program's type: 0 keeps gaps of more than 5 s as
    // repeated pictures, others cut them out.
    std::uint8_t programType = 0;
    // The text stream, when wanted.
    bool withText = false;
    QList<RecordingEvent> events;
    // Progress 0-100 after every chunk; false cancels the export.
    std::function<bool(int)> progress;
};

struct AviExportResult {
    bool failed = true;
    bool cancelled = false;
    QString error;               // what failed, for the message
    std::int32_t iniFrame = 0;   // the start as exported (moved to its key frame)
    std::uint32_t fourCC = 0;
    std::int32_t width = 0, height = 0;
    std::int64_t videoChunks = 0; // "00dc" chunks, repeats included
    std::int64_t framesWritten = 0;
    std::int64_t audioBytes = 0;
    bool text = false;
};

class AviExporter {
public:
    AviExporter();
    ~AviExporter();
    AviExporter(const AviExporter&) = delete;
    AviExporter& operator=(const AviExporter&) = delete;

    AviExportResult ExportAviFileEx(const AviExportRequest& request);
    // The decoder the export sets up to learn the picture size, kept from
    // export to export.
    CMorvaneVideoDec* ExportDecoder() const { return decoder_.get(); }

private:
    std::unique_ptr<CMorvaneVideoDec> decoder_;
};

// The type (column tpe) of the recording program named `name`; 0 for an
// empty name, a name no program has, and any error.
std::uint8_t GetProgramType(mrv::brennix::C_DBConnection& db, const QString& name);


} // namespace mrv::avi

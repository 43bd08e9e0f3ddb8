// mrvtool rec: writes an elementary stream into a recording file set, reads
// recordings back (information, single frames, all frames, frame at a time)
// and closes the rows that a recording service killed before it could close
// them left open.
#include "Command.h"

#include "InterruptedRecordings.h"

#include "database/SqlConnection.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/FrameClassifier.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/FileTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace mrv::tool {
namespace {

using mrv::brennix::CActiveRecording;
using mrv::brennix::CRecording;

// For H.264, H.265, MPEG-4 and H.263 the units join without gaps: the first starts at 0, each ends
// where the next begins, and the last ends with the file. JPEG units can leave out bytes that lie
// between or before images.
struct Unit {
    std::size_t begin = 0, end = 0; // [begin, end) of the file
};

// Offsets of start codes (position of their first zero byte, a leading zero
// included) and of the NAL header behind each.
struct Nal {
    std::size_t start = 0;  // first byte of the start code
    std::size_t header = 0; // first byte after 00 00 01
};

// Looks for 00 00 01 and then walks back over zeros in front of it, so the four-byte form belongs
// wholly to its own unit: 00 00 00 01 67 at offset 0 gives start 0 and header 4. Zeros that trail
// the preceding NAL unit are counted with the next start code as well.
std::vector<Nal> nalUnits(const std::string& s)
{
    std::vector<Nal> out;
    for (std::size_t i = 0; i + 3 <= s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            std::size_t start = i;
            // The walk stops at the header of the NAL unit before, so a start code can never reach
            // back over it.
            while (start > 0 && s[start - 1] == 0 && (out.empty() || start - 1 >= out.back().header))
                --start;
            out.push_back({start, i + 3});
            // Together with the loop's own step this puts i on the byte behind the start code.
            i += 2;
        }
    }
    return out;
}

// Access units of an Annex-B stream: a unit begins with a delimiter, with
// parameter sets or prefix data that follow a picture, or with the first slice
// of a new picture.
std::vector<Unit> annexBUnits(const std::string& s, bool hevc, std::string& config)
{
    const auto nals = nalUnits(s);
    std::vector<Unit> units;
    // Tells whether the current unit already holds a slice. Until then, parameter sets and prefix
    // data are collected in front of the picture instead of opening a unit of their own.
    bool vclSeen = false;
    bool configDone = false;
    for (std::size_t k = 0; k < nals.size(); ++k) {
        // A start code at the very end of the file has no header byte; it is read as 0 rather than
        // past the end.
        const auto h = static_cast<unsigned char>(nals[k].header < s.size() ? s[nals[k].header] : 0);
        // The NAL header takes two bytes in H.265 and one in H.264. The top bit of the byte behind
        // it is set in the first slice of a picture: in H.265 it is a flag, in H.264 the code for
        // macroblock 0. Further slices of the same picture have it clear and stay in the unit.
        const std::size_t next = nals[k].header + (hevc ? 2 : 1);
        const auto firstBit = next < s.size() ? (static_cast<unsigned char>(s[next]) & 0x80) != 0 : false;
        bool vcl, startsUnit;
        if (hevc) {
            // The type is the six bits below the top one: 0x40 gives 32, a video parameter set.
            // Types up to 31 carry picture data.
            const int type = (h >> 1) & 0x3F;
            vcl = type <= 31;
            const bool prefix = type == 35 || type == 32 || type == 33 || type == 34 || type == 39 ||
                                (type >= 41 && type <= 44) || (type >= 48 && type <= 55);
            // A delimiter opens a unit in any case; the other two conditions need a picture to
            // have been seen. For delimiter, parameter sets, two slices, delimiter, the second
            // delimiter is thus where unit two begins.
            startsUnit = type == 35 || (prefix && vclSeen) || (vcl && firstBit && vclSeen);
        } else {
            // The type is the low five bits: 0x67 gives 7, a sequence parameter set. Types 1 to 5
            // are slices.
            const int type = h & 0x1F;
            vcl = type >= 1 && type <= 5;
            const bool prefix = type == 9 || type == 7 || type == 8 || type == 6 || (type >= 14 && type <= 18);
            startsUnit = type == 9 || (prefix && vclSeen) || (vcl && firstBit && vclSeen);
        }
        // The first NAL unit opens a unit whatever its type, and that unit begins at 0 so that
        // bytes ahead of the first start code are kept. The end is set to the file size for now
        // and corrected when the next unit opens.
        if (units.empty() || startsUnit) {
            if (!units.empty())
                units.back().end = nals[k].start;
            units.push_back({units.empty() ? 0 : nals[k].start, s.size()});
            vclSeen = false;
        }
        // Done once, for the first slice. The text taken is everything in front of it, so a
        // delimiter or prefix data is included too, and it is empty when the file opens with a
        // slice.
        if (vcl && !configDone) {
            // The parameter sets in front of the first picture.
            config = s.substr(units.front().begin, nals[k].start - units.front().begin);
            configDone = true;
        }
        // Updated after the tests above, so that a picture's first slice joins the parameter sets
        // collected for it instead of splitting from them.
        vclSeen = vclSeen || vcl;
    }
    return units;
}

// MPEG-4 visual: a unit is the headers in front of a picture and the picture.
std::vector<Unit> mpeg4Units(const std::string& s, std::string& config)
{
    std::vector<Unit> units;
    bool vopSeen = false;
    bool configDone = false;
    for (std::size_t i = 0; i + 4 <= s.size(); ++i) {
        if (!(s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1))
            continue;
        // 0xB6 is the start code of a picture (VOP); other codes belong to headers.
        const auto code = static_cast<unsigned char>(s[i + 3]);
        const bool vop = code == 0xB6;
        // Any start code after a picture opens the next unit. With the codes B0, 20, B6, B6 the
        // first unit covers the first three and the second starts at the last B6.
        if (units.empty() || vopSeen) {
            if (!units.empty())
                units.back().end = i;
            units.push_back({units.empty() ? 0 : i, s.size()});
            vopSeen = false;
        }
        if (vop && !configDone) {
            // Everything ahead of the first picture is the configuration, empty when the file
            // begins with the picture.
            config = s.substr(0, i);
            configDone = true;
        }
        vopSeen = vopSeen || vop;
        i += 3;
    }
    return units;
}

// H.263: a unit begins at each picture start code (22 bits: 0000 0000 0000
// 0000 1000 00).
std::vector<Unit> h263Units(const std::string& s)
{
    std::vector<Unit> units;
    for (std::size_t i = 0; i + 3 <= s.size(); ++i) {
        // The mask leaves out the two low bits of the third byte, which already belong to the
        // field after the 22-bit code, so 0x80 to 0x83 match. A group of blocks start code such as
        // 0x84 has a group number other than 0 and does not split the picture.
        if (!(s[i] == 0 && s[i + 1] == 0 && (static_cast<unsigned char>(s[i + 2]) & 0xFC) == 0x80))
            continue;
        if (!units.empty())
            units.back().end = i;
        units.push_back({units.empty() ? 0 : i, s.size()});
        i += 2;
    }
    return units;
}

// Concatenated JPEG images, each from its start-of-image to its end-of-image
// marker.
std::vector<Unit> jpegUnits(const std::string& s)
{
    std::vector<Unit> units;
    std::size_t i = 0;
    auto u8 = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Walks marker by marker rather than searching for FF D9, since a segment may hold a thumbnail
    // with its own start and end markers. Skipping segments by their length keeps those from
    // cutting the outer image in two.
    while (i + 4 <= s.size()) {
        if (!(u8(i) == 0xFF && u8(i + 1) == 0xD8)) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        std::size_t p = i + 2;
        bool done = false;
        while (p + 4 <= s.size() && !done) {
            if (u8(p) != 0xFF) {
                ++p;
                continue;
            }
            const unsigned marker = u8(p + 1);
            if (marker == 0xD9) {
                p += 2;
                done = true;
            } else if (marker == 0xDA) {
                // The length is stored high byte first and counts its own two bytes but not the
                // marker, hence the extra 2. It covers the scan header; the image data behind it
                // has no length and must be searched.
                p += 2 + ((u8(p + 2) << 8) | u8(p + 3));
                // Entropy-coded data up to the next marker that is not a stuffed
                // byte or a restart marker.
                while (p + 1 < s.size() && !(u8(p) == 0xFF && u8(p + 1) != 0 && !(u8(p + 1) >= 0xD0 && u8(p + 1) <= 0xD7)))
                    ++p;
            } else if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                // 0xFF before a marker is a fill byte, so the walk moves on by one and looks
                // again. The other markers of this branch stand alone, without a length field.
                p += marker == 0xFF ? 1 : 2;
            } else {
                p += 2 + ((u8(p + 2) << 8) | u8(p + 3));
            }
        }
        // An image without an end marker runs to the end of the file. The same happens when the
        // end marker is the file's last two bytes, as the loop needs four bytes to go on; the
        // result is then the correct end anyway.
        if (!done)
            p = s.size();
        units.push_back({begin, std::min(p, s.size())});
        i = p;
    }
    // Bytes behind the last image are kept with it.
    if (!units.empty())
        units.back().end = s.size();
    return units;
}

// Gives -1 for an unknown name and for an empty one, which is how runWrite notices that neither
// --format nor the file's extension settled the format.
int formatOf(const std::string& name)
{
    if (name == "jpeg" || name == "mjpeg")
        return mrv::brennix::VF_JPEG;
    if (name == "mpeg4")
        return mrv::brennix::VF_MPEG4;
    if (name == "h263")
        return mrv::brennix::VF_H263;
    if (name == "h264")
        return mrv::brennix::VF_H264;
    if (name == "h265" || name == "hevc")
        return mrv::brennix::VF_H265;
    return -1;
}

// Compares the text after the last dot exactly, so clip.h264 is recognised and clip.H264 is not.
// An empty result means that --format has to be given.
std::string guessFormat(const std::string& file)
{
    const auto dot = file.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
    if (ext == "h264" || ext == "264")
        return "h264";
    if (ext == "h265" || ext == "265" || ext == "hevc")
        return "h265";
    if (ext == "m4v")
        return "mpeg4";
    if (ext == "h263" || ext == "263")
        return "h263";
    if (ext == "mjpeg" || ext == "mjpg" || ext == "jpg")
        return "jpeg";
    return {};
}

// The whole text must be a number: "12x" stops after two of its three characters and fails. Text
// that is no number, or is too large, makes stoll throw, which counts as failure. A number below
// min is already in value when false is returned, so callers must go by the result.
bool parseNumber(const std::string& text, long long& value, long long min)
{
    try {
        std::size_t used = 0;
        value = std::stoll(text, &used);
        return used == text.size() && value >= min;
    } catch (...) {
        return false;
    }
}

// Whole lines of `file` as frame offsets in ms, each at or after the one
// before; false (with `error` set) for anything else.
bool readFrameTimes(const std::string& file, std::vector<long long>& out, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::string line;
    // n counts empty lines too, although they are skipped, so that the message names the line an
    // editor shows.
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        long long ms = 0;
        // Equal neighbouring offsets are accepted; a step backwards is not.
        if (!parseNumber(line, ms, 0) || (!out.empty() && ms < out.back())) {
            error = file + " line " + std::to_string(n) + ": a frame offset in ms, not before the one above, not '" +
                    line + "'";
            return false;
        }
        out.push_back(ms);
    }
    return true;
}

// The offset counts from the start of the recording, the time given to a frame at offset 0.
struct TimedText {
    long long ms = 0;
    std::string text;
};

// Reads and checks all options and input files before the writer exists, so faulty input does not
// start a recording. Then the stream is cut into units, each of which is stored as a frame, with
// the sound and texts due before the next frame written in between. At the end the set is opened
// again to count its sections.
int runWrite(Args& args)
{
    bool missing = false;
    const auto from = takeOption(args, "from", &missing);
    auto format = takeOption(args, "format", &missing);
    const auto fpsText = takeOption(args, "fps", &missing);
    const auto sectionText = takeOption(args, "section-bytes", &missing);
    const auto audioFile = takeOption(args, "audio", &missing);
    const auto audioWordText = takeOption(args, "audio-word", &missing);
    const auto timesFile = takeOption(args, "times", &missing);
    std::vector<TimedText> texts;
    // The split is at the first equals sign, so the text may contain more of them: 1500=Gate=open
    // is the text Gate=open at 1500 ms.
    while (const auto t = takeOption(args, "text", &missing)) {
        const auto eq = t->find('=');
        long long ms = 0;
        if (eq == std::string::npos || !parseNumber(t->substr(0, eq), ms, 0) || eq + 1 == t->size())
            return fail("--text takes MS=TEXT (a non-empty text at an offset in ms), got '" + *t + "'");
        texts.push_back({ms, t->substr(eq + 1)});
    }
    // Sound needs both its file and its audio word; one without the other is refused.
    if (missing || !from || args.size() != 1 || audioFile.has_value() != audioWordText.has_value())
        return usage("rec");
    // -1 stands for a recording without sound, here and in the call that initialises the writer.
    int audioWord = -1;
    if (audioWordText) {
        long long w = -1;
        try {
            std::size_t used = 0;
            // Base 0 lets the word be written in decimal or as 0x hexadecimal, which parseNumber
            // does not offer. A leading 0 alone makes it octal.
            w = std::stoll(*audioWordText, &used, 0);
            if (used != audioWordText->size())
                w = -1;
        } catch (...) {
            w = -1;
        }
        if (w < 0 || w > 0xFFFF || mrv::brennix::audioBytesPerSample(static_cast<std::int32_t>(w)) == 0)
            return fail("--audio-word takes a recording audio word (0 to 0xFFFF, codec 0 to 6), got '" + *audioWordText + "'");
        audioWord = static_cast<int>(w);
    }
    // textsUpTo goes through the list once from front to back and relies on this order. Texts with
    // the same offset keep the order of the command line.
    std::stable_sort(texts.begin(), texts.end(), [](const TimedText& a, const TimedText& b) { return a.ms < b.ms; });
    const std::string base = args[0];
    // From here on format holds a string, perhaps an empty one, so the messages below may
    // dereference it.
    if (!format)
        format = guessFormat(*from);
    const int vf = formatOf(format.value_or(""));
    if (vf < 0)
        return fail("--format takes h264, h265, h263, mpeg4 or jpeg" + (format->empty() ? std::string() : ", got '" + *format + "'"));
    // The lower limit of 1 for the frame rate also keeps offsetOf from dividing by zero, and the
    // upper limit of the section size is the largest value its std::int32_t parameter takes.
    long long fps = 25, sectionBytes = CActiveRecording::kDefaultSectionSizeLimit;
    if (fpsText && (!parseNumber(*fpsText, fps, 1) || fps > 255))
        return fail("--fps takes a whole number from 1 to 255");
    if (sectionText && (!parseNumber(*sectionText, sectionBytes, 1) || sectionBytes > 0x7FFFFFFF))
        return fail("--section-bytes takes a positive number of bytes");

    std::ifstream in(*from, std::ios::binary);
    if (!in)
        return fail("cannot read " + *from);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string config;
    std::vector<Unit> units;
    if (vf == mrv::brennix::VF_H264 || vf == mrv::brennix::VF_H265)
        units = annexBUnits(data, vf == mrv::brennix::VF_H265, config);
    else if (vf == mrv::brennix::VF_MPEG4)
        units = mpeg4Units(data, config);
    else if (vf == mrv::brennix::VF_H263)
        units = h263Units(data);
    else
        units = jpegUnits(data);
    if (units.empty())
        return fail(*from + " holds no frame of the format " + *format);
    std::vector<long long> offsets;
    if (timesFile) {
        std::string error;
        if (!readFrameTimes(*timesFile, offsets, error))
            return fail(error);
        // Too few offsets end the command before anything is written; surplus ones are ignored.
        if (offsets.size() < units.size())
            return fail(*timesFile + " gives " + std::to_string(offsets.size()) + " frame offsets for " +
                        std::to_string(units.size()) + " frames");
    }
    std::string audio;
    if (audioFile) {
        std::ifstream a(*audioFile, std::ios::binary);
        if (!a)
            return fail("cannot read " + *audioFile);
        audio.assign(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>());
    }

    CActiveRecording writer;
    writer.setFileName(base);
    writer.setSectionSizeLimit(static_cast<std::int32_t>(sectionBytes));
    const QString camera = QString::fromStdString(mrv::brennix::lastPathComponent(base));
    if (writer.InitializeWithAudioWord(camera, static_cast<std::int16_t>(vf), static_cast<double>(fps),
                                       static_cast<std::int16_t>(audioWord)) != 0)
        return fail("cannot initialise the recording " + base);
    if (!texts.empty())
        writer.InitializeText(true);
    if (mrv::brennix::hasConfigFrame(vf))
        writer.SetConfigFrame(QByteArray(config.data(), static_cast<qsizetype>(config.size())));
    const bool utc = mrv::brennix::modUTC::LoadUTCFlag();
    // Times count in units of 100 ns, so an offset in ms is multiplied by 10000 before it is added
    // to this.
    const std::int64_t start = mrv::brennix::recordingNow(utc);
    long long frames = 0;
    // Offset of frame i in ms: from --times, else from the frame rate.
    auto offsetOf = [&](std::size_t i) -> long long {
        // Multiplying before dividing keeps the rounding from adding up: at 30 frames a second the
        // offsets are 0, 33, 66 and 100, not 99.
        return offsets.empty() ? static_cast<long long>(i) * 1000 / fps : offsets[i];
    };
    // Audio from the first frame on: before the next frame, the bytes that
    // reach up to its time (in whole groups of code words), the rest after
    // the last frame.
    const double bytesPerSample = audioWord < 0 ? 0 : mrv::brennix::audioBytesPerSample(audioWord);
    const long long rate = audioWord < 0 ? 0 : mrv::brennix::audioSampleRate(audioWord);
    std::size_t audioDone = 0;
    auto audioUpTo = [&](long long ms) {
        if (audioWord < 0 || audioDone >= audio.size())
            return;
        // The position is worked out from the start of the sound each time, so rounding down to a
        // multiple of 8 samples loses nothing for good: what is left over goes out with a later
        // call. At a rate of 11025, 40 ms are 441 samples, rounded to 440; at half a byte per
        // sample that is 220 bytes.
        const long long samples = ms * rate / 1000 / 8 * 8;
        const std::size_t until = std::min(audio.size(), static_cast<std::size_t>(static_cast<double>(samples) * bytesPerSample));
        if (until > audioDone)
            writer.AddAudio(QByteArray(audio.data() + audioDone, static_cast<qsizetype>(until - audioDone)));
        audioDone = std::max(audioDone, until);
    };
    std::size_t textDone = 0;
    auto textsUpTo = [&](long long ms) {
        // A text due exactly at the next frame's time waits until that frame has been written.
        // textDone stays where it is between calls, so each text is tried once.
        for (; textDone < texts.size() && texts[textDone].ms < ms; ++textDone) {
            const QByteArray text = QByteArray::fromStdString(texts[textDone].text);
            // A text that is refused gives a warning and the writing goes on.
            if (writer.AddText(text, start + texts[textDone].ms * 10000) != 0)
                std::fprintf(stderr, "mrvtool: the text at %lld ms was not recorded\n", texts[textDone].ms);
        }
    };
    try {
        for (std::size_t i = 0; i < units.size(); ++i) {
            const QByteArray au(data.data() + units[i].begin, static_cast<qsizetype>(units[i].end - units[i].begin));
            const std::int64_t t = start + offsetOf(i) * 10000;
            writer.AddVideo(au, t);
            // Whether the frame was stored is seen from the writer's count. A frame that was not
            // stored is reported and left out, but later frames keep their times because offsets
            // go by position in the file.
            if (writer.TotalFrames() > frames)
                frames = writer.TotalFrames();
            else
                std::fprintf(stderr, "mrvtool: frame %zu (type %d) was not recorded\n", i + 1, writer.LastFrameType());
            const bool last = i + 1 == units.size();
            // After the last frame the limit is as good as endless, to flush the remaining sound
            // and texts. For sound the maximum is divided by a million, since audioUpTo multiplies
            // it by the sample rate and would overflow; textsUpTo merely compares.
            audioUpTo(last ? std::numeric_limits<long long>::max() / 1000000 : offsetOf(i + 1));
            textsUpTo(last ? std::numeric_limits<long long>::max() : offsetOf(i + 1));
        }
        if (writer.finish() != 0)
            return fail("cannot finish the recording " + base + " (its lock is held elsewhere)");
    } catch (const mrv::platform::ComError& e) {
        return fail("writing " + base + " failed: " + std::to_string(e.number()) + " " + e.description());
    }
    // The section count comes from the finished files as a reader sees them. It is printed as 0 if
    // they cannot be opened.
    CRecording reader;
    const int sections = reader.LoadRecording(base) == 0 ? reader.sectionCount() : 0;
    print("frames", frames);
    print("sections", sections);
    return 0;
}

// The name is tried as given first, so a set whose own name ends in .rec is still found.
bool load(CRecording& r, const std::string& base)
{
    if (r.LoadRecording(base) == 0)
        return true;
    // The name of one of the set's other files (the metadata file "BASE.rec"
    // beside a viewer's recording, its camera file, its sound) names the set.
    static const char* const kCompanions[] = {".rec", ".rcm", ".ads", ".aud", ".syn", ".mds", ".mtd", ".tes", ".hhh"};
    for (const char* ext : kCompanions) {
        const std::string e(ext);
        // "gate1.rec" is tried again as "gate1". The size test keeps a name that is nothing but
        // the extension from becoming empty.
        if (base.size() > e.size() && base.compare(base.size() - e.size(), e.size(), e) == 0)
            return r.LoadRecording(base.substr(0, base.size() - e.size())) == 0;
    }
    return false;
}

int runInfo(Args& args)
{
    if (args.size() != 1)
        return usage("rec");
    CRecording r;
    if (!load(r, args[0])) {
        // A set that holds no frame is a valid answer with exit code 0; other failures to open are
        // errors.
        if (!r.NoFrameWritten())
            return fail("cannot open the recording " + args[0] + " (missing, damaged or locked)");
        // A set whose writer ended or failed before any frame reached the
        // disk: what its descriptor says, when it has one, and that it
        // holds nothing.
        if (r.HeaderRead()) {
            print("name", r.Name().trimmed().toStdString());
            print("utc", r.UTC() ? 1 : 0);
            print("start", r.StartTime());
            print("start_utc", r.StartTimeUTC());
        }
        print("frames", 0);
        print("sections", 0);
        if (r.HeaderRead())
            print("format", r.VideoFormat());
        print("note", "no frame of the recording reached the disk");
        return 0;
    }
    print("name", r.Name().trimmed().toStdString());
    print("utc", r.UTC() ? 1 : 0);
    print("start", r.StartTime());
    print("end", r.EndTime());
    print("start_utc", r.StartTimeUTC());
    print("end_utc", r.EndTimeUTC());
    // The high byte holds the number and the low byte a character for its unit: 6515 is 25 * 256 +
    // 115 and prints as 25 and s.
    print("fps", r.FPS() / 256);
    print("fps_unit", std::string(1, static_cast<char>(r.FPS() % 256)));
    print("audio", r.HasAudio() ? 1 : 0);
    print("text", r.HasText() ? 1 : 0);
    for (int i = 0; i < r.sectionCount(); ++i) {
        const auto& s = r.section(i);
        print("section." + std::to_string(i), std::to_string(s.section) + " " + std::to_string(s.start) + " " +
                                                  std::to_string(s.end) + " " + std::to_string(s.frameCount) + " " +
                                                  std::to_string(s.dataLength));
    }
    print("frames", r.TotalFrames());
    print("sections", r.sectionCount());
    // Taken from the UTC times, so a change to or from summer time during the recording does not
    // alter the length. Dividing by 10000 turns 100 ns units into ms.
    print("duration_ms", (r.EndTimeUTC() - r.StartTimeUTC()) / 10000);
    print("format", r.VideoFormat());
    return 0;
}

int runFrame(Args& args)
{
    long long n = 0;
    if (args.size() != 2 || !parseNumber(args[1], n, 0))
        return usage("rec");
    CRecording r;
    if (!load(r, args[0]))
        return fail("cannot open the recording " + args[0]);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t date = 0;
    if (r.GetImage(static_cast<std::int32_t>(n), img, size, date) != 0)
        return fail("frame " + args[1] + " of " + args[0] + " cannot be read");
    // The bare frame goes to standard output without any name=value line, so that it can be sent
    // straight into a file.
    std::fwrite(img.constData(), 1, static_cast<std::size_t>(size), stdout);
    return 0;
}

int runDump(Args& args)
{
    if (args.size() != 1)
        return usage("rec");
    CRecording r;
    if (!load(r, args[0]))
        return fail("cannot open the recording " + args[0]);
    // Frame numbers start at 1 and include TotalFrames. An unreadable frame ends the dump with an
    // error, when the frames before it have already been handed to standard output.
    for (std::int32_t n = 1; n <= r.TotalFrames(); ++n) {
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t date = 0;
        if (r.GetImage(n, img, size, date) != 0)
            return fail("frame " + std::to_string(n) + " of " + args[0] + " cannot be read");
        std::fwrite(img.constData(), 1, static_cast<std::size_t>(size), stdout);
    }
    return 0;
}

int runAt(Args& args)
{
    if (args.size() != 2)
        return usage("rec");
    QDateTime when = QDateTime::fromString(QString::fromStdString(args[1]), Qt::ISODateWithMs);
    if (!when.isValid())
        return fail("the time '" + args[1] + "' is not of the form 2026-12-16T21:30:00[.000][Z]");
    CRecording r;
    if (!load(r, args[0]))
        return fail("cannot open the recording " + args[0]);
    // A time with Z or an offset is looked up in UTC, one without either in the recording's local
    // time. With an offset it is converted first: 21:30+02:00 is searched as 19:30.
    const bool utc = when.timeSpec() != Qt::LocalTime;
    if (utc)
        when = when.toUTC();
    const auto& d = when.date();
    const auto& t = when.time();
    mrv::platform::DateTimeParts parts{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0};
    std::int64_t date = mrv::brennix::modTimeFuncs::DateToFileTime(mrv::platform::toOleDate(parts), t.msec());
    const std::int32_t n = utc ? r.GetFrameIndexByDateUTC(date) : r.GetFrameIndexByDate(date);
    print("frame", n);
    // The frame line is printed even when nothing was found; scripts can tell by the exit code,
    // which is 1 for an index of 0 or less.
    return n > 0 ? 0 : 1;
}

// The same closing as the recording service's start, for an installation
// whose service does not run: one line per open row.
int runCloseOpen(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    if (missing || !args.empty())
        return usage("rec");
    mrv::brennix::SqlConnection conn;
    QString error;
    if (!conn.open(db ? QString::fromStdString(*db) : mrv::brennix::SqlConnection::defaultFile(), &error))
        return fail("cannot open the database: " + error.toStdString());
    int kept = 0;
    using Outcome = mrv::recording::InterruptedRecording::Outcome;
    // The closing works through the connection's name, so conn has to stay open until the loop is
    // done.
    for (const auto& r : mrv::recording::CloseInterruptedRecordings(conn.database().connectionName())) {
        const char* word = r.outcome == Outcome::Closed ? "closed" : r.outcome == Outcome::Held ? "held" : "kept";
        print(word, std::to_string(r.id) + " " + r.text().toStdString());
        // Rows that are held do not count as a failure. One or more kept rows make the exit code
        // 1.
        kept += r.outcome == Outcome::Kept;
    }
    return kept == 0 ? 0 : 1;
}

int runRec(Args& args)
{
    if (args.empty())
        return usage("rec");
    // Copied before the erase destroys the element; the subcommands then see just their own
    // arguments.
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "write")
        return runWrite(args);
    if (sub == "info")
        return runInfo(args);
    if (sub == "frame")
        return runFrame(args);
    if (sub == "dump")
        return runDump(args);
    if (sub == "at")
        return runAt(args);
    if (sub == "close-open")
        return runCloseOpen(args);
    return usage("rec");
}

// Building this object at program start is what enters the command; no other code here calls
// runRec.
Registrar reg({"rec",
               "rec write BASE --from FILE [--format h264|h265|h263|mpeg4|jpeg] [--fps N] [--section-bytes N] [--times FILE] "
               "[--audio FILE --audio-word W] [--text MS=TEXT ...] | "
               "rec info BASE | rec frame BASE N | rec dump BASE | rec at BASE DATETIME | rec close-open [--db PATH]",
               "write an elementary stream into a recording, read recordings back, close the rows a killed "
               "recording service left open",
               runRec});

} // namespace
} // namespace mrv::tool

/*
 * Splits a database line at ';' and converts the fields one after another through a table of
 * setters indexed by field number. A converter that fails leaves its target alone and ends the
 * parse, so the record keeps its earlier values from that field on; a caller that reuses a record
 * must reset it first. Text and plain flag fields accept anything, which leaves the numeric fields
 * as the ones that can stop the parse.
 */
#include "ModelRecord.h"

#include <charconv>
#include <limits>
#include <vector>

namespace mrv::hawkridge {
namespace {

// Accepts a field only when the whole of it is a decimal integer that fits T; otherwise out is
// unchanged. An empty field, "1 " and "on" all fail.
template <typename T>
bool toNumber(std::string_view text, T& out)
{
    long long v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts a minus sign but no plus sign, so a leading '+' is stepped over
    // first.
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last)
        return false;
    // The value is parsed as long long and checked before the cast, so it cannot wrap: "32768"
    // fails for an int16_t and "256" for a uint8_t.
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return false;
    out = static_cast<T>(v);
    return true;
}

// Unlike toFlag this can fail: "2" and "-1" give true and "0" gives false, but "on" or an empty
// field ends the parse.
bool toFlagNumber(std::string_view text, bool& out)
{
    std::int16_t v = 0;
    if (!toNumber(text, v))
        return false;
    out = v != 0;
    return true;
}

bool toText(std::string_view text, std::string& out)
{
    out.assign(text);
    return true;
}

// Never fails: "1 " or an empty field simply reads as false and the parse goes on.
bool toFlag(std::string_view text, bool& out)
{
    out = text == "1";
    return true;
}

} // namespace

int parseModelRecord(std::string_view line, ModelRecord& r)
{
    // The pieces are views into line; toText copies what the record keeps. Empty fields are kept,
    // so "a;;b" gives three pieces and later fields do not shift.
    std::vector<std::string_view> f;
    for (std::size_t start = 0;;) {
        const auto semi = line.find(';', start);
        if (semi == std::string_view::npos) {
            f.push_back(line.substr(start));
            break;
        }
        f.push_back(line.substr(start, semi - start));
        start = semi + 1;
    }
    // Each step converts one field; the first that fails ends the parse.
    const auto field = [&](int i) { return f[static_cast<std::size_t>(i)]; };
    // The position in this table is the field number in the line, so the order must match the
    // numbers in ModelRecord. A new field needs its setter here and a higher kModelRecordFields:
    // with too few setters the array would end in null pointers that the loop below calls.
    bool (*const setters[kModelRecordFields])(std::string_view, ModelRecord&) = {
        [](std::string_view t, ModelRecord& m) { return toText(t, m.brand); },
        [](std::string_view t, ModelRecord& m) { return toText(t, m.model); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasPTZ); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.numOfCams); },
        [](std::string_view t, ModelRecord& m) { return toText(t, m.resolutions0); },
        [](std::string_view t, ModelRecord& m) { return toText(t, m.resolutions1); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.maxFR0); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.maxFR1); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.httpApiVersion); },
        [](std::string_view t, ModelRecord& m) { return toText(t, m.adminURL); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasIO); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasMPEG2); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasMPEG4); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasH264); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasH265); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasMJPEG); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasMxPEG); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasMulticast); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.hasBuiltInAudio); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.portCam); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.genCapabilities); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.iconNumber); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.invertOutput); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.invertInput); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.outputPulseLen); },
        [](std::string_view t, ModelRecord& m) { return toText(t, m.inittabProgs); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.use2Dirs); },
        [](std::string_view t, ModelRecord& m) { return toFlag(t, m.fwDepend); },
        [](std::string_view t, ModelRecord& m) { return toText(t, m.progPath); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.capabilities); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.mjpegCaps); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.mpeg4Caps); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.h264Caps); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.h265Caps); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.mxpegCaps); },
        [](std::string_view t, ModelRecord& m) { return toNumber(t, m.encoders); },
        [](std::string_view t, ModelRecord& m) { return toFlagNumber(t, m.hasBackLight); },
        [](std::string_view t, ModelRecord& m) { return toFlagNumber(t, m.hasIrCutFilter); },
        [](std::string_view t, ModelRecord& m) { return toFlagNumber(t, m.hasIrLight); },
    };
    int taken = 0;
    // The bounds are tested before the setter runs. An empty field 3 ends the loop with taken at
    // 3, after brand, model and hasPTZ were set. Fields past the last setter are ignored.
    while (taken < kModelRecordFields && taken < static_cast<int>(f.size()) && setters[taken](field(taken), r))
        ++taken;
    return taken;
}

} // namespace mrv::hawkridge

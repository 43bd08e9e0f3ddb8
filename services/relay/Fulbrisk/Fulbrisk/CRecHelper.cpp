/*
 * Reads a recording piece by piece, each method being one request. OpenRecording goes first, since
 * the later calls name only a frame, track or time and leave the recording to the carried state.
 * Methods with several results fill them from a single Reply and return its "result".
 */
#include "Fulbrisk/CRecHelper.h"

namespace mrv::fulbrisk {

std::int32_t CRecHelper::OpenRecording(std::int32_t recording)
{
    return callLong("OpenRecording", {{"recording", std::to_string(recording)}});
}

std::int32_t CRecHelper::GetLimits(std::int64_t& start, std::int64_t& end, std::int32_t& frames)
{
    const Reply reply = call("GetLimits");
    // On failure the three outputs become 0 rather than keeping their old values, so the return
    // value must be checked before they are used.
    start = reply.number("start", 0);
    end = reply.number("end", 0);
    frames = static_cast<std::int32_t>(reply.number("frames", 0));
    return reply.result();
}

std::int32_t CRecHelper::get_MotionGraph() { return callLong("get_MotionGraph"); }
// 0.0 stands for a failed call as well as for a threshold of zero.
double CRecHelper::get_MotionThreshold() { return call("get_MotionThreshold").real("value").value_or(0.0); }

std::int32_t CRecHelper::get_MotionSamples(std::int32_t track)
{
    return callLong("get_MotionSamples", {{"track", std::to_string(track)}});
}

std::int32_t CRecHelper::GetMotionSample(std::int32_t track, std::int32_t sample, std::optional<float>& level,
                                         std::int64_t& time)
{
    const Reply reply = call("GetMotionSample", {{"track", std::to_string(track)}, {"sample", std::to_string(sample)}});
    const auto value = reply.real("level");
    // Converted by hand to keep "no level" apart from a level of 0.
    level = value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt;
    time = reply.number("time", 0);
    return reply.result();
}

std::string CRecHelper::GetMask() { return callText("GetMask"); }
std::int32_t CRecHelper::GetDewarpFactor() { return callLong("GetDewarpFactor"); }
std::string CRecHelper::GetResConv() { return callText("GetResConv"); }
std::int32_t CRecHelper::get_Config() { return callLong("get_Config"); }

std::int32_t CRecHelper::GetFrame(std::int32_t frame, std::optional<Bytes>& data, std::int64_t& time,
                                  std::int32_t& type)
{
    const Reply reply = call("GetFrame", {{"frame", std::to_string(frame)}});
    data = reply.bytes("data");
    time = reply.number("time", 0);
    // The fallback is -1 because 0 is a valid type.
    type = static_cast<std::int32_t>(reply.number("type", -1));
    return reply.result();
}

std::int32_t CRecHelper::FindFrame(std::int64_t time)
{
    return callLong("FindFrame", {{"time", std::to_string(time)}});
}

} // namespace mrv::fulbrisk

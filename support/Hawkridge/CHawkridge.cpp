/*
 * Looks up a camera model's properties by brand and model and hands them out through getters. The
 * caller sets brand and model, then calls LoadProperties, which refills the record r_ in layers: a
 * new record's values, fixed defaults, the make's defaults, then the model's own line. The getters
 * only read r_, so after a change of brand or model they still answer for the previous lookup
 * until LoadProperties runs again.
 */
#include "CHawkridge.h"

#include "ModelDatabase.h"

#include "mrv/makes/CameraMakes.h"

namespace mrv::hawkridge {

CHawkridge::CHawkridge() { EnsureModelDatabase(); }

std::vector<std::string> CHawkridge::GetAvailableCameras() const { return ModelNames(); }

void CHawkridge::setBrand(const std::string& brand) { r_.brand = brand; }
void CHawkridge::setModel(const std::string& model) { r_.model = model; }
const std::string& CHawkridge::Brand() const { return r_.brand; }
const std::string& CHawkridge::Model() const { return r_.model; }

void CHawkridge::LoadProperties()
{
    // Every lookup starts from a new object's values, so nothing of an
    // earlier model survives an unknown model or a faulty field.
    ModelRecord fresh;
    // The two lookup keys live in the record that is about to be replaced, so they are carried
    // over first; otherwise both searches below would run with empty names.
    fresh.brand = std::move(r_.brand);
    fresh.model = std::move(r_.model);
    r_ = std::move(fresh);
    found_ = false;

    r_.httpApiVersion = 2;
    r_.portCam = 1;
    r_.encoders = 1;
    r_.hasH264 = false;
    r_.hasMxPEG = false;
    r_.hasMulticast = false;
    // What the make's models can do unless their record says otherwise.
    if (const auto make = makes::Find(r_.brand); make && make->models.known) {
        // Copied before the model's line is parsed, so that the line has the last word. The
        // has-flags are separate: with no line found, hasH264 stays false even where the make
        // gives h264Caps a value.
        const makes::ModelDefaults& d = make->models;
        r_.hasMulticast = d.multicast;
        r_.mjpegCaps = d.mjpeg;
        r_.mpeg4Caps = d.mpeg4;
        r_.h264Caps = d.h264;
        r_.mxpegCaps = d.mxpeg;
        r_.genCapabilities = d.general;
    }
    r_.iconNumber = 2;

    const auto line = FindModelLine(r_.brand, r_.model);
    // An unknown model is no error here: found_ stays false and the getters answer with the
    // defaults set above.
    if (!line)
        return;
    found_ = true;
    parseModelRecord(*line, r_);
}

std::int16_t CHawkridge::MaxFR(std::uint8_t p_Std) const
{
    // Any standard other than 0 and 1 gets 25, whatever the record holds.
    return p_Std == 0 ? r_.maxFR0 : p_Std == 1 ? r_.maxFR1 : std::int16_t(25);
}
// Unlike MaxFR, any value but 1 falls back to standard 0: for 2 this gives resolutions0, while
// MaxFR gives 25.
std::string CHawkridge::Resolutions(std::uint8_t p_Std) const { return p_Std == 1 ? r_.resolutions1 : r_.resolutions0; }

bool CHawkridge::HasPTZ() const { return r_.hasPTZ; }
std::int16_t CHawkridge::NumOfCams() const { return r_.numOfCams; }
std::uint8_t CHawkridge::HTTPAPIVersion() const { return r_.httpApiVersion; }
std::int16_t CHawkridge::IconNumber() const { return r_.iconNumber; }
const std::string& CHawkridge::AdminURL() const { return r_.adminURL; }
bool CHawkridge::InvertOutput() const { return r_.invertOutput; }
bool CHawkridge::InvertInput() const { return r_.invertInput; }
std::int16_t CHawkridge::OutputPulseLen() const { return r_.outputPulseLen; }
const std::string& CHawkridge::InittabProgs() const { return r_.inittabProgs; }
bool CHawkridge::Use2Dirs() const { return r_.use2Dirs; }
bool CHawkridge::FWDepend() const { return r_.fwDepend; }
const std::string& CHawkridge::ProgPath() const { return r_.progPath; }
bool CHawkridge::HasIO() const { return r_.hasIO; }
std::int16_t CHawkridge::Capabilities() const { return r_.capabilities; }
bool CHawkridge::HasMPEG2() const { return r_.hasMPEG2; }
bool CHawkridge::HasMPEG4() const { return r_.hasMPEG4; }
bool CHawkridge::HasMJPEG() const { return r_.hasMJPEG; }
bool CHawkridge::HasBuiltInAudio() const { return r_.hasBuiltInAudio; }
std::int16_t CHawkridge::PortCam() const { return r_.portCam; }
bool CHawkridge::HasBackLight() const { return r_.hasBackLight; }
bool CHawkridge::HasIrCutFilter() const { return r_.hasIrCutFilter; }
bool CHawkridge::HasIrLight() const { return r_.hasIrLight; }
std::int16_t CHawkridge::Encoders() const { return r_.encoders; }
bool CHawkridge::HasH264() const { return r_.hasH264; }
bool CHawkridge::HasMxPEG() const { return r_.hasMxPEG; }
bool CHawkridge::HasMulticast() const { return r_.hasMulticast; }
std::int32_t CHawkridge::MJPEGCapabilities() const { return r_.mjpegCaps; }
std::int32_t CHawkridge::MPEG4Capabilities() const { return r_.mpeg4Caps; }
std::int32_t CHawkridge::H264Capabilities() const { return r_.h264Caps; }
std::int32_t CHawkridge::MxPEGCapabilities() const { return r_.mxpegCaps; }
std::int32_t CHawkridge::GenCapabilities() const { return r_.genCapabilities; }
bool CHawkridge::HasH265() const { return r_.hasH265; }
std::int32_t CHawkridge::H265Capabilities() const { return r_.h265Caps; }

} // namespace mrv::hawkridge

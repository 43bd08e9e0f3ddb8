/*
 * Turns a model object into a list of name and value texts by calling its getters one by one. The
 * order of the calls is the order of the result, and the tests compare the whole list as one text,
 * so a line added, moved or renamed here changes what they expect.
 */
#include "Properties.h"

namespace mrv::hawkridge {

std::vector<std::pair<std::string, std::string>> propertiesInSlotOrder(const CHawkridge& h)
{
    std::vector<std::pair<std::string, std::string>> p;
    // Widening to long long takes every integer type the getters return and makes the uint8_t API
    // version print as a number.
    const auto num = [&](const char* name, long long v) { p.emplace_back(name, std::to_string(v)); };
    const auto flag = [&](const char* name, bool v) { p.emplace_back(name, v ? "1" : "0"); };
    const auto text = [&](const char* name, const std::string& v) { p.emplace_back(name, v); };
    // Standards 0 and 1 are the two for which the record has fields of its own.
    num("MaxFR0", h.MaxFR(0));
    num("MaxFR1", h.MaxFR(1));
    text("Brand", h.Brand());
    text("Model", h.Model());
    flag("HasPTZ", h.HasPTZ());
    // The six pan, tilt and zoom limits are constant 0 in CHawkridge but still take their slots.
    num("MaxPAN", h.MaxPAN());
    num("MinPAN", h.MinPAN());
    num("MaxTILT", h.MaxTILT());
    num("MinTILT", h.MinTILT());
    num("MaxZOOM", h.MaxZOOM());
    num("MinZOOM", h.MinZOOM());
    num("NumOfCams", h.NumOfCams());
    text("Resolutions0", h.Resolutions(0));
    text("Resolutions1", h.Resolutions(1));
    num("HTTPAPIVersion", h.HTTPAPIVersion());
    num("IconNumber", h.IconNumber());
    text("AdminURL", h.AdminURL());
    flag("InvertOutput", h.InvertOutput());
    flag("InvertInput", h.InvertInput());
    num("OutputPulseLen", h.OutputPulseLen());
    text("InittabProgs", h.InittabProgs());
    flag("Use2Dirs", h.Use2Dirs());
    flag("FWDepend", h.FWDepend());
    text("ProgPath", h.ProgPath());
    flag("HasIO", h.HasIO());
    num("Capabilities", h.Capabilities());
    flag("HasMPEG2", h.HasMPEG2());
    flag("HasMPEG4", h.HasMPEG4());
    flag("HasMJPEG", h.HasMJPEG());
    flag("HasBuiltInAudio", h.HasBuiltInAudio());
    num("PortCam", h.PortCam());
    flag("HasBackLight", h.HasBackLight());
    flag("HasIrCutFilter", h.HasIrCutFilter());
    flag("HasIrLight", h.HasIrLight());
    num("Encoders", h.Encoders());
    flag("HasH264", h.HasH264());
    flag("HasMxPEG", h.HasMxPEG());
    flag("HasMulticast", h.HasMulticast());
    num("MJPEGCapabilities", h.MJPEGCapabilities());
    num("MPEG4Capabilities", h.MPEG4Capabilities());
    num("H264Capabilities", h.H264Capabilities());
    num("MxPEGCapabilities", h.MxPEGCapabilities());
    num("GenCapabilities", h.GenCapabilities());
    // The H.265 pair comes last here, although the record stores it beside H.264; slot order is
    // not field order.
    flag("HasH265", h.HasH265());
    num("H265Capabilities", h.H265Capabilities());
    return p;
}

} // namespace mrv::hawkridge

#pragma once
// The camera makes: one row per make holds what the floors above need to
// tell makes apart. A make is known by its key, the upper-case brand text
// kept with every camera ("AXIS"), compared exactly. Where a library's
// behaviour for a make is code (how a reply is read, how an answer is
// judged), the row names the dialect and the library keeps one branch per
// dialect, so a make that speaks a known dialect is a row and nothing more.
//
// The built-in rows never change; Registration adds a row for as long as it
// lives (a make the installation or a test brings), and every lookup sees it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mrv::makes {

// How a PTZ window calls a preset the camera stores.
enum class PresetCall : std::uint8_t {
    Number,     // by its number
    Name,       // by its name
    OnvifToken, // by its key without the leading "P"
};

// How the camera answers the question where its head stands.
enum class PositionReply : std::uint8_t {
    CurrentValue,     // pan_current_value=, tilt_current_value=, zoom_current_value=
    PanTiltZoom,      // pan=, tilt=, zoom=
    PanTiltZoomColon, // pan:, tilt:, zoom:
    Camctrl,          // camctrl,axisx= ... quoted
    Panasonic,        // PAN=, TILT=, ZOOM= from HTTP interface 4 on, else as CurrentValue
    Canon,            // c,1,pan:= ...
    Truen,            // PTZ_CODE_GET_POSITION=x,y,z
    Sony,             // AbsolutePTZF=hex,hex,hex
};

// How the camera event listener asks the camera for its inputs, motion and
// outputs and reads its answers and event streams (one kind per family of
// makes that answer alike).
enum class IoAnswer : std::uint8_t {
    None, // nothing to read: every state reads 0
    Axis, Sony, Panasonic, Cisco,
    PlainNumber, // the answer is the bare state
    Bosch,       // a bare state, the motion polled by channel
    Hikvision,   // a bare state, the motion from the XML event stream
    Lilin, Canon, Mobotix, Vivotek, Acti, DLink, Planet, Samsung, Truen, ThreeS, Arecont, Foscam, Xts,
    IndigoVision, Dahua, Siqura,
};

// How the clock check judges the camera's answer to a set of its clock.
struct ClockAnswer {
    enum class Judge : std::uint8_t {
        None,         // the make's clock is not set
        Token,        // `token` stands in the answer as a word
        BothTokens,   // `token` and `secondToken` do
        SamsungToken, // "OK" from HTTP interfaces 3 and 7, "SUCCESS" from the others
        CrLf,         // the answer is one CR LF
        AnyAnswer,    // any answer that is not an error page
    };
    Judge judge = Judge::None;
    bool emptyAccepted = false; // an empty answer is a success
    const char* token = nullptr;
    const char* secondToken = nullptr;
};

// The PTZ pad's capability mask of a make: `mask`, or the mask of the
// model's HTTP interface generation where one of two is named.
struct PtzMode {
    std::int32_t mask = 0;
    std::uint8_t generation = 0;
    std::int32_t generationMask = 0;
    std::uint8_t otherGeneration = 0;
    std::int32_t otherGenerationMask = 0;

    std::int32_t of(std::uint8_t modelGeneration) const;
};

// What the make's models can do unless their record in the model database
// says otherwise; `known` false leaves the record's own defaults.
struct ModelDefaults {
    bool known = false;
    bool multicast = false;
    std::int32_t mjpeg = 0, mpeg4 = 0, h264 = 0, mxpeg = 0, general = 0;
};

struct Make {
    std::string_view key;
    // The driver factory's entry that makes the make's driver (the key of
    // the make whose interface it speaks, or its own).
    std::string_view driver;
    std::int32_t camCtrl = 0;  // the camera control's brand number (0 speaks as Axis)
    std::int32_t camQuery = 0; // the camera query control's brand number (0 none)
    PtzMode ptzMode;
    PresetCall presetCall = PresetCall::Number;     // live viewer and positions page
    PresetCall tourPresetCall = PresetCall::Number; // the view window's preset tours
    PositionReply positionReply = PositionReply::CurrentValue;
    ClockAnswer clock;
    ModelDefaults models;
    IoAnswer io = IoAnswer::None;
};

// The row of `key`; nothing for a key no row holds.
std::optional<Make> Find(std::string_view key);
// Every row, the built-in ones first in their order.
std::vector<Make> All();

// Adds `make` for the life of the object. Its texts must outlive it; a key
// a row already holds is refused (std::invalid_argument).
class Registration {
public:
    explicit Registration(const Make& make);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::string_view key_;
};

} // namespace mrv::makes

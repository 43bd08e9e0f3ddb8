#pragma once
// The presets a PTZ camera keeps in itself, by make. Most makes are asked for
// their list through a camera query object of this call's own and their
// answer is read; makes whose list cannot be read get a fixed list of
// numbered presets; a make without a row gives the table of one blank record.
//
// The readers are pure functions (answer text in, table out), so that tests
// and the fuzz entry drive them without a camera:
//
//   const PresetSource source = PresetSourceFor(rec.Brand, cam.Brand(), rec.Model(), api, rec.num);
//   const PresetTable table = PresetsFromAnswer(source, answerText);
//
// Three results are distinct for callers: one record with an empty name (no
// presets, make not supported, or nothing usable in the answer); no record at
// all (the answer could not be read: a missing field, a number that does not
// convert or fit, an index outside the table); otherwise one record per
// preset.
#include "camera/C_DBCam.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client::modCamPresets {

// Longest name and key kept; longer texts are cut.
constexpr qsizetype kNameLength = 256;
constexpr qsizetype kKeyLength = 128;

struct PresetInfo {
    QString Nm;            // name; empty in a record never filled
    QString nKey;          // "P" + the preset number, index or token
    bool vr = false;       // the camera's name ended in "ZZZ" (removed)
    std::int16_t nPos = 0; // preset number, as the make's reader gives it
    bool operator==(const PresetInfo&) const = default;
};
using PresetTable = std::vector<PresetInfo>;

// How a make's list is come by.
enum class PresetReader {
    None,             // no request: one blank record
    Generated,        // no request: `generated` numbered records
    Axis,             // heading line, then "name=value" lines
    Cisco,            // "key=value" lines ended by CR
    Sony,             // "&"-separated pieces, "PresetName=n,name,n,name..."
    ThreeS,           // "key=\"name:...:number:channel\"" lines
    NumberPipeName,   // "number|name" lines (HIKVISION, TRUVISION handlers)
    TokenEqualsName,  // "token=name" lines (ONVIF handler)
    PanasonicPage,    // HTML page with the presetSelect list
    IndigoVisionPage, // HTML page with the PRESETNAME_PTZ list, over 256 generated
    ParameterPage,    // DLINK and VIVOTEK parameter lines, or one item list (API 7)
};

struct PresetSource {
    PresetReader reader = PresetReader::None;
    int generated = 0;        // Generated: how many records
    bool compactNames = false; // Generated: "Preset7" rather than "Preset 7"
    QString model;            // the camera record's model
    int apiVersion = 0;       // the model's HTTP interface generation
    int channel = 0;          // the camera record's num
    // Whether the camera is asked at all.
    bool asksCamera() const { return reader != PresetReader::None && reader != PresetReader::Generated; }
};

// The row of a make. "AXIS" and "PANASONIC" are matched against the driver's
// brand, every other key against the record's (both normally hold the same
// key); keys compare exactly.
PresetSource PresetSourceFor(const QString& recordBrand, const QString& driverBrand, const QString& model,
                             int apiVersion, int channel);

// The table a make's answer gives (the answer is not looked at for rows that
// ask nothing). A failed request is an empty answer. An answer that states a
// failure (see AnswerError) is unreadable, the empty table, for every make:
// one whose first word is the failure, and one that carries no preset and
// says it failed.
PresetTable PresetsFromAnswer(const PresetSource& source, const QString& answer);

// The failure a camera states in the body of its answer, as cameras answer a
// request they cannot serve with status 200 ("Error: PTZ not supported",
// "# Error: ...", "Request failed"): its first line, trimmed, when a word of
// it is "error", "err", "fail", "failed" or "failure" (in any case); empty
// when it states none.
QString AnswerError(const QString& answer);

// How the request travels: through the relay of `relayAddress` when the
// record's Dispatch flag is set or the client works remotely, else directly;
// networkTimeoutMs 0 keeps the query object's own time-out.
struct PresetQuery {
    QString relayAddress;
    bool remoteMode = false;
    int networkTimeoutMs = 0;
};

// The camera's preset table. `driver` is set up for the camera (brand, model,
// address, port, login, relay settings); the request is the driver's
// PTZGetPresets, made synchronously on a camera query object of this call,
// which hands the login to the HTTP client. Never throws; the URL, which holds
// the login, is never logged. A request that failed reads as an empty
// answer; `requestError`, when given, gets the query's error code (0 when
// the camera answered or was not asked).
// `answerError`, when given, gets the failure the camera's answer stated when
// that made the result the empty table (empty otherwise).
PresetTable LoadPresets(mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& driver, const PresetQuery& query = {},
                        std::int32_t* requestError = nullptr, QString* answerError = nullptr);

// True for the table that stands for "no presets": one record whose name is
// empty once trimmed.
bool HasNoPresets(const PresetTable& table);

// Adds the table to a camera's positions as the viewer lists them: each record
// a C_Positions (name, flag, number, key) under its key without surrounding
// blanks. A table that stands for "no presets" adds nothing. A key already
// in the positions is kept once (its first record); with `stopAtDuplicate`
// the adding ends there instead, the records before it staying, as the live
// viewer loads a camera's presets. Returns how many were added.
int AddToPositions(const PresetTable& table, mrv::brennix::C_DBCam::Positions& positions,
                   bool stopAtDuplicate = false);

} // namespace mrv::client::modCamPresets

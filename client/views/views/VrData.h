#pragma once
// The data of views, layouts and salvos as the view window, the salvo window
// and the dialogs work with it: the records a view window fills while it
// loads (its cameras, their view presets and the cells of its layout), the
// rows of the layout tables, the interval texts of views and salvos, and the
// loading of a view from the database (ViewLoad).
//
//   ViewLoad load(db);
//   load.LoadViewRow(code);                 // name, layout, interval text
//   if (load.LoadViewCameras(code))         // cameras the user may watch
//       load.LoadLayoutCells();             // the layout's cells
//   for (const VrCam& cam : load.Cams) ...
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mrv::brennix {
class C_DBCam;
class C_DBConnection;
class WriteTransaction;
} // namespace mrv::brennix
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

// A position a camera of a view is moved to in turn: pan, tilt and zoom of a
// stored position, or a preset the camera keeps itself (name, number, key).
struct VrPreset {
    std::int32_t X = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    QString Nm; // the camera-side name; empty for positions kept in the database
    std::int16_t nPos = 0;
    QString nKey;
    bool operator==(const VrPreset&) const = default;
};

// One camera a view window shows, with everything needed to play it without
// going back to the database.
struct VrCam {
    QString Brand; // make key, upper case
    QString Model; // as the driver holds it
    std::int16_t CamId = 0;
    QString Nm;  // caption and tooltip of the cell's label
    QString Url; // stream address; empty for stream kinds without one here
    QString Ip;
    std::int32_t Port = 80; // HTTP port, 0 to 65535
    QString Usr;
    QString Pwd;
    QList<VrPreset> Presets;
    std::int16_t PresetCount = 0;
    std::int16_t CurPreset = 0; // next view preset to apply
    bool Shown = false;
    QDateTime ShownSince;
    std::uint8_t Num = 0;    // channel of a multi-channel device
    std::uint8_t Stream = 0; // low four bits the kind, high four the encoder
    bool ImageProc = false;
    bool EQUProc = false;
    double equLevel = 0;
    bool NivelProc = false;
    std::int16_t BlackPoint = 0;
    std::int16_t WhitePoint = 255;
    double Gamma = 1;
    QString ExtraOptions;
    std::int32_t RTSPPort = 554; // 0 to 65535
    bool Dispatch = false;       // the stream goes through the relay service
    // How the camera control reads Url ("mjpeg-unicast", "mpeg2-unicast",
    // "mpeg2-multicast" or "auto-sense"), as the live viewer gives it.
    QString MediaType;
};

// One cell of the view window: its edges as fractions (0 to 1) of the picture
// area and the camera control it shows (its own index until cycling moves
// another control in).
struct VrCell {
    float l = 0;
    float t = 0;
    float r = 1;
    float b = 1;
    std::uint8_t Ctl = 0;
    bool operator==(const VrCell&) const = default;
};

// A row of the layouts (`rgnm`).
struct VrLayout {
    std::int32_t cod = 0;
    QString nm;
    bool builtIn() const { return cod >= 0 && cod <= kLastBuiltInLayout; }
    static constexpr std::int32_t kLastBuiltInLayout = 6;
};

// A cell of a layout (`rgns`).
struct VrRegion {
    std::int16_t idx = 0;
    float l = 0;
    float t = 0;
    float r = 1;
    float b = 1;
};

// The layouts in the order the database gives them (empty when the read
// fails).
QList<VrLayout> ReadLayouts(mrv::brennix::C_DBConnection& db);
// The cells of layout `cod` in cell order.
QList<VrRegion> ReadRegions(mrv::brennix::C_DBConnection& db, std::int32_t cod);

// The id a new row of `table` ("vr", "grpvr" or "rgnm") gets: the highest
// `cod` plus 1, 0 for an empty table. -1 when the read fails. Read it inside
// the write transaction that inserts the row (begun, so holding the write
// lock), so that two programs saving at once never take the same id.
std::int32_t NextId(mrv::brennix::C_DBConnection& db, const QString& table);

// Writes a new row of `table` (vr, grpvr or rgnm) under the next id: one
// write transaction takes the id and runs `write` with it, so two programs
// saving at once never take the same one (and the table's key refuses an id
// taken by any writer that went around it). The id, or nothing with the
// reason in *error (an id above `highest` is none).
std::optional<std::int32_t> WriteWithNextId(
    mrv::brennix::C_DBConnection& db, const QString& table, std::int32_t highest,
    const std::function<void(mrv::brennix::WriteTransaction&, std::int32_t)>& write, QString* error);

// Interval texts of views and salvos ("5S", "20M", "1H"): a number followed
// by one unit letter, the unit compared without case.
namespace VrInterval {
enum class Unit { Seconds = 0, Minutes = 1, Hours = 2 };
// The interval in seconds as the view and salvo windows read it: an empty
// text or a number that cannot be read gives 5 seconds; an unknown unit
// gives none (the window does not cycle).
std::optional<std::int64_t> Seconds(const QString& text);
// The unit index a dialog shows for the text (seconds for an unknown unit).
Unit UnitOf(const QString& text);
// The number a dialog shows: the part before the unit when it reads as a
// number, else 20; std::nullopt for an empty text (the dialog keeps its own).
std::optional<int> Number(const QString& text);
// The text stored for a number and a unit: "5S", "2M", "1H".
QString Text(int number, Unit unit);
} // namespace VrInterval

// Loading one view for its window: the view's row, its cameras (only those the
// user may watch live), and the cells of its layout. The window keeps the
// results; nothing here touches a widget.
class ViewLoad {
public:
    explicit ViewLoad(mrv::brennix::C_DBConnection& db);

    // Who watches: empty means the logged-in user (root when logins are off).
    QString user;
    // The installation version (major × 10 + minor); 0 means the global one.
    std::int16_t version = 0;
    // Asked after a camera's preset list was read: true when the window was
    // asked to close meanwhile, which ends the loading with false.
    std::function<bool()> unloadPending;
    // Reads the presets a camera keeps itself (the camera is asked by
    // default; tests give a table).
    using PresetLister = std::function<void(mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& driver)>;
    PresetLister listPresets;

    // The view's name, layout id and interval text; false without a row
    // (the results then keep an empty name, layout 0, an empty interval).
    bool LoadViewRow(std::int16_t cod);
    // The view's cameras in position order. False when the query fails, gives
    // no row, or a row cannot be read (the records built before stay), or a
    // close was asked for while presets were read. A camera the user may not
    // watch, or has no rights entry for, is left out and loading goes on.
    bool LoadViewCameras(std::int16_t cod);
    // The cells of layout Rgn in cell order, each showing its own control.
    void LoadLayoutCells();

    // Results.
    std::int16_t Cod = 0;
    QString Nm;
    std::uint8_t Rgn = 0;
    QString Tm;
    QList<VrCam> Cams;
    std::int16_t EntryCount = 0; // one per camera, n for a camera with n > 1 view presets
    QList<VrCell> Cells;
    // Cameras left out for want of rights (for the diagnostic tool and logs).
    int skipped = 0;
    QString lastError;

private:
    mrv::brennix::C_DBConnection& db_;
};

} // namespace mrv::client

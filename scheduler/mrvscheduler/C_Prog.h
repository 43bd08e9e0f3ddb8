#pragma once
// A recording program in memory: its row of prog with its weekly periods
// (progsem), dated periods (progan), cameras (progcam) and per-user
// privileges (objpriv, object type 7). The scheduler writes programs only
// through this class; the recording service and the month graph read the
// same encodings:
// - weekly periods: d 1 (Monday) to 7 (Sunday), tms and tme as
//   hours * 256 + minutes (08:30 is 2078);
// - date-times (validity, dated periods): day numbers (days since
//   1899-12-30, the time of day as the fraction), 0 for none;
// - progcam.pth: the folder, then, when a folder user is set, TAB,
//   user, "@" and password;
// - empty texts as NULL.
// The columns follow the database's version level (CGlobal): whenexpired
// from 40, stream from 3, audio from 31, the option columns from 60, the
// profile columns and objpriv from 70.
//
// A program and its child rows are stored in one transaction (remotely one
// statement batch of the publishing service): a save either writes all of
// them or none, and reports which.
#include "mrvscheduler/C_DayInterval.h"
#include "mrvscheduler/C_SemProg.h"

#include "database/C_DBConnection.h"
#include "records/UserPrivileges.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace mrv::scheduler {

// A camera of a program with its recording settings.
struct C_ProgCam {
    std::int16_t Ccam = 0;
    QString nm; // ref.nm, read only
    std::int16_t fs = 0;
    QString pth;
    QString pthUsr;
    QString pthPwd;
    std::uint8_t Qu = 0;
    QString Model; // ref.mdl, read only
    std::uint8_t Comp = 0;
    std::uint8_t flags = 0; // from the connection profile; not stored
    std::uint8_t Stream = 0;
    std::uint8_t Audio = 0;
    QString Brand; // ref.brnd, read only
    QString ControlOpts;
    QString ActionOpts;
    std::int16_t CxProfile = 0;
    std::int16_t IVProfile = 0;
    QString CxProfileName; // read only
    QString IVProfileName; // read only
};

// Weekly time codes.
inline std::int16_t timeCode(int hours, int minutes) { return static_cast<std::int16_t>(hours * 256 + minutes); }
inline int codeHours(std::int16_t code) { return code / 256; }
inline int codeMinutes(std::int16_t code) { return code % 256; }

// progcam.pth with and without its credentials.
QString JoinFolder(const QString& folder, const QString& user, const QString& password);
void SplitFolder(const QString& stored, QString* folder, QString* user, QString* password);

// Whether a weekly period s..e (time codes) may join `periods` of its day:
// not when it ends before it starts, nor when it touches or covers one of
// them (the bounds count: a period may not start in the minute another ends).
bool WeeklyPeriodFits(const QList<C_DayInterval>& periods, std::int16_t s, std::int16_t e);
// Whether a dated period s..e may join `days`: its end must be later than
// its start, and neither end may fall inside a period (start included, end
// excluded), so a period may start when another ends.
bool DatedPeriodFits(const QList<C_DayInterval>& days, const QDateTime& s, const QDateTime& e);

// The privilege bits of a recording program (objpriv type 7).
namespace ProgPrivs {
inline constexpr std::int32_t kSee = 0x4000;
inline constexpr std::int32_t kDelete = 0x8000;
inline constexpr std::int32_t kOpen = 0x10000;
// Root's mask: every program bit.
inline constexpr std::int32_t kRoot = 645184;
// The role bits a user's mask gives on programs.
inline constexpr std::int32_t kRoleBits = 0x4000 | 0x8000 | 0x10000 | 0x40 | 0x800 | 0x1000 | 0x80000;
} // namespace ProgPrivs

class C_Prog {
public:
    explicit C_Prog(mrv::brennix::C_DBConnection& connection);

    QString nm;
    std::uint8_t Tpe = 0;
    bool Vtm = false;
    QDateTime Vtms; // invalid: none (stored as 0)
    QDateTime Vtme;
    bool actv = false; // switched off
    std::int32_t rtm = 0;
    std::int16_t DbCod = -1;
    bool Wm = false;
    std::int32_t WhenExpired = -1;
    std::array<C_SemProg, 7> Sem; // Monday first
    QList<C_DayInterval> Days;
    QList<C_ProgCam> Cams;
    mrv::brennix::UserPrivCollection UserPrivCll;
    bool PrivChanged = false;

    // Weekday d, 1 = Monday ... 7 = Sunday.
    C_SemProg& day(int d) { return Sem.at(static_cast<size_t>(d - 1)); }
    const C_SemProg& day(int d) const { return Sem.at(static_cast<size_t>(d - 1)); }

    std::int32_t WMSC() const { return wmsc_; }
    // The watermark key made from a password (its first eight characters).
    void SetWMSC(const QString& password);

    // Loads program `code`; false when it is not there or a query failed
    // (what was read so far stays).
    bool LoaddataFromDb(std::int16_t code);
    // Stores a new program under the next free code (DbCod); false, with
    // nothing written and DbCod -1, on failure.
    bool AddProg();
    // Stores the changed program (its type stays); false, with nothing
    // written, on failure.
    bool UpdateProg();
    // Deletes program DbCod with every child row; false, with nothing
    // deleted, on failure.
    bool Delete();
    void ClearUserPrivs() { UserPrivCll.Clear(); }
    // Every user's mask on this program: root's all program bits, a user's
    // the program bits of the role, replaced by the program's objpriv rows.
    void LoadUserPrivs();

    // Why the last operation failed (no statement values).
    const QString& lastError() const { return error_; }

private:
    bool store(bool added);

    mrv::brennix::C_DBConnection& db_;
    std::int32_t wmsc_ = 0;
    QString error_;
};

} // namespace mrv::scheduler

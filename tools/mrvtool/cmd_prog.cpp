// mrvtool prog: recording programs of the shared database through the
// scheduler's program model, as the recording service reads them: add (a
// camera, its recording folder and stream profile 0, with weekly periods
// d 1 = Monday ... 7 = Sunday from HH:MM to HH:MM, or always), show and
// del. An added program's folder joins the recording folders of
// config.ini, the only ones the retention tool deletes in.
#include "Command.h"

#include "mrvscheduler/C_Prog.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/SqlConnection.h"
#include "recording/RecordingRoots.h"

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

using namespace mrv::brennix;
using mrv::scheduler::C_Prog;

namespace mrv::tool {
namespace {

constexpr std::string_view kUsage =
    "prog add [--db PATH] --cam CODE --folder DIR (--always | --weekly D:HH:MM-HH:MM ...) "
    "[--mode continuous|motion|alarm] [--name NAME] | prog show [--db PATH] CODE | prog del [--db PATH] CODE";

// The installation's database (or --db) on a connection of the tool's own.
bool openDatabase(C_DBConnection& db, const std::optional<std::string>& path, std::string* why)
{
    QString error;
    if (!db.ADODBConnection()->open(path ? QString::fromStdString(*path) : SqlConnection::defaultFile(), &error)) {
        *why = "cannot open the database: " + error.toStdString();
        return false;
    }
    CGlobal::setGlobalVersion(70);
    return true;
}

// The accepted range 0 to 32767 is what a std::int16_t holds without a sign, so the cast below
// cannot change the value. On failure the caller's code is left untouched.
bool programCode(const std::string& text, std::int16_t* code)
{
    bool ok = false;
    const int v = QString::fromStdString(text).toInt(&ok);
    if (!ok || v < 0 || v > 32767)
        return false;
    *code = static_cast<std::int16_t>(v);
    return true;
}

// Both parts are padded with zeros to two digits, so that the output of show has the same
// D:HH:MM-HH:MM form that add accepts: hour 9 and minute 5 come out as 09:05.
QString hhmm(std::int16_t code)
{
    return QStringLiteral("%1:%2")
        .arg(mrv::scheduler::codeHours(code), 2, 10, QLatin1Char('0'))
        .arg(mrv::scheduler::codeMinutes(code), 2, 10, QLatin1Char('0'));
}

// The day runs from 1 to 7 and is used directly as an index by runAdd. The largest time is 23 *
// 256 + 59 = 5947, which is why the later casts to std::int16_t lose nothing.
struct Period {
    int day, start, end; // start and end as hour * 256 + minute
};

// Checks the form and the ranges of one period, but not whether it ends after it starts; runAdd
// does that with WeeklyPeriodFits. "1:08:30-17:00" gives day 1, start 8 * 256 + 30 = 2078 and end
// 17 * 256 = 4352. The hour may have one digit, the minutes need two.
bool parsePeriod(const std::string& text, Period* p)
{
    static const QRegularExpression re(QStringLiteral("^([1-7]):(\\d{1,2}):(\\d{2})-(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(QString::fromStdString(text));
    if (!m.hasMatch())
        return false;
    const auto n = [&](int i) { return m.captured(i).toInt(); };
    const int h1 = n(2), m1 = n(3), h2 = n(4), m2 = n(5);
    // 24:00 is refused, so the latest end a period can have is 23:59.
    if (h1 > 23 || h2 > 23 || m1 > 59 || m2 > 59)
        return false;
    *p = {n(1), h1 * 256 + m1, h2 * 256 + m2};
    return true;
}

// Works in stages so that a wrong command line stores nothing: first the options and periods are
// checked, then the database is opened and the camera and its profile are looked up, and after
// that the program is written, named if need be, and its folder entered in config.ini.
int runAdd(Args& args)
{
    bool missing = false;
    const auto db_ = takeOption(args, "db", &missing);
    const auto cam = takeOption(args, "cam", &missing);
    const auto folder = takeOption(args, "folder", &missing);
    const auto mode = takeOption(args, "mode", &missing);
    const auto name = takeOption(args, "name", &missing);
    const bool always = takeFlag(args, "always");
    std::vector<Period> periods;
    // takeOption removes one --weekly with its value per call, so the loop ends when none is left.
    // Leftovers are caught by the args.empty() test below.
    while (const auto w = takeOption(args, "weekly", &missing)) {
        Period p{};
        if (!parsePeriod(*w, &p))
            return fail("--weekly wants D:HH:MM-HH:MM with D from 1 (Monday) to 7 (Sunday): " + *w);
        periods.push_back(p);
    }
    // The comparison is true when both --always and --weekly are given and also when neither is,
    // so exactly one of the two kinds has to be present.
    if (missing || !cam || !folder || (always == !periods.empty()) || !args.empty())
        return usage("prog");
    // --always is stored as seven ordinary periods, 00:00 to 23:59 (0 to 5947) for each day, and
    // takes the same path as weekly ones from here on. The periods line of the output then says 7.
    if (always)
        for (int d = 1; d <= 7; ++d)
            periods.push_back({d, 0, 23 * 256 + 59});
    // The weekly page's rules, before anything is stored: a period may not
    // end before it starts, nor touch or cover another of its day.
    QList<mrv::scheduler::C_DayInterval> days[8];
    // Each period is held against those of its day accepted so far, so of two that collide the
    // later one on the command line is the one reported. Days count from 1, which leaves days[0]
    // empty.
    for (const Period& p : periods) {
        const auto s = static_cast<std::int16_t>(p.start);
        const auto e = static_cast<std::int16_t>(p.end);
        if (!mrv::scheduler::WeeklyPeriodFits(days[p.day], s, e)) {
            const std::string period = QStringLiteral("%1:%2-%3").arg(p.day).arg(hhmm(s), hhmm(e)).toStdString();
            return fail(e < s ? "--weekly " + period + " ends before it starts: nothing was stored"
                              : "--weekly " + period +
                                    " touches or covers another period of its day: nothing was stored");
        }
        days[p.day].append({s, e, {}, {}});
    }
    // Without --mode the type is 0, continuous. An unknown word ends the command here, before the
    // database is opened.
    int tpe = 0;
    const std::string m = mode.value_or("continuous");
    if (m == "continuous")
        tpe = 0;
    else if (m == "motion")
        tpe = 1;
    else if (m == "alarm")
        tpe = 2;
    else
        return fail("--mode is continuous, motion or alarm");
    bool ok = false;
    const int camera = QString::fromStdString(*cam).toInt(&ok);
    if (!ok)
        return fail("--cam wants a camera code");

    C_DBConnection db;
    std::string why;
    if (!openDatabase(db, db_, &why))
        return fail(why);
    // The return value says whether the query ran, and found whether it gave a row. Found is not
    // set when the query fails, so a caller must look at the return value first.
    const auto exists = [&](const Sql& sql, bool* found) {
        C_Rcd r;
        if (r.OpenRcd(sql, db) != 0)
            return false;
        *found = !r.RECEOF();
        return true;
    };
    bool found = false;
    if (!exists(Sql("select nm from ref where cod=?") << camera, &found))
        return fail("cannot read the cameras");
    if (!found)
        return fail("no camera with code " + std::to_string(camera) + " (add it with mrvtool cam add)");
    // A failed query and a missing row give the same message here, unlike the camera lookup above,
    // which tells them apart.
    if (!exists(Sql("select id from cxprofiles where camid=? and id=0") << camera, &found) || !found)
        return fail("camera " + std::to_string(camera) + " has no stream profile 0");

    // The periods and the one camera with its folder are put into the model first, because AddProg
    // writes the program from what the object holds at that moment.
    C_Prog prog(db);
    prog.Tpe = static_cast<std::uint8_t>(tpe);
    for (const Period& p : periods)
        prog.day(p.day).periods.append({static_cast<std::int16_t>(p.start), static_cast<std::int16_t>(p.end), {}, {}});
    mrv::scheduler::C_ProgCam c;
    c.Ccam = static_cast<std::int16_t>(camera);
    c.pth = QString::fromStdString(*folder);
    prog.Cams.append(c);
    if (name)
        prog.nm = QString::fromStdString(*name);
    if (!prog.AddProg())
        return fail("cannot write the program: " + prog.lastError().toStdString());
    // The code is known only after AddProg has stored the program, so a default name needs this
    // second write. If it fails, the command ends with an error although AddProg has already
    // succeeded.
    if (!name) {
        // A program without a name is named by its code.
        prog.nm = QStringLiteral("Program %1").arg(prog.DbCod);
        if (!prog.UpdateProg())
            return fail("cannot name the program: " + prog.lastError().toStdString());
    }
    const QString nm = prog.nm;
    const int code = prog.DbCod;
    // The retention tool deletes recordings only in the folders config.ini
    // names, never in folders read from the database.
    why.clear();
    // This comes last, so that config.ini gains no folder for a program that could not be written.
    // When it fails, the program stays in the database and the message says so.
    if (!RecordingRoots::AddConfigured(*folder, &why))
        return fail("the program is stored, but its folder could not be added to [Recording] of config.ini: " + why);
    print("prog", code);
    print("name", nm.toStdString());
    print("periods", static_cast<long long>(periods.size()));
    return 0;
}

// Reads `--db PATH CODE`, opens the database and loads that program into
// `prog`; 0 when it is loaded, otherwise the command's exit code.
int loadNamedProgram(Args& args, C_DBConnection& db, std::optional<C_Prog>& prog)
{
    bool missing = false;
    const auto dbPath = takeOption(args, "db", &missing);
    std::int16_t code = 0;
    if (missing || args.size() != 1 || !programCode(args.front(), &code))
        return usage("prog");
    std::string why;
    if (!openDatabase(db, dbPath, &why))
        return fail(why);
    // The program is built on the connection, so it can be created only once the database is open.
    // The callers declare db before the optional, which makes the program go away before its
    // connection.
    prog.emplace(db);
    if (!prog->LoaddataFromDb(code))
        return fail(prog->lastError().toStdString());
    return 0;
}

// Prints name=value lines, with one weekly line per period and one cam line per camera, so keys
// can repeat or be absent.
int runShow(Args& args)
{
    C_DBConnection db;
    std::optional<C_Prog> loaded;
    if (const int failed = loadNamedProgram(args, db, loaded))
        return failed;
    C_Prog& prog = *loaded;
    print("prog", prog.DbCod);
    print("name", prog.nm.toStdString());
    print("type", prog.Tpe);
    // The flag is printed as it stands: off=1 means that actv is set.
    print("off", prog.actv ? 1 : 0);
    print("retention", prog.rtm);
    print("watermark", prog.Wm ? 1 : 0);
    for (int d = 1; d <= 7; ++d)
        for (const auto& p : prog.day(d).periods)
            print("weekly", QStringLiteral("%1:%2-%3").arg(d).arg(hhmm(p.hs), hhmm(p.he)).toStdString());
    // Dated entries are shown as start/end in ISO form. The add command has no option that makes
    // them.
    for (const auto& p : prog.Days)
        print("dated", (p.Ds.toString(Qt::ISODate) + QLatin1Char('/') + p.De.toString(Qt::ISODate)).toStdString());
    // The folder's password is never printed.
    for (const auto& c : prog.Cams)
        print("cam", QStringLiteral("%1 folder=%2%3").arg(c.Ccam).arg(c.pth, c.pthUsr.isEmpty() ? QString() : QStringLiteral(" user=") + c.pthUsr).toStdString());
    return 0;
}

// The program is loaded first, so a code that cannot be loaded ends with an error instead of a
// deleted line. The deletion itself goes through a second object that carries just the code, none
// of the loaded periods or cameras.
int runDel(Args& args)
{
    C_DBConnection db;
    std::optional<C_Prog> probe;
    if (const int failed = loadNamedProgram(args, db, probe))
        return failed;
    const std::int16_t code = probe->DbCod;
    C_Prog prog(db);
    prog.DbCod = code;
    if (!prog.Delete())
        return fail("cannot delete the program: " + prog.lastError().toStdString());
    print("deleted", code);
    return 0;
}

int runProg(Args& args)
{
    if (args.empty())
        return usage("prog");
    // A copy is needed because the erase below removes the element it is read from. What remains
    // in args belongs to the subcommand.
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "add")
        return runAdd(args);
    if (sub == "show")
        return runShow(args);
    if (sub == "del")
        return runDel(args);
    return usage("prog");
}

// The object's constructor runs at program start and makes the command known under its name. The
// usage text is turned into a std::string by hand because a string_view does not convert by
// itself.
Registrar progCmd({"prog", std::string(kUsage), "recording programs: add one for a camera, show or delete one", runProg});

} // namespace
} // namespace mrv::tool

// mrvtool prog: recording programs of the shared database, written as the
// recording service reads them: prog (tpe 0 continuous, 1 motion, 2 alarm;
// actv 0), progsem (d 1 = Monday ... 7 = Sunday, tms and tme as
// hour * 256 + minute) and progcam (the camera, its recording folder and its
// stream profile 0); the folder is added to the recording folders of
// config.ini, the only ones the retention tool deletes in.
#include "Command.h"

#include "database/SqlConnection.h"
#include "recording/RecordingRoots.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QString>

#include <vector>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

constexpr std::string_view kUsage =
    "prog add [--db PATH] --cam CODE --folder DIR (--always | --weekly D:HH:MM-HH:MM ...) "
    "[--mode continuous|motion|alarm] [--name NAME]";

struct Period {
    int day, start, end; // start and end as hour * 256 + minute
};

bool parsePeriod(const std::string& text, Period* p)
{
    static const QRegularExpression re(QStringLiteral("^([1-7]):(\\d{1,2}):(\\d{2})-(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(QString::fromStdString(text));
    if (!m.hasMatch())
        return false;
    const auto n = [&](int i) { return m.captured(i).toInt(); };
    const int h1 = n(2), m1 = n(3), h2 = n(4), m2 = n(5);
    if (h1 > 23 || h2 > 23 || m1 > 59 || m2 > 59)
        return false;
    *p = {n(1), h1 * 256 + m1, h2 * 256 + m2};
    return true;
}

int runAdd(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto cam = takeOption(args, "cam", &missing);
    const auto folder = takeOption(args, "folder", &missing);
    const auto mode = takeOption(args, "mode", &missing);
    const auto name = takeOption(args, "name", &missing);
    const bool always = takeFlag(args, "always");
    std::vector<Period> periods;
    while (const auto w = takeOption(args, "weekly", &missing)) {
        Period p{};
        if (!parsePeriod(*w, &p))
            return fail("--weekly wants D:HH:MM-HH:MM with D from 1 (Monday) to 7 (Sunday): " + *w);
        periods.push_back(p);
    }
    if (missing || !cam || !folder || (always == !periods.empty()) || !args.empty())
        return usage("prog");
    if (always)
        for (int d = 1; d <= 7; ++d)
            periods.push_back({d, 0, 23 * 256 + 59});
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

    SqlConnection conn;
    QString error;
    if (!conn.open(db ? QString::fromStdString(*db) : SqlConnection::defaultFile(), &error))
        return fail("cannot open the database: " + error.toStdString());
    QSqlDatabase d = conn.database();
    const auto one = [&](const QString& sql, const QVariantList& values, QVariant* out) {
        QSqlQuery q(d);
        if (!q.prepare(sql))
            return false;
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            return false;
        if (out)
            *out = q.next() ? q.value(0) : QVariant();
        return true;
    };
    QVariant found;
    if (!one("select nm from ref where cod = ?", {camera}, &found))
        return fail("cannot read the cameras: " + d.lastError().text().toStdString());
    if (!found.isValid())
        return fail("no camera with code " + std::to_string(camera) + " (add it with mrvtool cam add)");
    QVariant profile;
    one("select id from cxprofiles where camid = ? and id = 0", {camera}, &profile);
    if (!profile.isValid())
        return fail("camera " + std::to_string(camera) + " has no stream profile 0");

    if (!d.transaction())
        return fail("cannot write the database: " + d.lastError().text().toStdString());
    QVariant last;
    one("select max(cod) from prog", {}, &last);
    const int code = last.isNull() ? 1 : last.toInt() + 1;
    const QString nm = name ? QString::fromStdString(*name) : QStringLiteral("Program %1").arg(code);
    bool written = one("insert into prog (cod, nm, tpe, actv, rtm, wm, wmsc) values (?, ?, ?, 0, 0, 0, 0)",
                       {code, nm, tpe}, nullptr);
    for (const Period& p : periods)
        written = written && one("insert into progsem (cpr, d, tms, tme) values (?, ?, ?, ?)",
                                 {code, p.day, p.start, p.end}, nullptr);
    written = written && one("insert into progcam (cpr, ccam, pth, audio, actionopts, controlopts, profileid) "
                             "values (?, ?, ?, 0, '', '', 0)",
                             {code, camera, QString::fromStdString(*folder)}, nullptr);
    if (!written || !d.commit()) {
        const std::string why = d.lastError().text().toStdString();
        d.rollback();
        return fail("cannot write the program: " + why);
    }
    // The retention tool deletes recordings only in the folders config.ini
    // names, never in folders read from the database.
    std::string why;
    if (!RecordingRoots::AddConfigured(*folder, &why))
        return fail("the program is stored, but its folder could not be added to [Recording] of config.ini: " + why);
    print("prog", code);
    print("name", nm.toStdString());
    print("periods", static_cast<long long>(periods.size()));
    return 0;
}

int runProg(Args& args)
{
    if (args.empty())
        return usage("prog");
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "add")
        return runAdd(args);
    return usage("prog");
}

Registrar progCmd({"prog", std::string(kUsage), "recording programs: add one for a camera", runProg});

} // namespace
} // namespace mrv::tool

#include "mrvscheduler/C_Prog.h"

#include "camera/WriteTransaction.h"
#include "database/CGlobal.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"

#include "wyq11.h"

#include "mrv/platform/Text.h"

#include <QVariant>

namespace mrv::scheduler {

using mrv::brennix::C_Rcd;
using mrv::brennix::c_UserPriv;
using mrv::brennix::Sql;
using mrv::brennix::WriteTransaction;

namespace {

int level() { return mrv::brennix::CGlobal::version(); }

QVariant dayValue(const QDateTime& t) { return t.isValid() ? mrv::brennix::toDayNumber(t) : 0.0; }

QDateTime dateOf(const QVariant& v)
{
    const double d = v.toDouble();
    return d == 0 ? QDateTime() : mrv::brennix::fromDayNumber(d);
}

// Empty texts are stored as NULL.
QVariant textValue(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

QString JoinFolder(const QString& folder, const QString& user, const QString& password)
{
    if (user.trimmed().isEmpty())
        return folder;
    return folder + QLatin1Char('\t') + user + QLatin1Char('@') + password;
}

void SplitFolder(const QString& stored, QString* folder, QString* user, QString* password)
{
    const qsizetype tab = stored.indexOf(QLatin1Char('\t'));
    user->clear();
    password->clear();
    if (tab < 0) {
        *folder = stored;
        return;
    }
    *folder = stored.left(tab);
    const QStringList parts = stored.mid(tab + 1).split(QLatin1Char('@'));
    *user = parts.value(0);
    *password = parts.value(1);
}

bool WeeklyPeriodFits(const QList<C_DayInterval>& periods, std::int16_t s, std::int16_t e)
{
    if (e < s)
        return false;
    for (const C_DayInterval& p : periods) {
        const std::int16_t a = p.hs, b = p.he;
        if ((a <= s && s <= b) || (a <= e && e <= b) || (s <= a && e >= b))
            return false;
    }
    return true;
}

bool DatedPeriodFits(const QList<C_DayInterval>& days, const QDateTime& s, const QDateTime& e)
{
    if (!s.isValid() || !e.isValid() || e <= s)
        return false;
    for (const C_DayInterval& p : days)
        if ((p.Ds <= s && s < p.De) || (p.Ds <= e && e < p.De))
            return false;
    return true;
}

C_Prog::C_Prog(mrv::brennix::C_DBConnection& connection) : db_(connection) {}

void C_Prog::SetWMSC(const QString& password)
{
    const std::string ansi = mrv::platform::utf8ToCp1252(password.left(8).toStdString());
    wmsc_ = GetKey(ansi.c_str());
}

bool C_Prog::LoaddataFromDb(std::int16_t code)
{
    error_.clear();
    const int v = level();
    {
        C_Rcd r;
        const QString cols = v < 40 ? QStringLiteral("select tpe,nm,tms,tme,actv,rtm,wm,wmsc from prog where cod=?")
                                    : QStringLiteral("select tpe,nm,tms,tme,actv,rtm,wm,wmsc,whenexpired from prog where cod=?");
        if (r.OpenRcd(Sql(cols) << code, db_) != 0) {
            error_ = QStringLiteral("the program cannot be read");
            return false;
        }
        if (r.RECEOF()) {
            error_ = QStringLiteral("there is no program %1").arg(code);
            return false;
        }
        DbCod = code;
        nm = text(r.Values(1));
        Tpe = static_cast<std::uint8_t>(r.Values(0).toInt());
        Vtms = dateOf(r.Values(2));
        Vtm = Vtms.isValid();
        Vtme = dateOf(r.Values(3));
        actv = r.Values(4).toInt() == 1;
        bool numeric = false;
        rtm = r.Values(5).toInt(&numeric);
        if (!numeric)
            rtm = 0;
        Wm = r.Values(6).toString() == QLatin1String("1");
        wmsc_ = r.Values(7).toInt();
        if (v >= 40)
            WhenExpired = r.Values(8).isNull() ? -1 : r.Values(8).toInt();
        r.CloseRcd();
    }
    for (C_SemProg& d : Sem)
        d.ClearPeriods();
    {
        C_Rcd r;
        if (r.OpenRcd(Sql("select d,tms,tme from progsem where cpr=? order by d,tms asc") << code, db_) != 0) {
            error_ = QStringLiteral("the weekly periods cannot be read");
            return false;
        }
        for (; !r.RECEOF(); r.MoveNext()) {
            const int d = r.Values(0).toInt();
            if (d < 1 || d > 7)
                continue; // a weekday the editors cannot show
            C_DayInterval p;
            p.hs = static_cast<std::int16_t>(r.Values(1).toInt());
            p.he = static_cast<std::int16_t>(r.Values(2).toInt());
            day(d).periods.append(p);
        }
    }
    Days.clear();
    {
        C_Rcd r;
        if (r.OpenRcd(Sql("select dates,datee from progan where cpr=? order by rowid") << code, db_) != 0) {
            error_ = QStringLiteral("the dated periods cannot be read");
            return false;
        }
        for (; !r.RECEOF(); r.MoveNext()) {
            C_DayInterval p;
            p.Ds = dateOf(r.Values(0));
            p.De = dateOf(r.Values(1));
            Days.append(p);
        }
    }
    Cams.clear();
    {
        // A camera's profile rows may be missing (a camera added without an
        // analysis profile): the camera is still the program's, and must
        // survive the next save.
        QString sql;
        if (v >= 70)
            sql = QStringLiteral(
                "select progcam.ccam,progcam.pth,ref.nm,ref.mdl,progcam.audio,ref.brnd,progcam.controlopts,"
                "progcam.actionopts,progcam.profileid,progcam.ivprofile,cxprofiles.nm,ivprofiles.confname "
                "from progcam join ref on ref.cod=progcam.ccam "
                "left join cxprofiles on cxprofiles.camid=ref.cod and cxprofiles.id=progcam.profileid "
                "left join ivprofiles on ivprofiles.camid=ref.cod and ivprofiles.profid=progcam.ivprofile "
                "where cpr=? order by progcam.rowid");
        else if (v >= 60)
            sql = QStringLiteral("select progcam.ccam,progcam.fs,progcam.pth,progcam.qu,ref.nm,ref.mdl,progcam.comp,"
                                 "progcam.stream,progcam.audio,ref.brnd,progcam.controlopts,progcam.actionopts "
                                 "from ref,progcam where cpr=? and ref.cod=progcam.ccam order by progcam.rowid");
        else if (v == 3)
            sql = QStringLiteral("select progcam.ccam,progcam.fs,progcam.pth,progcam.qu,ref.nm,ref.mdl,progcam.comp,"
                                 "progcam.stream,ref.brnd from ref,progcam where cpr=? and ref.cod=progcam.ccam "
                                 "order by progcam.rowid");
        else if (v < 31)
            sql = QStringLiteral("select progcam.ccam,progcam.fs,progcam.pth,progcam.qu,ref.nm,ref.mdl,progcam.comp,"
                                 "ref.brnd from ref,progcam where cpr=? and ref.cod=progcam.ccam order by progcam.rowid");
        else
            sql = QStringLiteral("select progcam.ccam,progcam.fs,progcam.pth,progcam.qu,ref.nm,ref.mdl,progcam.comp,"
                                 "progcam.stream,progcam.audio,ref.brnd from ref,progcam where cpr=? and "
                                 "ref.cod=progcam.ccam order by progcam.rowid");
        C_Rcd r;
        if (r.OpenRcd(Sql(sql) << code, db_) != 0) {
            error_ = QStringLiteral("the program's cameras cannot be read");
            return false;
        }
        const int fields = r.FieldsCount();
        for (; !r.RECEOF(); r.MoveNext()) {
            C_ProgCam c;
            QString stored;
            const auto u8 = [&](int f) { return static_cast<std::uint8_t>(r.Values(f).toInt()); };
            const auto i16 = [&](int f) { return static_cast<std::int16_t>(r.Values(f).toInt()); };
            if (v >= 70) {
                c.Ccam = i16(0);
                stored = text(r.Values(1));
                c.nm = text(r.Values(2));
                c.Model = text(r.Values(3));
                c.Audio = u8(4);
                c.Brand = text(r.Values(5));
                c.ControlOpts = text(r.Values(6));
                c.ActionOpts = text(r.Values(7));
                c.CxProfile = i16(8);
                c.IVProfile = i16(9);
                c.CxProfileName = text(r.Values(10));
                c.IVProfileName = text(r.Values(11));
            } else {
                c.Ccam = i16(0);
                c.fs = i16(1);
                stored = text(r.Values(2));
                c.Qu = u8(3);
                c.nm = text(r.Values(4));
                c.Model = text(r.Values(5));
                c.Comp = u8(6);
                c.Brand = text(r.Values(QStringLiteral("brnd")));
                if (fields >= 9)
                    c.Stream = u8(7);
                if (fields >= 10)
                    c.Audio = u8(8);
                if (fields >= 12) {
                    c.ControlOpts = text(r.Values(10));
                    c.ActionOpts = text(r.Values(11));
                }
            }
            SplitFolder(stored, &c.pth, &c.pthUsr, &c.pthPwd);
            Cams.append(c);
        }
    }
    ClearUserPrivs();
    LoadUserPrivs();
    return true;
}

void C_Prog::LoadUserPrivs()
{
    C_Rcd r;
    if (r.OpenRcd(Sql("select cod,rtm from sc order by cod asc"), db_) != 0)
        return;
    auto root = std::make_shared<c_UserPriv>();
    root->usr = QStringLiteral("root");
    root->priv = ProgPrivs::kRoot;
    if (!UserPrivCll.contains(QStringLiteral("kroot")))
        UserPrivCll.Add(root, QStringLiteral("kroot"));
    for (; !r.RECEOF(); r.MoveNext()) {
        const QString user = text(r.Values(0));
        const std::int32_t role = r.Values(1).toInt();
        std::int32_t m = role & ProgPrivs::kRoleBits;
        mrv::brennix::modUserGranularity::ExpandPrivileges(m, false, role, 7);
        const QString key = QStringLiteral("k") + user;
        if (m == 0 || user.isEmpty() || UserPrivCll.contains(key))
            continue;
        auto e = std::make_shared<c_UserPriv>();
        e->usr = user;
        e->priv = m;
        UserPrivCll.Add(e, key);
    }
    r.CloseRcd();
    if (level() < 70)
        return;
    C_Rcd o;
    if (o.OpenRcd(Sql("select usr,priv from objpriv where idObj=? and ObjType=7") << DbCod, db_) != 0)
        return;
    for (; !o.RECEOF(); o.MoveNext())
        if (auto e = UserPrivCll.find(QStringLiteral("k") + text(o.Values(0))))
            e->priv = o.Values(1).toInt();
}

bool C_Prog::AddProg() { return store(true); }

bool C_Prog::UpdateProg() { return store(false); }

bool C_Prog::store(bool added)
{
    error_.clear();
    const int v = level();
    WriteTransaction t(db_);
    std::int16_t code = DbCod;
    const auto nextCode = [&]() -> bool {
        C_Rcd r;
        if (r.OpenRcd(Sql("select max(cod) from prog"), db_) != 0) {
            t.fail(QStringLiteral("the program codes cannot be read"));
            return false;
        }
        const QVariant last = r.RECEOF() ? QVariant() : r.Values(0);
        const int next = last.isNull() ? 0 : last.toInt() + 1;
        if (next > 32767) {
            t.fail(QStringLiteral("no program code is left"));
            return false;
        }
        code = static_cast<std::int16_t>(next);
        return true;
    };
    // Remotely the batch cannot read: the code is chosen before it starts.
    if (added && db_.Remote() && !nextCode()) {
        error_ = t.error();
        return false;
    }
    if (!t.begin()) {
        error_ = t.error();
        return false;
    }
    // Locally the code is chosen inside the transaction, which holds the
    // write lock, so no other writer can take it first.
    if (added && !db_.Remote())
        nextCode();
    if (added) {
        Sql ins(v < 40 ? QStringLiteral("insert into prog (cod,nm,tpe,tms,tme,actv,rtm,wm,wmsc) values (?,?,?,?,?,?,?,?,?)")
                       : QStringLiteral("insert into prog (cod,nm,tpe,tms,tme,actv,rtm,wm,wmsc,whenexpired) "
                                        "values (?,?,?,?,?,?,?,?,?,?)"));
        ins << code << textValue(nm) << static_cast<int>(Tpe) << dayValue(Vtms) << dayValue(Vtme) << (actv ? 1 : 0)
            << rtm << (Wm ? 1 : 0) << wmsc_;
        if (v >= 40)
            ins << WhenExpired;
        t.exec(ins);
    } else {
        Sql up(v < 40 ? QStringLiteral("update prog set nm=?,tms=?,tme=?,actv=?,wm=?,wmsc=?,rtm=? where cod=?")
                      : QStringLiteral("update prog set nm=?,tms=?,tme=?,actv=?,wm=?,wmsc=?,rtm=?,whenexpired=? where cod=?"));
        up << textValue(nm) << dayValue(Vtms) << dayValue(Vtme) << (actv ? 1 : 0) << (Wm ? 1 : 0) << wmsc_ << rtm;
        if (v >= 40)
            up << WhenExpired;
        up << code;
        t.exec(up);
    }
    // Every child row is written again.
    t.exec(Sql("delete from progsem where cpr=?") << code);
    for (int d = 1; d <= 7; ++d)
        for (const C_DayInterval& p : day(d).periods)
            t.exec(Sql("insert into progsem (cpr,d,tms,tme) values (?,?,?,?)") << code << d << p.hs << p.he);
    t.exec(Sql("delete from progan where cpr=?") << code);
    for (const C_DayInterval& p : Days)
        t.exec(Sql("insert into progan (cpr,dates,datee) values (?,?,?)") << code << dayValue(p.Ds) << dayValue(p.De));
    t.exec(Sql("delete from progcam where cpr=?") << code);
    for (const C_ProgCam& c : Cams) {
        const QVariant p = textValue(JoinFolder(c.pth, c.pthUsr, c.pthPwd));
        const int qu = c.Qu, comp = c.Comp, stream = c.Stream, audio = c.Audio;
        if (v >= 70)
            t.exec(Sql("insert into progcam (cpr,ccam,profileid,pth,audio,ivprofile,controlopts,actionopts) "
                       "values (?,?,?,?,?,?,?,?)")
                   << code << c.Ccam << c.CxProfile << p << audio << c.IVProfile << textValue(c.ControlOpts)
                   << textValue(c.ActionOpts));
        else if (v > 50)
            t.exec(Sql("insert into progcam (cpr,ccam,fs,pth,qu,comp,stream,audio,controlopts,actionopts) "
                       "values (?,?,?,?,?,?,?,?,?,?)")
                   << code << c.Ccam << c.fs << p << qu << comp << stream << audio << textValue(c.ControlOpts)
                   << textValue(c.ActionOpts));
        else if (v == 3)
            t.exec(Sql("insert into progcam (cpr,ccam,fs,pth,qu,comp,stream) values (?,?,?,?,?,?,?)")
                   << code << c.Ccam << c.fs << p << qu << comp << stream);
        else if (v == 2)
            t.exec(Sql("insert into progcam (cpr,ccam,fs,pth,qu,comp) values (?,?,?,?,?,?)")
                   << code << c.Ccam << c.fs << p << qu << comp);
        else
            t.exec(Sql("insert into progcam (cpr,ccam,fs,pth,qu,comp,stream,audio) values (?,?,?,?,?,?,?,?)")
                   << code << c.Ccam << c.fs << p << qu << comp << stream << audio);
    }
    if (v >= 70 && PrivChanged) {
        t.exec(Sql("delete from objpriv where idObj=? and ObjType=7") << code);
        for (const auto& e : UserPrivCll)
            t.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (?,7,?,?)") << code << textValue(e->usr)
                                                                                         << e->priv);
    }
    if (!t.commit()) {
        error_ = t.error();
        return false;
    }
    DbCod = code;
    return true;
}

bool C_Prog::Delete()
{
    error_.clear();
    WriteTransaction t(db_);
    if (!t.begin()) {
        error_ = t.error();
        return false;
    }
    t.exec(Sql("delete from prog where cod=?") << DbCod);
    t.exec(Sql("delete from progsem where cpr=?") << DbCod);
    t.exec(Sql("delete from progan where cpr=?") << DbCod);
    t.exec(Sql("delete from progcam where cpr=?") << DbCod);
    if (level() >= 70)
        t.exec(Sql("delete from objpriv where ObjType=7 and idObj=?") << DbCod);
    if (!t.commit()) {
        error_ = t.error();
        return false;
    }
    return true;
}

} // namespace mrv::scheduler

// Writing a camera record: the ref row and the child rows, in one
// transaction, every statement checked.
#include "camera/C_DBCam.h"

#include "camera/RecordValues.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"

#include "CHawkridge.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace mrv::brennix {

// Builds and runs the statements of one write.
class C_DBCam::Writer {
public:
    // The database generation is read once here, so the column lists and the child-row statements
    // of one write agree on it. The writer holds plain references: the record and the transaction
    // must outlive it.
    Writer(C_DBCam& cam, WriteTransaction& tx, int code) : cam_(cam), tx_(tx), code_(code), v_(CGlobal::version()) {}

    QVariant value(const QString& column) const;
    void insertRef();
    void updateRef();
    // Returns whether a profile row with id 0 was written.
    bool childRows();
    void defaultProfile();

private:
    void positions();

    C_DBCam& cam_;
    WriteTransaction& tx_;
    int code_;
    int v_;
};

// Packs the image settings into one text column, the fields joined by '#' in a fixed order, since
// position alone gives a field its meaning. EQUProc off at level 0, NivelProc on from 16 to 235
// and a Gamma of 1 give 0#0#1#16#235#1. With ImageProc off the result is a null string, so the
// levels are not kept.
QString C_DBCam::imageProcText() const
{
    if (!ImageProc)
        return QString();
    QString gamma = StoredNumberText(Gamma);
    // A gamma text of up to four characters, such as 1.25, stays whole. A longer one is cut to
    // three characters, not rounded: 1.199 becomes 1.1.
    if (gamma.size() > 4)
        gamma = gamma.left(3);
    return QStringList{EQUProc ? QStringLiteral("1") : QStringLiteral("0"), StoredNumberText(equLevel),
                       NivelProc ? QStringLiteral("1") : QStringLiteral("0"), QString::number(BlackPoint),
                       QString::number(WhitePoint), gamma}
        .join(QLatin1Char('#'));
}

// Gives the value to bind for one column name, so insertRef and updateRef share the same
// conversions. A name without a branch falls through to a null value, not to an error: a column
// added to either list needs its branch here as well.
QVariant C_DBCam::Writer::value(const QString& c) const
{
    const C_DBCam& r = cam_;
    // The code comes from the writer, not from DbCamId, which still holds its earlier value while
    // a new camera is being inserted.
    if (c == QLatin1String("cod"))
        return code_;
    if (c == QLatin1String("refid")) {
        // With the mark set, refid is a 64-bit integer built from bytes 0 to 5 of Id; otherwise
        // the double is stored as it is. Byte 0 ends up lowest because the loop starts at byte 5:
        // the bytes 01 02 03 04 05 06 give 0x060504030201. Bytes 6 and 7 are left out.
        if (r.sqlServerMark_ != QLatin1String("1"))
            return r.Id;
        const auto bytes = r.idBytes();
        qint64 mac = 0;
        for (int i = 5; i >= 0; --i)
            mac = (mac << 8) | bytes[static_cast<size_t>(i)];
        return mac;
    }
    if (c == QLatin1String("nm"))
        return textOrNull(r.Nm);
    if (c == QLatin1String("nmx"))
        return textOrNull(r.nmx);
    if (c == QLatin1String("brnd"))
        return textOrNull(r.Brand);
    if (c == QLatin1String("mdl"))
        return textOrNull(r.model_);
    if (c == QLatin1String("ip"))
        return textOrNull(r.ip);
    if (c == QLatin1String("port"))
        return portColumn(r.Port);
    if (c == QLatin1String("usr"))
        return textOrNull(r.usr);
    if (c == QLatin1String("pwd"))
        return textOrNull(r.Pwd);
    if (c == QLatin1String("num"))
        return static_cast<int>(r.num);
    if (c == QLatin1String("fs"))
        return static_cast<int>(r.fs);
    if (c == QLatin1String("rtm"))
        return r.rtm;
    if (c == QLatin1String("pth"))
        return textOrNull(r.Path);
    // Widening a float directly would store its binary error: 0.1 would become 0.10000000149.
    // Going through a seven-digit text gives the double nearest to 0.1.
    if (c == QLatin1String("um")) // single precision: seven significant digits
        return QString::number(static_cast<double>(r.um), 'g', 7).toDouble();
    if (c == QLatin1String("rs"))
        return textOrNull(r.RS);
    if (c == QLatin1String("al"))
        return r.al ? 1 : 0;
    if (c == QLatin1String("qu"))
        return static_cast<int>(r.Qu);
    if (c == QLatin1String("wm"))
        return r.Wm ? 1 : 0;
    if (c == QLatin1String("wmsc"))
        return r.WMSC;
    if (c == QLatin1String("wv"))
        return textOrNull(r.Wv);
    if (c == QLatin1String("wvl"))
        return r.WvLoop ? 1 : 0;
    if (c == QLatin1String("presetmode"))
        return r.PresetMode ? 1 : 0;
    if (c == QLatin1String("flags"))
        return static_cast<int>(r.Flags);
    if (c == QLatin1String("comp"))
        return static_cast<int>(r.comp);
    if (c == QLatin1String("stream"))
        return static_cast<int>(r.stream);
    if (c == QLatin1String("imageproc"))
        return textOrNull(r.imageProcText());
    if (c == QLatin1String("whenexpired"))
        return r.WhenExpired;
    if (c == QLatin1String("rtspport"))
        return r.RTSPPort;
    return nullVariant();
}

namespace {

// Columns of a new ref row by generation. From 70 on fs, qu, comp and stream are missing, because
// the rows of cxprofiles carry them there. Below 70 the list grows step by step: generation 50,
// for example, gets the base list with imageproc and whenexpired, and 60 gets rtspport too.
QStringList insertColumns(int v)
{
    QStringList cols = QStringLiteral("cod,refid,nm,nmx,brnd,mdl,ip,port,usr,pwd,num,fs,rtm,pth,um,rs,al,qu,wm,wmsc,"
                                      "wv,wvl,presetmode,flags,comp,stream")
                           .split(QLatin1Char(','));
    if (v >= 70)
        return QStringLiteral("cod,refid,nm,nmx,brnd,mdl,ip,port,usr,pwd,num,rtm,pth,um,rs,al,wm,wmsc,wv,wvl,"
                              "presetmode,flags,imageproc,whenexpired,rtspport")
            .split(QLatin1Char(','));
    if (v == 2 || v == 3)
        return cols;
    cols << QStringLiteral("imageproc");
    if (v == 31)
        return cols;
    cols << QStringLiteral("whenexpired");
    if (v >= 60)
        cols << QStringLiteral("rtspport");
    return cols;
}

// Columns that an update rewrites. The code, refid, brand and model are in none of these lists, so
// changing them in the record does not change the stored row. num is rewritten except in
// generations 2, 3 and 31.
QStringList updateColumns(int v)
{
    if (v >= 70)
        return QStringLiteral("nm,nmx,ip,port,usr,pwd,pth,rtm,um,rs,al,wm,wmsc,wv,wvl,presetmode,flags,imageproc,"
                              "whenexpired,rtspport,num")
            .split(QLatin1Char(','));
    QStringList cols = QStringLiteral("nm,nmx,ip,port,usr,pwd,fs,pth,rtm,um,rs,al,qu,wm,wmsc,wv,wvl,presetmode,flags,"
                                      "comp,stream")
                           .split(QLatin1Char(','));
    if (v == 2 || v == 3)
        return cols;
    cols << QStringLiteral("imageproc");
    if (v == 31)
        return cols;
    cols << QStringLiteral("whenexpired") << QStringLiteral("num");
    if (v >= 60)
        cols << QStringLiteral("rtspport");
    return cols;
}

// A whole decimal number that fits 32 bits.
std::optional<int> decimalPart(const QString& text)
{
    bool ok = false;
    // toInt returns 0 for text it cannot convert, so the flag is what tells a real 0 from an
    // empty, non-numeric or too large part.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

void C_DBCam::Writer::insertRef()
{
    // One list supplies the column names, the question marks and the bound values, in that order.
    // The three must come from the same list, as values are matched to columns by position alone.
    const QStringList cols = insertColumns(v_);
    QStringList marks;
    Sql sql;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    sql = Sql(QStringLiteral("insert into ref (") + cols.join(QLatin1Char(',')) + QStringLiteral(") values (") +
              marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (const QString& c : cols)
        sql.bind(value(c));
    tx_.exec(sql);
}

void C_DBCam::Writer::updateRef()
{
    const QStringList cols = updateColumns(v_);
    QStringList sets;
    for (const QString& c : cols)
        sets << c + QStringLiteral("=?");
    Sql sql(QStringLiteral("update ref set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where cod=?"));
    for (const QString& c : cols)
        sql.bind(value(c));
    // The code is bound last because its question mark stands in the where clause, behind those of
    // the set list.
    sql << code_;
    tx_.exec(sql);
}

// Replaces the preset rows of the camera. A camera that has no PTZ and is not of the brand tested
// below keeps whatever rows refpos holds for it.
void C_DBCam::Writer::positions()
{
    auto& h = cam_.Hawkridge();
    static const QStringList presetsInCamera{"PANASONIC", "AXIS", "TRUEN", "SAMSUNG", "SIQURA"};
    if (h.HasPTZ()) {
        // This return comes before the delete, so preset rows stored earlier stay in the table.
        // The brand has to match in case as well.
        if (cam_.PresetMode && presetsInCamera.contains(cam_.Brand, Qt::CaseSensitive))
            return; // the camera keeps its presets itself
        tx_.exec(Sql("delete from refpos where ccam=?") << code_);
        for (const auto& p : cam_.positions_)
            tx_.exec(Sql("insert into refpos (ccam,nm,x,y,z,vr) values (?,?,?,?,?,?)")
                     << code_ << textOrNull(p->Nm) << p->X << p->y << p->z << (p->vr ? 1 : 0));
    } else if (cam_.Brand == QLatin1String("MORVANE")) {
        // The suite's virtual cameras keep their options in one preset row.
        tx_.exec(Sql("delete from refpos where ccam=?") << code_);
        QStringList parts = cam_.ExtraOptions.split(QLatin1Char('|'));
        // The parts are indexed up to 3 below, so a short text must be padded first; parts beyond
        // the fourth are dropped. For example, a||5 becomes a, 0, 5, 0: the first part goes to nm
        // and the others to x, y and z. An empty text gives a row of zeros.
        while (parts.size() < 4)
            parts << QString();
        parts = parts.mid(0, 4);
        for (QString& part : parts)
            if (part.isEmpty())
                part = QStringLiteral("0");
        const auto x = decimalPart(parts[1]), y = decimalPart(parts[2]), z = decimalPart(parts[3]);
        // The old row is already deleted here, so options whose numbers do not convert leave the
        // camera without a preset row.
        if (x && y && z) // options that are no numbers make no row
            tx_.exec(Sql("insert into refpos (ccam,nm,x,y,z,vr) values (?,?,?,?,?,0)") << code_ << parts[0] << *x << *y
                                                                                        << *z);
    }
}

// Deletes and reinserts each set of child rows, so the tables end up matching the collections in
// memory. The collections must therefore be complete before a write: an empty one removes the
// stored rows of its table. The result matters to AddCamToDb, which adds a default profile when it
// is false; below generation 70 it is false in every case.
bool C_DBCam::Writer::childRows()
{
    positions();
    // Rows of refactvs under a negative code belong to I/O devices
    // (-(device) - 1): a dummy camera leaves them alone.
    if (code_ >= 0) {
        // The overlap is real: I/O device 2 keeps its activations under -3, which is also the
        // first code given to a dummy camera. Deleting here for a negative code would remove the
        // rows of that device.
        tx_.exec(Sql("delete from refactvs where ccam=?") << code_);
        for (const auto& a : cam_.actvs_)
            tx_.exec(Sql("insert into refactvs (ccam,nm,actv) values (?,?,?)") << code_ << textOrNull(a->Nm)
                                                                                 << a->actv);
    }
    tx_.exec(Sql("delete from refrgns where ccam=?") << code_);
    for (const auto& g : cam_.rgns_)
        tx_.exec(Sql("insert into refrgns (ccam,l,t,w,h) values (?,?,?,?,?)")
                 << code_ << static_cast<int>(g->Left) << static_cast<int>(g->Top) << static_cast<int>(g->Width)
                 << static_cast<int>(g->Height));

    bool wroteIdZero = false;
    // Databases before generation 40 have no connection profiles.
    if (v_ >= 40)
        tx_.exec(Sql("delete from cxprofiles where camid=?") << code_);
    // A profile's name is kept as an empty text when it has none.
    auto name = [](const QString& n) { return n.isNull() ? QStringLiteral("") : n; };
    if (v_ < 40) {
        // nothing to write
    } else if (v_ < 70) {
        // These generations get no id and no Dispatch value for a profile, so the two are not
        // written.
        for (const auto& p : cam_.cxProfiles_)
            tx_.exec(Sql("insert into cxprofiles (camid,nm,fs,qu,comp,stream,flags,remotedefault) values "
                         "(?,?,?,?,?,?,?,?)")
                     << code_ << name(p->Nm) << static_cast<int>(p->FrameRate) << static_cast<int>(p->Resolution)
                     << static_cast<int>(p->Compression) << static_cast<int>(p->StreamType) << p->Flags
                     << (p->RemoteDefault ? 1 : 0));
    } else {
        // The id is passed separately because a profile added since the load has a negative
        // ProfileId. The chosen id is not put back into the object, which still shows the negative
        // value after the write.
        auto insert = [&](const C_CxProfile& p, int id) {
            tx_.exec(Sql("insert into cxprofiles (camid,id,nm,fs,qu,comp,stream,dispatch,flags,remotedefault) values "
                         "(?,?,?,?,?,?,?,?,?,?)")
                     << code_ << id << name(p.Nm) << static_cast<int>(p.FrameRate) << static_cast<int>(p.Resolution)
                     << static_cast<int>(p.Compression) << static_cast<int>(p.StreamType) << (p.Dispatch ? 1 : 0)
                     << p.Flags << (p.RemoteDefault ? 1 : 0));
        };
        std::optional<int> highest;
        // Profiles with an id go first, in a pass of their own. The highest id must be known
        // before a new one is given out, or a new profile could take the id of one that comes
        // later in the collection.
        for (const auto& p : cam_.cxProfiles_) {
            if (p->ProfileId < 0)
                continue;
            insert(*p, p->ProfileId);
            highest = std::max(highest.value_or(p->ProfileId), p->ProfileId);
            wroteIdZero = wroteIdZero || p->ProfileId == 0;
        }
        // Profiles added since the load get ids above every id written.
        for (const auto& p : cam_.cxProfiles_) {
            if (p->ProfileId >= 0)
                continue;
            // With ids 0 and 2 written, two new profiles get 3 and 4; the gap at 1 is not filled.
            // With none written, the first new profile gets 0 and so becomes the camera's profile
            // 0.
            const int id = highest ? *highest + 1 : 0;
            insert(*p, id);
            highest = id;
            wroteIdZero = wroteIdZero || id == 0;
        }
    }
    if (v_ >= 50) {
        tx_.exec(Sql("delete from ivprofiles where camid=?") << code_);
        for (const auto& p : cam_.ivProfiles_)
            tx_.exec(Sql("insert into ivprofiles (camid,profid,proctype,confname,params) values (?,?,?,?,?)")
                     << code_ << static_cast<int>(p->ProfID) << static_cast<int>(p->ProcType)
                     << textOrNull(p->ProfName) << textOrNull(p->Params));
    }
    // The privileges are written through the connection and not through tx_, so a failure has to
    // be handed to tx_ by hand, or the commit would not learn of it. Without PrivChanged the
    // stored privileges stay untouched.
    if (!tx_.failed() && v_ >= 70 && cam_.PrivChanged &&
        UserPrivileges::Write(*cam_.conn_, code_, modObjTypes::otCamera, cam_.userPrivs_, true) != 0)
        tx_.fail(QStringLiteral("the privileges could not be written"));
    return wroteIdZero;
}

// Stores the camera's own stream settings as profile 0, since the ref row has no columns for them
// from generation 70 on. Call it only if childRows wrote no id 0, or the camera would get two rows
// with that id.
void C_DBCam::Writer::defaultProfile()
{
    tx_.exec(Sql("insert into cxprofiles (camid,id,nm,fs,qu,comp,stream,dispatch,flags,remotedefault) values "
                 "(?,0,NULL,?,?,?,?,?,15,0)")
             << code_ << static_cast<int>(cam_.fs) << static_cast<int>(cam_.Qu) << static_cast<int>(cam_.comp)
             << static_cast<int>(cam_.stream) << (cam_.Dispatch ? 1 : 0));
}

std::int16_t C_DBCam::AddCamToDb(WriteTransaction& tx, bool DummyCam)
{
    lastError_.clear();
    // Puts the reason both in the record and in the transaction, so the caller's own rows cannot
    // be committed without the camera.
    const auto refuse = [&](const QString& why) -> std::int16_t {
        lastError_ = why;
        tx.fail(why);
        return -1;
    };
    if (!conn_)
        return refuse(QStringLiteral("the camera has no database connection"));
    const int v = CGlobal::version();
    C_Rcd rcd;
    if (rcd.OpenRcd(DummyCam ? "select min(cod) from ref" : "select max(cod) from ref", *conn_) != 0)
        return refuse(QStringLiteral("the code query failed"));
    const QVariant found = rcd.RECEOF() ? QVariant() : rcd.Values(0);
    rcd.CloseRcd();
    long long code = DummyCam ? -3 : 0;
    if (found.isValid() && !isNullVariant(found) && cellText(found) != QLatin1String("-1")) {
        // A highest code of 7 gives 8, and a table holding only dummy cameras gives 0. For a
        // dummy, a lowest code of 0 gives -3 and a lowest of -3 gives -4. Gaps between used codes
        // are not filled.
        const long long current = std::llround(CDbl(found));
        // Ordinary cameras take codes from 0 up, dummy cameras from -3 down.
        code = DummyCam ? std::min(current - 1, -3LL) : std::max(current + 1, 0LL);
    }
    // DbCamId has 16 bits. Once 32767 is taken the next code is refused, even if lower ones are
    // free.
    if (code < -32768 || code > 32767)
        return refuse(QStringLiteral("no camera code is left"));
    // The mark decides the form of refid in value(), so it has to be read before insertRef.
    if (v >= 70 && !readSqlServerMark())
        return refuse(QStringLiteral("the settings query failed"));
    Writer writer(*this, tx, static_cast<int>(code));
    writer.insertRef();
    const bool idZero = writer.childRows();
    // Every camera has a profile 0 with its own stream settings.
    if (v >= 70 && !idZero)
        writer.defaultProfile();
    // The writer's statements report no result one by one; their failures collect in the
    // transaction and are checked here once.
    if (tx.failed()) {
        lastError_ = tx.error();
        return -1;
    }
    DbCamId = static_cast<std::int16_t>(code);
    return 0;
}

std::int16_t C_DBCam::AddCamToDb(bool DummyCam)
{
    lastError_.clear();
    if (!conn_)
        return -1;
    // The other overload sets DbCamId before anything is committed. The earlier value is kept so
    // that a failed commit does not leave the record with a code that was never stored.
    const std::int16_t stored = DbCamId;
    std::optional<int> lastTried;
    QString refused;
    // Locally the code is chosen under the write lock. Over the channel
    // another client may take it between the query and the insert: the
    // unique key refuses the second row, and the next round takes the next
    // free code.
    for (int round = 0; round < 20; ++round) {
        WriteTransaction tx(*conn_);
        if (!tx.begin()) {
            lastError_ = tx.error();
            return -1;
        }
        if (AddCamToDb(tx, DummyCam) != 0)
            return -1;
        const int code = DbCamId;
        DbCamId = stored;
        // If code 12 was lost to another client, the next query finds 12 in use and gives 13.
        // Getting 12 again means that nobody took it, so the refusal had another cause and more
        // rounds would not help.
        if (lastTried && *lastTried == code) {
            lastError_ = refused; // the same code failed already: not a race
            return -1;
        }
        lastTried = code;
        if (tx.commit()) {
            DbCamId = static_cast<std::int16_t>(code);
            return 0;
        }
        lastError_ = refused = tx.error();
        // A local write held the lock while choosing its code, so a refused commit is no race and
        // is not repeated.
        if (!conn_->Remote())
            return -1;
    }
    return -1;
}

std::int16_t C_DBCam::UpdateCam()
{
    lastError_.clear();
    if (!conn_)
        return -1;
    // From generation 70 on updateRef writes none of the stream settings. They reach the database
    // only through profile 0, so the camera's fields are copied into it before childRows stores
    // the profiles. Values set directly on that profile are overwritten here.
    if (CGlobal::version() >= 70) {
        for (const auto& p : cxProfiles_) {
            if (p->ProfileId != 0)
                continue;
            p->FrameRate = fs;
            p->Resolution = Qu;
            p->Compression = comp;
            p->StreamType = stream;
            p->Dispatch = Dispatch;
            break;
        }
    }
    WriteTransaction tx(*conn_);
    if (!tx.begin()) {
        lastError_ = tx.error();
        return -1;
    }
    Writer writer(*this, tx, DbCamId);
    writer.updateRef();
    writer.childRows();
    // The results of the statements are not looked at in this method; the commit is the single
    // check.
    if (!tx.commit()) {
        lastError_ = tx.error();
        return -1;
    }
    return 0;
}

} // namespace mrv::brennix

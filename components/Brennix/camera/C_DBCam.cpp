#include "camera/C_DBCam.h"

#include "camera/DeviceUrl.h"
#include "camera/RecordValues.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"
#include "records/Convert.h"
#include "util/modFuncs.h"

#include "CHawkridge.h"
#include "wyq11.h"

#include "mrv/platform/ComError.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <cstring>

using mrv::platform::ComError;

namespace mrv::brennix {

C_DBCam::C_DBCam()
{
    resetToNew();
}

C_DBCam::~C_DBCam() = default;

mrv::hawkridge::CHawkridge& C_DBCam::Hawkridge()
{
    if (!hawkridge_)
        hawkridge_ = std::make_shared<mrv::hawkridge::CHawkridge>();
    return *hawkridge_;
}

void C_DBCam::resetToNew()
{
    DbCamId = -1;
    Nm.clear();
    nmx.clear();
    Id = 0;
    Brand.clear();
    model_.clear();
    ip.clear();
    Port = 0;
    num = 0;
    usr.clear();
    Pwd.clear();
    fs = 5;
    Rmtfs = 0;
    rtm = 0;
    Path.clear();
    RS.clear();
    PtzCtrl = false;
    PresetMode = false;
    um = 0;
    al = false;
    Qu = 0;
    RmtQu = 0;
    Wm = false;
    WMSC = 0;
    Wv = modFuncs::GetAppPath() + QStringLiteral("/alarm.wav");
    WvLoop = true;
    comp = stream = Rmtcomp = Rmtstream = 0;
    RXVol = TXVol = 0;
    RXMute = TXMute = Audio = false;
    ImageProc = EQUProc = NivelProc = false;
    equLevel = 0;
    BlackPoint = 0;
    WhitePoint = 255;
    Gamma = 1;
    WhenExpired = -1;
    ExtraOptions.clear();
    ZudCAImg = ZudCASeg = ZudCPImg = ZudCPSeg = ZudPPImg = 0;
    ZudPPTm.clear();
    Flags = 0;
    RTSPPort = 0;
    Dispatch = false;
    PrivChanged = false;
    sqlServerMark_.clear();
    hawkridge_.reset();
    positions_.Clear();
    actvs_.Clear();
    rgns_.Clear();
    cxProfiles_.Clear();
    ivProfiles_.Clear();
    userPrivs_.Clear();
    lastError_.clear();
}

std::array<std::uint8_t, 8> C_DBCam::idBytes() const
{
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &Id, sizeof Id);
    return bytes;
}

void C_DBCam::setIdBytes(const std::array<std::uint8_t, 8>& bytes)
{
    std::memcpy(&Id, bytes.data(), sizeof Id);
}

QString C_DBCam::Url() const
{
    return deviceUrl(usr, Pwd, ip, Port);
}

void C_DBCam::SetWMSC(QString& p)
{
    const QByteArray bytes = toAnsi(p);
    WMSC = GetKey(bytes.constData());
    p = fromAnsi(bytes);
}

void C_DBCam::setModel(const QString& model)
{
    model_ = model;
    modelUpdate();
}

void C_DBCam::modelUpdate()
{
    try {
        auto& h = Hawkridge();
        h.setBrand(Brand.toStdString());
        h.setModel(model_.toStdString());
        h.LoadProperties();

        auto profile = std::make_shared<C_CxProfile>();
        profile->Nm = QStringLiteral("##DEFAULT##");
        ClearCxProfiles();
        cxProfiles_.Add(profile, QStringLiteral("k0"));
        profile->Flags = kCxProfileAllFlags;
        profile->StreamType = h.HasMJPEG() ? stMJPEG : (h.HasMPEG4() ? stMPEG4 : stH264);
        // The last element of the resolution list is the 1-based number of
        // the model's default resolution.
        const QStringList resolutions = QString::fromStdString(h.Resolutions(0)).split(QLatin1Char('*'));
        const int last = CByte(resolutions.last()) - 1;
        if (last < 0)
            throw ComError(6, "Overflow");
        profile->Resolution = static_cast<std::uint8_t>(last);
        profile->FrameRate = 5;
        profile->Compression = 50;
        profile->RemoteDefault = false;
        profile->ProfileId = 0;

        auto analysis = std::make_shared<C_IVProfile>();
        analysis->ProfName = QStringLiteral("##DEFAULT##");
        ClearIVProfiles();
        ivProfiles_.Add(analysis, QStringLiteral("k0"));
        analysis->ProcType = 0;
        analysis->Params = QStringLiteral("0");
        analysis->ProfID = 0;
    } catch (const ComError&) {
        // what was set stays; a model without a usable resolution list keeps
        // no rebuilt analysis profile
    }
}

void C_DBCam::parseImageProc(const QString& text)
{
    auto reset = [this] {
        ImageProc = EQUProc = NivelProc = false;
        equLevel = 0;
        BlackPoint = 0;
        WhitePoint = 255;
        Gamma = 1;
    };
    const QStringList parts = text.split(QLatin1Char('#'));
    if (parts.size() != 6) {
        reset();
        return;
    }
    try {
        const double level = storedNumber(parts[1]);
        const std::int16_t black = CInt(storedNumber(parts[3]));
        const std::int16_t white = CInt(storedNumber(parts[4]));
        const double gamma = storedNumber(parts[5]);
        EQUProc = parts[0] == QLatin1String("1");
        equLevel = level >= 0 && level <= 1 ? level : 0;
        NivelProc = parts[2] == QLatin1String("1");
        BlackPoint = black >= 0 && black <= 253 ? black : 0;
        WhitePoint = white >= 2 && white <= 255 ? white : 255;
        Gamma = gamma >= 0.1 && gamma < 10 ? gamma : 1;
        ImageProc = true;
    } catch (const ComError&) {
        reset();
    }
}

bool C_DBCam::readSqlServerMark()
{
    C_Rcd rcd;
    if (rcd.OpenRcd("select val from prms where nm='SQLSERVER'", *conn_) != 0)
        return false;
    sqlServerMark_ = rcd.RECEOF() ? QStringLiteral("0") : cellText(rcd.Values("val"));
    rcd.CloseRcd();
    return true;
}

std::int16_t C_DBCam::LoadCamera(std::int16_t DbId)
{
    C_DBConnection* const conn = conn_;
    resetToNew();
    if (!conn)
        return -1;
    const int v = CGlobal::version();
    C_Rcd rcd;
    try {
        if (v >= 70 && !readSqlServerMark())
            return -1;
        static const QString head = QStringLiteral(
            "select refid,ref.nm,ref.nmx,ref.brnd,ref.mdl,ip,port,usr,pwd,fs,pth,rtm,um,rs,al,qu,ref.num,wm,wmsc,wv,wvl,");
        QString text;
        if (v == 2 || v == 3)
            text = head + QStringLiteral("presetmode,flags,comp,stream,audio from ref where cod=?");
        else if (v == 31)
            text = head + QStringLiteral("presetmode,flags,comp,stream,audio,imageproc from ref where cod=?");
        else if (v < 70)
            text = head + QStringLiteral("presetmode,flags,comp,stream,audio,imageproc,whenexpired") +
                   (v >= 60 ? QStringLiteral(",rtspport") : QString()) + QStringLiteral(" from ref where cod=?");
        else
            text = QStringLiteral("select refid,ref.nm,ref.nmx,ref.brnd,ref.mdl,ip,port,usr,pwd,pth,rtm,um,rs,al,ref.num,"
                                  "wm,wmsc,wv,wvl,presetmode,flags,audio,imageproc,whenexpired,rtspport from ref "
                                  "where cod=?");
        if (rcd.OpenRcd(Sql(text) << static_cast<int>(DbId), *conn) != 0 || rcd.RECEOF()) {
            rcd.CloseRcd();
            return -1;
        }
        conn_ = conn;
        auto col = [&rcd](const char* name) { return rcd.Values(QString::fromLatin1(name)); };

        const QVariant refid = col("refid");
        if (sqlServerMark_ != QLatin1String("1")) {
            Id = IsNumeric(refid) && !isNullVariant(refid) ? CDbl(refid) : 0;
        } else {
            const auto mac = static_cast<std::uint64_t>(std::llround(nullAsDefault<double>(refid, 0, CDbl)));
            auto bytes = idBytes();
            for (int i = 0; i < 6; ++i)
                bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(mac >> (8 * i));
            setIdBytes(bytes);
        }
        Nm = cellText(col("nm"));
        nmx = cellText(col("nmx"));
        Brand = cellText(col("brnd"));
        setModel(cellText(col("mdl")));
        ip = cellText(col("ip"));
        Port = nullAsDefault(col("port"), column_default::kHttpPort, portFromColumn);

        if (ip.startsWith(QLatin1String("ONVIF("))) {
            if (ip.size() < 7)
                throw ComError(5, "Invalid procedure call or argument");
            const QString uuid = ip.mid(6, ip.size() - 7).toUpper();
            C_Rcd onvif;
            if (onvif.OpenRcd(Sql("select addr,port from onvifdevices where uuid=?") << uuid, *conn) != 0)
                throw ComError(3021, "the ONVIF device query failed");
            if (!onvif.RECEOF()) {
                ZudPPTm = cellText(onvif.Values(QStringLiteral("addr")));
                // A device noted without its port is reached at the camera's.
                Port = nullAsDefault(onvif.Values(QStringLiteral("port")), Port, CLng);
            }
            onvif.CloseRcd();
        }
        usr = cellText(col("usr"));
        Pwd = cellText(col("pwd"));
        if (v < 70)
            fs = numericOr<std::uint8_t>(col("fs"), 5, CByte);
        Path = trimRight(cellText(col("pth")));
        rtm = numericOr<std::int32_t>(col("rtm"), 0, CLng);
        um = numericOr<float>(col("um"), 0, CSng);
        RS = cellText(col("rs"));
        al = cellText(col("al")) == QLatin1String("1");
        if (v < 70)
            Qu = numericOr<std::uint8_t>(col("qu"), 0, CByte);
        num = numericOr<std::uint8_t>(col("num"), 1, CByte);
        Wm = cellText(col("wm")) == QLatin1String("1");
        WMSC = numericOr<std::int32_t>(col("wmsc"), 0, CLng);

        const QString sound = cellText(col("wv"));
        if (!sound.isEmpty() && (conn->Remote() || QFileInfo(sound).isFile())) {
            Wv = sound;
            WvLoop = cellText(col("wvl")) != QLatin1String("0");
        }
        DbCamId = DbId;
        auto& h = Hawkridge();
        h.setBrand(Brand.toStdString());
        h.setModel(model_.toStdString());
        h.LoadProperties();
        PtzCtrl = h.HasPTZ();
        const QVariant preset = col("presetmode");
        PresetMode = isNullVariant(preset) ? false : cellText(preset) != QLatin1String("0");
        Flags = nullAsDefault<std::uint8_t>(col("flags"), 0, CByte);
        if (v < 70) {
            comp = nullAsDefault(col("comp"), column_default::kCompression, CByte);
            stream = nullAsDefault<std::uint8_t>(col("stream"), 0, CByte);
            Rmtcomp = comp;
            Rmtfs = fs;
            RmtQu = Qu;
            Rmtstream = stream;
        }
        const std::int32_t a = numericOr<std::int32_t>(col("audio"), 0, CLng);
        RXVol = static_cast<std::uint8_t>(a & 0xFF);
        TXVol = static_cast<std::uint8_t>((a & 0xFF00) >> 8);
        RXMute = (a & 0x10000) != 0;
        TXMute = (a & 0x20000) != 0;
        Audio = (a & 0x40000) != 0;
        if (v > 30)
            parseImageProc(cellText(col("imageproc")));
        if (v >= 40) {
            WhenExpired = nullAsDefault<std::int32_t>(col("whenexpired"), -1, CLng);
            RTSPPort = v < 60 ? 554 : nullAsDefault(col("rtspport"), column_default::kRtspPort, CLng);
        }
        rcd.CloseRcd();

        // Child collections.
        ClearPositions();
        if (h.HasPTZ()) {
            if (!PresetMode)
                LoadPositions();
        } else if (Brand == QLatin1String("MORVANE")) {
            LoadExtraOptions();
        }
        ClearActvs();
        // Rows of refactvs under a negative code belong to I/O devices
        // (-(device) - 1), which a dummy camera's code would name.
        if (h.HasIO() && DbCamId >= 0 &&
            rcd.OpenRcd(Sql("select nm,actv from refactvs where ccam= ?") << static_cast<int>(DbCamId), *conn) == 0) {
            for (; !rcd.RECEOF(); rcd.MoveNext()) {
                auto item = std::make_shared<C_Actvs>();
                item->Nm = cellText(rcd.Values(QStringLiteral("nm")));
                item->actv = numericOr<std::int32_t>(rcd.Values(QStringLiteral("actv")), 0, CLng);
                actvs_.Add(item);
            }
            rcd.CloseRcd();
        }
        ClearRgns();
        ClearIVProfiles();
        if (v >= 50) {
            LoadIVProfiles();
        } else if (rcd.OpenRcd(Sql("select l,t,w,h from refrgns where ccam=?") << static_cast<int>(DbCamId), *conn) ==
                   0) {
            for (; !rcd.RECEOF(); rcd.MoveNext()) {
                auto item = std::make_shared<C_Rgns>();
                item->Left = numericOr<std::int16_t>(rcd.Values(QStringLiteral("l")), 0, CInt);
                item->Top = numericOr<std::int16_t>(rcd.Values(QStringLiteral("t")), 0, CInt);
                item->Width = numericOr<std::int16_t>(rcd.Values(QStringLiteral("w")), 0, CInt);
                item->Height = numericOr<std::int16_t>(rcd.Values(QStringLiteral("h")), 0, CInt);
                rgns_.Add(item);
            }
            rcd.CloseRcd();
        }
        ClearCxProfiles();
        if (v >= 40)
            LoadCxProfiles();
        ClearUserPrivs();
        LoadUserPrivs();
        return 0;
    } catch (const ComError&) {
        rcd.CloseRcd();
        return -1;
    }
}

void C_DBCam::LoadPositions()
{
    if (!conn_)
        return;
    C_Rcd rcd;
    try {
        if (rcd.OpenRcd(Sql("select nm,x,y,z,vr from refpos where ccam=?") << static_cast<int>(DbCamId), *conn_) != 0)
            return;
        for (int i = 0; !rcd.RECEOF(); rcd.MoveNext(), ++i) {
            auto item = std::make_shared<C_Positions>();
            item->Nm = cellText(rcd.Values(QStringLiteral("nm")));
            item->X = numericOr<std::int32_t>(rcd.Values(QStringLiteral("x")), 0, CLng);
            item->y = numericOr<std::int32_t>(rcd.Values(QStringLiteral("y")), 0, CLng);
            item->z = numericOr<std::int32_t>(rcd.Values(QStringLiteral("z")), 0, CLng);
            item->vr = cellText(rcd.Values(QStringLiteral("vr"))) == QLatin1String("1");
            positions_.Add(item, QStringLiteral("P") + QString::number(i));
        }
    } catch (const ComError&) {
    }
    rcd.CloseRcd();
}

void C_DBCam::LoadCxProfiles()
{
    const int v = CGlobal::version();
    if (v < 40 || !conn_)
        return;
    C_Rcd rcd;
    try {
        Sql query = v < 70 ? Sql("select nm,fs,qu,comp,stream,flags,remotedefault from cxprofiles where camid=?")
                           : Sql("select nm,fs,qu,comp,stream,flags,remotedefault,id,dispatch from cxprofiles where "
                                 "camid=? order by id asc");
        if (rcd.OpenRcd(query << static_cast<int>(DbCamId), *conn_) != 0)
            return;
        Dispatch = false;
        for (int i = 0; !rcd.RECEOF(); rcd.MoveNext(), ++i) {
            auto col = [&rcd](const char* name) { return rcd.Values(QString::fromLatin1(name)); };
            auto p = std::make_shared<C_CxProfile>();
            p->Nm = cellText(col("nm"));
            p->FrameRate = nullAsDefault<std::uint8_t>(col("fs"), 0, CByte);
            p->Resolution = nullAsDefault<std::uint8_t>(col("qu"), 0, CByte);
            p->Compression = nullAsDefault(col("comp"), column_default::kCompression, CByte);
            p->StreamType = nullAsDefault<std::uint8_t>(col("stream"), 0, CByte);
            p->Flags = nullAsDefault<std::int32_t>(col("flags"), 0, CLng);
            p->RemoteDefault = nullAsDefault<double>(col("remotedefault"), 0, CDbl) != 0;
            if (v < 70) {
                p->ProfileId = 0;
                p->Dispatch = false;
            } else {
                p->ProfileId = nullAsDefault<std::int32_t>(col("id"), 0, CLng);
                const QVariant dispatch = col("dispatch");
                p->Dispatch = IsNumeric(dispatch) && !isNullVariant(dispatch) && CDbl(dispatch) == 1;
                if (p->ProfileId == 0) {
                    fs = numericOr<std::uint8_t>(col("fs"), 5, CByte);
                    Qu = numericOr<std::uint8_t>(col("qu"), 0, CByte);
                    comp = p->Compression;
                    stream = p->StreamType;
                    Rmtcomp = comp;
                    Rmtfs = fs;
                    RmtQu = Qu;
                    Rmtstream = stream;
                    Dispatch = p->Dispatch;
                }
            }
            if (p->RemoteDefault && conn_->Remote()) {
                if (p->Flags & CPFStreamType)
                    Rmtstream = p->StreamType;
                if (p->Flags & CPFResolution)
                    RmtQu = p->Resolution;
                if (p->Flags & CPFFrameRate)
                    Rmtfs = p->FrameRate;
                if (p->Flags & CPFCompression)
                    Rmtcomp = p->Compression;
            }
            QString key = QString::number(i);
            if (v >= 70) {
                const QVariant id = col("id");
                key = isNullVariant(id) ? QString::number(p->ProfileId) : cellText(id);
            }
            cxProfiles_.Add(p, QStringLiteral("k") + key);
        }
    } catch (const ComError&) {
    }
    rcd.CloseRcd();
}

void C_DBCam::LoadIVProfiles()
{
    if (CGlobal::version() < 50 || !conn_)
        return;
    C_Rcd rcd;
    try {
        if (rcd.OpenRcd(Sql("select profid,proctype,confname,params from ivprofiles where camid=?")
                            << static_cast<int>(DbCamId),
                        *conn_) != 0)
            return;
        for (int i = 0; !rcd.RECEOF(); rcd.MoveNext(), ++i) {
            auto p = std::make_shared<C_IVProfile>();
            p->ProfID = nullAsDefault<std::int16_t>(rcd.Values(QStringLiteral("profid")), 0, CInt);
            p->ProcType = nullAsDefault<std::int16_t>(rcd.Values(QStringLiteral("proctype")), 0, CInt);
            p->ProfName = cellText(rcd.Values(QStringLiteral("confname")));
            p->Params = cellText(rcd.Values(QStringLiteral("params")));
            ivProfiles_.Add(p, QStringLiteral("k") + QString::number(i));
        }
    } catch (const ComError&) {
    }
    rcd.CloseRcd();
}

void C_DBCam::LoadExtraOptions()
{
    if (!conn_)
        return;
    C_Rcd rcd;
    try {
        if (rcd.OpenRcd(Sql("select nm,x,y,z from refpos where ccam=?") << static_cast<int>(DbCamId), *conn_) != 0)
            return;
        if (!rcd.RECEOF())
            ExtraOptions = QStringList{cellText(rcd.Values(0)), cellText(rcd.Values(1)), cellText(rcd.Values(2)),
                                       cellText(rcd.Values(3))}
                               .join(QLatin1Char('|'));
    } catch (const ComError&) {
    }
    rcd.CloseRcd();
}

void C_DBCam::LoadUserPrivs()
{
    if (conn_)
        UserPrivileges::Load(userPrivs_, *conn_, DbCamId, modObjTypes::otCamera);
}

} // namespace mrv::brennix

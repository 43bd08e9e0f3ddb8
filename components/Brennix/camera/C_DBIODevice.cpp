/*
 * Loads, adds and updates an I/O device: its row in netzemb, its activations in refactvs, its
 * inputs in vzembin and its privileges. AddDevToDb and UpdateDev each open a transaction, write
 * the device row and hand the transaction to writeChildRows, which replaces the child rows before
 * the commit. Two tables are shared with other records, so the device's rows are told apart by
 * sign: activations lie under the negative key -code - 1, and inputs have negative ids. A remote
 * write is repeated with fresh numbers when its commit is refused.
 */
#include "camera/C_DBIODevice.h"

#include "camera/DeviceUrl.h"
#include "camera/RecordValues.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"

#include <cmath>
#include <optional>

using mrv::platform::ComError;

namespace mrv::brennix {

namespace {
// Over the channel another client may take the same code or input ids
// between the query and the insert; the unique keys refuse the second
// write, which is then tried again with fresh numbers.
constexpr int kRemoteRounds = 5;

// Without a device-properties library: brand and model are kept, nothing is
// loaded.
class KeptProperties : public IODeviceProperties {
public:
    void setBrand(const std::string& brand) override { brand_ = brand; }
    void setModel(const std::string& model) override { model_ = model; }
    void LoadProperties() override {}
    std::string Brand() const override { return brand_; }

private:
    std::string brand_, model_;
};

// The static lives inside the function so that it exists at the first call, even one made during
// the start-up of another source file.
IODevicePropertiesFactory& propertiesFactory()
{
    static IODevicePropertiesFactory factory;
    return factory;
}
} // namespace

// A new factory has no effect on devices that already hold a properties object, as DevProps asks
// it only while there is none.
void setIODevicePropertiesFactory(IODevicePropertiesFactory factory)
{
    propertiesFactory() = std::move(factory);
}

C_DBIODevice::C_DBIODevice() = default;
C_DBIODevice::~C_DBIODevice() = default;

IODeviceProperties& C_DBIODevice::DevProps()
{
    if (!devProps_ && propertiesFactory())
        devProps_ = propertiesFactory()();
    // Covers both an unset factory and one that returns null, so the reference returned below is
    // valid in either case.
    if (!devProps_)
        devProps_ = std::make_shared<KeptProperties>();
    return *devProps_;
}

QString C_DBIODevice::Url() const
{
    return deviceUrl(usr, Pwd, ip, Port);
}

std::int16_t C_DBIODevice::LoadDevice(std::int16_t DbId)
{
    if (CGlobal::version() < 4)
        return 0; // older databases have no devices
    if (!conn_)
        return -1;
    C_Rcd rcd;
    try {
        if (rcd.OpenRcd(Sql("select refid,nm,brnd,mdl,ip,port,usr,pwd,al,rs from netzemb where cod=?")
                            << static_cast<int>(DbId),
                        *conn_) != 0 ||
            rcd.RECEOF()) {
            rcd.CloseRcd();
            return -1;
        }
        auto col = [&rcd](const char* name) { return rcd.Values(QString::fromLatin1(name)); };
        const QVariant refid = col("refid");
        // A refid that is null or not numeric becomes 0 instead of failing the load.
        Id = IsNumeric(refid) && !isNullVariant(refid) ? CDbl(refid) : 0;
        Nm = cellText(col("nm"));
        Brand = cellText(col("brnd"));
        Model = cellText(col("mdl"));
        ip = cellText(col("ip"));
        Port = portFromColumn(col("port"));
        usr = cellText(col("usr"));
        Pwd = cellText(col("pwd"));
        RS = cellText(col("rs"));
        al = cellText(col("al")) == QLatin1String("1");
        // Must be set before the child rows are read: the queries below and LoadUserPrivs take
        // their key from DbDevID, not from the parameter.
        DbDevID = DbId;
        auto& props = DevProps();
        // Brand and model go in first, because LoadProperties takes no arguments and has just
        // these to work from.
        props.setBrand(Brand.toStdString());
        props.setModel(Model.toStdString());
        props.LoadProperties();
        rcd.CloseRcd();

        ClearActvs();
        // Device 0 maps to -1 and device 4 to -5. The extra -1 is needed because a plain negation
        // would leave device 0 on the key of camera 0. If this query fails, the list stays empty
        // and the load still succeeds.
        if (rcd.OpenRcd(Sql("select nm,actv from refactvs where ccam= ?") << -static_cast<int>(DbDevID) - 1, *conn_) ==
            0) {
            for (; !rcd.RECEOF(); rcd.MoveNext()) {
                auto item = std::make_shared<C_Actvs>();
                item->Nm = cellText(rcd.Values(QStringLiteral("nm")));
                item->actv = numericOr<std::int32_t>(rcd.Values(QStringLiteral("actv")), 0, CLng);
                actvs_.Add(item);
            }
        }
        rcd.CloseRcd();
        ClearInputs();
        if (rcd.OpenRcd(Sql("select name,innum from vzembin where id<0 and devid= ?") << static_cast<int>(DbDevID),
                        *conn_) == 0) {
            for (; !rcd.RECEOF(); rcd.MoveNext()) {
                auto item = std::make_shared<C_Inputs>();
                item->Nm = cellText(rcd.Values(QStringLiteral("name")));
                // A missing input number becomes -1, which keeps it apart from a real input 0.
                item->innum = numericOr<std::int32_t>(rcd.Values(QStringLiteral("innum")), -1, CLng);
                inputs_.Add(item);
            }
        }
        rcd.CloseRcd();
        ClearUserPrivs();
        LoadUserPrivs();
        return 0;
    } catch (const ComError&) {
        rcd.CloseRcd();
        return -1;
    }
}

void C_DBIODevice::LoadUserPrivs()
{
    if (conn_)
        UserPrivileges::Load(userPrivs_, *conn_, DbDevID, modObjTypes::otIODevice);
}

// Replaces the activations, inputs and, if changed, the privileges of the device. It needs the
// caller's open transaction and leaves the commit to the caller. Failures are recorded in tx as
// well as returned.
bool C_DBIODevice::writeChildRows(WriteTransaction& tx, int code)
{
    const int ccam = -code - 1;
    tx.exec(Sql("delete from refactvs where ccam=?") << ccam);
    for (const auto& a : actvs_)
        tx.exec(Sql("insert into refactvs (ccam,nm,actv) values (?,?,?)") << ccam << textOrNull(a->Nm) << a->actv);
    // The id<0 condition matches the one in LoadDevice, so exactly the rows that a load would read
    // are replaced.
    tx.exec(Sql("delete from vzembin where id<0 and devid=?") << code);
    if (tx.failed())
        return false;
    C_Rcd rcd;
    if (rcd.OpenRcd("select min(id) from vzembin where id<0", *conn_) != 0) {
        tx.fail(QStringLiteral("the input id query failed"));
        return false;
    }
    const QVariant lowest = rcd.RECEOF() ? QVariant() : rcd.Values(0);
    rcd.CloseRcd();
    // New ids count down from the lowest one in use: a lowest of -7 gives -8, then -9. Without any
    // negative id they start at -1.
    int next = lowest.isValid() && !isNullVariant(lowest) ? static_cast<int>(std::llround(CDbl(lowest))) - 1 : -1;
    for (const auto& in : inputs_)
        tx.exec(Sql("insert into vzembin (id,name,camid,devid,intype,innum,params) values (?,?,-1,?,0,?,NULL)")
                << next-- << textOrNull(in->Nm) << code << in->innum);
    // Written last and only if nothing failed before, since this call goes through the connection
    // directly and not through tx.
    if (!tx.failed() && CGlobal::version() >= 70 && PrivChanged &&
        UserPrivileges::Write(*conn_, code, modObjTypes::otIODevice, userPrivs_, true) != 0)
        tx.fail(QStringLiteral("the privileges could not be written"));
    return !tx.failed();
}

std::int16_t C_DBIODevice::AddDevToDb()
{
    lastError_.clear();
    if (!conn_)
        return -1;
    // A local write gets a single round, as no other client can take its numbers in between.
    const int rounds = conn_->Remote() ? kRemoteRounds : 1;
    for (int round = 0; round < rounds; ++round) {
        WriteTransaction tx(*conn_);
        if (!tx.begin()) {
            lastError_ = tx.error();
            return -1;
        }
        C_Rcd rcd;
        // Codes from 32000 up are left out, so a row stored there does not push the next code
        // upwards. A highest code of 4 gives 5, and an empty table gives 0.
        if (rcd.OpenRcd("select max(cod) from netzemb where cod < 32000", *conn_) != 0) {
            lastError_ = QStringLiteral("the code query failed");
            return -1;
        }
        const QVariant highest = rcd.RECEOF() ? QVariant() : rcd.Values(0);
        rcd.CloseRcd();
        std::int16_t code = 0;
        try {
            if (highest.isValid() && !isNullVariant(highest))
                code = CInt(CDbl(highest) + 1);
        } catch (const ComError&) {
            lastError_ = QStringLiteral("no device code is left");
            return -1;
        }
        tx.exec(Sql("insert into netzemb (cod,refid,nm,brnd,mdl,ip,port,usr,pwd,al,rs) values (?,?,?,?,?,?,?,?,?,?,?)")
                << static_cast<int>(code) << Id << textOrNull(Nm) << textOrNull(Brand) << textOrNull(Model)
                << textOrNull(ip) << portColumn(Port) << textOrNull(usr) << textOrNull(Pwd) << (al ? 1 : 0)
                << textOrNull(RS));
        writeChildRows(tx, code);
        if (tx.commit()) {
            // Set only after the commit, so a failed attempt leaves the record with its earlier
            // code.
            DbDevID = code;
            return 0;
        }
        lastError_ = tx.error();
    }
    return -1;
}

std::int16_t C_DBIODevice::UpdateDev()
{
    lastError_.clear();
    if (!conn_)
        return -1;
    const int rounds = conn_->Remote() ? kRemoteRounds : 1;
    for (int round = 0; round < rounds; ++round) {
        WriteTransaction tx(*conn_);
        if (!tx.begin()) {
            lastError_ = tx.error();
            return -1;
        }
        // The address, brand, model and refid are not in this list and keep their stored values.
        tx.exec(Sql("update netzemb set nm=?,usr=?,pwd=?,rs=?,al=?,port=? where cod=?")
                << textOrNull(Nm) << textOrNull(usr) << textOrNull(Pwd) << textOrNull(RS) << (al ? 1 : 0)
                << portColumn(Port) << static_cast<int>(DbDevID));
        // The device code is fixed here; what a repeated round chooses anew are the input ids.
        writeChildRows(tx, DbDevID);
        if (tx.commit())
            return 0;
        lastError_ = tx.error();
    }
    return -1;
}

} // namespace mrv::brennix

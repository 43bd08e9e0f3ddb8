#include "camerapages/frmInputs.h"

#include "camerapages/CamEventSources.h"
#include "camerapages/PageCommon.h"

#include "mrvclient/frmCamIcons.h"
#include "mrvclient/CameraTables.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/UserPrivileges.h"

#include "CHawkridge.h"
#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "Gavrel/CGavrel.h"
#include "Quillon/C_Cam.h"

#include "mrv/url/Url.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>
#include <set>

namespace mrv::client {

namespace {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

constexpr std::int32_t kSeeBit = 0x400000;
constexpr int kStoreFailedText = 21324;
const QLatin1String kVirtualModule("MORVANE VIRTUAL ZEMB");

struct DeviceNumbers {
    int firstModule = 0, modules = 0, firstInput = 0, perModule = 0;
    int icon = 0;
};

DeviceNumbers numbersOf(const QString& brand, const QString& model)
{
    mrv::gavrel::CGavrel props;
    props.setBrand(brand.toStdString());
    props.setModel(model.toStdString());
    props.LoadProperties();
    return {props.FirstModule(), props.ModuleCount(), props.FirstInput(), props.InputsPerModule(), props.IconNumber()};
}

QString three(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

QString cell(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

frmInputs::frmInputs(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmInputs"));
    LstInputs = new QTreeWidget(this);
    LstInputs->setObjectName(QStringLiteral("LstInputs"));
    LstInputs->setRootIsDecorated(false);
    LstInputs->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstInputs->setHeaderLabels({QStringLiteral("114"), QStringLiteral("641"), QStringLiteral("204"), QStringLiteral("939")});
    connect(LstInputs, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { LstInputs_ItemClick(row); });

    imgAdd = new QToolButton(this);
    imgAdd->setToolTip(QStringLiteral("354"));
    imgAdd->setIcon(SkinPicture(QStringLiteral("arrowup")));
    imgSave = new QToolButton(this);
    imgSave->setToolTip(QStringLiteral("355"));
    imgSave->setIcon(SkinPicture(QStringLiteral("save")));
    imgDel = new QToolButton(this);
    imgDel->setToolTip(QStringLiteral("353"));
    imgDel->setIcon(SkinPicture(QStringLiteral("del")));
    connect(imgAdd, &QToolButton::clicked, this, [this] { imgAdd_Click(); });
    connect(imgSave, &QToolButton::clicked, this, [this] { imgSave_Click(); });
    connect(imgDel, &QToolButton::clicked, this, [this] { imgDel_Click(); });

    auto* Label2 = new QLabel(QStringLiteral("114:"), this);
    txt_nm = new QLineEdit(this);
    txt_nm->setObjectName(QStringLiteral("txt_nm"));
    Label1 = new QLabel(QStringLiteral("204:"), this);
    CmbActvType = new QComboBox(this);
    CmbActvType->setObjectName(QStringLiteral("CmbActvType"));
    connect(CmbActvType, &QComboBox::activated, this, [this](int kind) { CmbActvType_Click(kind); });

    for (auto& panel : picType)
        panel = new QWidget(this);
    auto* camPanel = new QVBoxLayout(picType[0]);
    camPanel->addWidget(new QLabel(QStringLiteral("144:"), picType[0]));
    cboCams = new QComboBox(picType[0]);
    cboCams->setObjectName(QStringLiteral("cboCams"));
    camPanel->addWidget(cboCams);
    camPanel->addWidget(new QLabel(QStringLiteral("939:"), picType[0]));
    cboCamEvents = new QComboBox(picType[0]);
    cboCamEvents->setObjectName(QStringLiteral("cboCamEvents"));
    camPanel->addWidget(cboCamEvents);
    connect(cboCams, &QComboBox::activated, this, [this] { cboCams_Click(); });

    auto* devPanel = new QVBoxLayout(picType[1]);
    Label5 = new QLabel(QStringLiteral("Net-ZEMB:"), picType[1]);
    devPanel->addWidget(Label5);
    cboDevs = new QComboBox(picType[1]);
    cboDevs->setObjectName(QStringLiteral("cboDevs"));
    devPanel->addWidget(cboDevs);
    Label4 = new QLabel(QStringLiteral("939:"), picType[1]);
    devPanel->addWidget(Label4);
    cboDevEvents = new QComboBox(picType[1]);
    cboDevEvents->setObjectName(QStringLiteral("cboDevEvents"));
    devPanel->addWidget(cboDevEvents);
    connect(cboDevs, &QComboBox::activated, this, [this] { cboDevs_Click(); });

    auto* msgPanel = new QVBoxLayout(picType[2]);
    msgPanel->addWidget(new QLabel(QStringLiteral("818:"), picType[2]));
    txtMessage = new QLineEdit(picType[2]);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    msgPanel->addWidget(txtMessage);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LstInputs, 0, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(imgAdd);
    buttons->addWidget(imgSave);
    buttons->addWidget(imgDel);
    grid->addLayout(buttons, 1, 0, 1, 3);
    auto* left = new QVBoxLayout;
    left->addWidget(Label2);
    left->addWidget(txt_nm);
    left->addWidget(Label1);
    left->addWidget(CmbActvType);
    left->addStretch(1);
    grid->addLayout(left, 2, 0);
    for (QWidget* panel : picType)
        grid->addWidget(panel, 2, 1, 1, 2);

    m_CamQuery = std::make_unique<mrv::falloway::CCamQuery>();
    m_CamQuery->setDispatcher(QString());
    connect(m_CamQuery.get(), &mrv::falloway::CCamQuery::OnStateChange, this, [this](short) { OnStateChange(); });
    connect(m_CamQuery.get(), &mrv::falloway::CCamQuery::OnError, this, [this](int, int) { OnError(); });

    mrv::lang::mdl_ml::TranslateForm(this);
}

frmInputs::~frmInputs()
{
    try {
        m_DBCam.reset();
        if (m_CamQuery)
            m_CamQuery->Cancel();
    } catch (...) {
    }
}

QString frmInputs::currentKey(QComboBox* combo) const
{
    return combo->currentIndex() < 0 ? QString() : combo->currentData(KeyRole).toString();
}

bool frmInputs::SelectKey(QComboBox* combo, const QString& key)
{
    const int i = combo->findData(key, KeyRole);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

bool frmInputs::userSees(std::int32_t privilege) const
{
    return mrv::login::g_UserName == QLatin1String(mrv::brennix::modPrivileges::kRootUser) || (privilege & kSeeBit);
}

void frmInputs::log(std::int32_t id, const QString& name)
{
    WritePageLog(id, {GetText(5101), name, QStringLiteral("Net-ZEMB"), DBDev() ? DBDev()->Nm : QString()});
}

bool frmInputs::exec(const Sql& sql)
{
    if (conn_ && conn_->Execute(sql) == 0)
        return true;
    storeFailed();
    return false;
}

void frmInputs::storeFailed()
{
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(901), GetText(kStoreFailedText),
                                    QMessageBox::Ok);
}

// ---------------------------------------------------------------------------
// Binding and the pickers.

void frmInputs::bindDev(mrv::brennix::C_DBIODevice& record)
{
    conn_ = record.DBConn();
    CmbActvType->clear();
    CmbActvType->addItems({GetText(144), QStringLiteral("Net-ZEMB"), GetText(527), QStringLiteral("TCP")});
    CmbActvType->setCurrentIndex(0);
    CmbActvType_Click(0);
    module_ = record.Model.toUpper() == kVirtualModule;
    if (module_) {
        LoadCameras();
        LoadDevices();
        LoadInputs();
        return;
    }
    LoadDevEvents();
    CmbActvType->hide();
    Label1->hide();
    Label5->hide();
    cboDevs->hide();
    CmbActvType->setCurrentIndex(1);
    CmbActvType_Click(1);
    LstInputs->setColumnCount(2);
    LstInputs->setHeaderLabels({GetText(114), GetText(939)});
    LoadDevInputs();
}

void frmInputs::CmbActvType_Click(int kind)
{
    const int shown = kind == 0 ? 0 : kind == 1 ? 1 : kind == 3 ? 2 : -1;
    for (int i = 0; i < 3; ++i)
        picType[i]->setVisible(i == shown);
}

void frmInputs::LoadCameras()
{
    cboCams->clear();
    if (!conn_)
        return;
    const bool root = mrv::login::g_UserName == QLatin1String(mrv::brennix::modPrivileges::kRootUser);
    const bool perObject = mrv::brennix::CGlobal::version() >= 70;
    mrv::brennix::C_Rcd rcd;
    // The user's own row joins in the ON clause, so that another user's
    // rows never hide a camera; without a row the user's own mask counts.
    const Sql sql = root || !perObject
                        ? Sql("select cod,nm,brnd,mdl from ref where cod >= 0 and brnd <> 'MORVANE' order by nm")
                        : Sql("select ref.cod,ref.nm,ref.brnd,ref.mdl,objpriv.priv from ref left join objpriv on "
                              "objpriv.idObj = ref.cod and objpriv.ObjType = 1 and objpriv.usr = ? "
                              "where ref.cod >= 0 and ref.brnd <> 'MORVANE' order by ref.nm")
                              << mrv::login::g_UserName;
    if (rcd.OpenRcd(sql, *conn_, 3) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        if (!root && perObject) {
            const QVariant priv = rcd.Values(4);
            const std::int32_t bits = priv.isNull() ? mrv::login::g_UserPrivs : priv.toInt();
            if (!(bits & kSeeBit))
                continue;
        }
        mrv::hawkridge::CHawkridge model;
        model.setBrand(rcd.Values(2).toString().toStdString());
        model.setModel(rcd.Values(3).toString().toStdString());
        model.LoadProperties();
        cboCams->addItem(frmCamIcons::instance().Icon(model.IconNumber()), rcd.Values(1).toString());
        cboCams->setItemData(cboCams->count() - 1, QStringLiteral("C") + rcd.Values(0).toString(), KeyRole);
    }
    rcd.CloseRcd();
    if (cboCams->count() > 0) {
        cboCams->setCurrentIndex(0);
        cboCams_Click();
    }
}

void frmInputs::cboCams_Click() { FillCamEvents(); }

void frmInputs::LoadDevices()
{
    cboDevs->clear();
    if (!conn_)
        return;
    const bool root = mrv::login::g_UserName == QLatin1String(mrv::brennix::modPrivileges::kRootUser);
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select cod,nm,brnd,mdl from netzemb where cod >= 0 and brnd <> 'MORVANE' order by nm"),
                    *conn_, 3) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        if (!root) {
            mrv::brennix::C_DBIODevice device;
            device.setDBConn(conn_);
            if (device.LoadDevice(static_cast<std::int16_t>(rcd.Values(0).toInt())) != 0)
                continue;
            const auto entry = device.UserPrivCll().find(QStringLiteral("k") + mrv::login::g_UserName);
            if (!entry || !(entry->priv & kSeeBit))
                continue;
        }
        const DeviceNumbers n = numbersOf(rcd.Values(2).toString(), rcd.Values(3).toString());
        cboDevs->addItem(frmCamIcons::instance().Icon(n.icon), rcd.Values(1).toString());
        cboDevs->setItemData(cboDevs->count() - 1, QStringLiteral("D") + rcd.Values(0).toString(), KeyRole);
    }
    rcd.CloseRcd();
    if (cboDevs->count() > 0) {
        cboDevs->setCurrentIndex(0);
        cboDevs_Click();
    }
}

void frmInputs::cboDevs_Click() { LoadDevEvents(); }

void frmInputs::LoadDevEvents()
{
    cboDevEvents->clear();
    devEventsTag_.clear();
    QString brand, model;
    if (!module_ && DBDev()) {
        brand = DBDev()->Brand;
        model = DBDev()->Model;
    } else {
        const QString key = currentKey(cboDevs);
        if (key.isEmpty() || !conn_)
            return;
        mrv::brennix::C_DBIODevice device;
        device.setDBConn(conn_);
        if (device.LoadDevice(static_cast<std::int16_t>(key.mid(1).toInt())) != 0)
            return;
        brand = device.Brand;
        model = device.Model;
    }
    const DeviceNumbers n = numbersOf(brand, model);
    for (int i = 0; i < n.modules; ++i)
        for (int j = 0; j < n.perModule; ++j) {
            const int module = i + n.firstModule, input = j + n.firstInput;
            cboDevEvents->addItem(IconFor(QStringLiteral("act2")), GetText(641) + u' ' + QString::number(module) +
                                                                        QStringLiteral(" - ") + GetText(103) + u' ' +
                                                                        QString::number(input));
            cboDevEvents->setItemData(cboDevEvents->count() - 1, QStringLiteral("D") + three(module) + u'P' + three(input),
                                      KeyRole);
        }
    if (cboDevEvents->count() > 0)
        cboDevEvents->setCurrentIndex(0);
    devEventsTag_ = QStringLiteral("%1#%2#%3#%4").arg(n.firstModule).arg(n.modules).arg(n.firstInput).arg(n.perModule);
}

// ---------------------------------------------------------------------------
// The lists.

void frmInputs::addListRow(const QString& key, const QString& tag, const QString& icon, const QStringList& columns)
{
    auto* row = new QTreeWidgetItem(LstInputs);
    row->setData(0, KeyRole, key);
    row->setData(0, TagRole, tag);
    row->setIcon(0, IconFor(icon));
    for (int i = 0; i < columns.size(); ++i)
        row->setText(i, columns[i]);
}

void frmInputs::LoadInputs()
{
    LstInputs->clear();
    if (!conn_)
        return;
    const bool root = mrv::login::g_UserName == QLatin1String(mrv::brennix::modPrivileges::kRootUser);
    const QString user = QStringLiteral("k") + mrv::login::g_UserName;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select vzembin.id,vzembin.name,vzembin.camid,vzembin.intype,vzembin.innum,ref.nm,ref.brnd "
                        "from vzembin inner join ref on vzembin.camid = ref.cod where vzembin.id >= 0 and "
                        "vzembin.devid = -1 and vzembin.camid <> -1 order by vzembin.name"),
                    *conn_, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const int camid = rcd.Values(2).toInt();
            if (!root) {
                mrv::brennix::C_DBCam cam;
                cam.setDBConn(conn_);
                if (cam.LoadCamera(static_cast<std::int16_t>(camid)) != 0)
                    continue;
                const auto entry = cam.UserPrivCll().find(user);
                if (!entry || !(entry->priv & kSeeBit))
                    continue;
            }
            const QString id = rcd.Values(0).toString();
            const int intype = rcd.Values(3).toInt(), innum = rcd.Values(4).toInt();
            addListRow(QStringLiteral("c") + id, QStringLiteral("%1#0#%2#%3#%4").arg(id).arg(camid).arg(intype).arg(innum),
                       QStringLiteral("act1"),
                       {cell(rcd.Values(1)), rcd.Values(5).toString(), GetInputTypeText(0, intype),
                        GetEventText(0, intype, innum, rcd.Values(6).toString(), {})});
        }
        rcd.CloseRcd();
    }
    if (rcd.OpenRcd(Sql("select vzembin.id,vzembin.name,vzembin.devid,vzembin.intype,vzembin.innum,netzemb.nm,"
                        "netzemb.brnd,netzemb.mdl from vzembin inner join netzemb on vzembin.devid = netzemb.cod "
                        "where vzembin.id >= 0 and vzembin.camid = -1 and vzembin.devid <> -1 order by vzembin.name"),
                    *conn_, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const int devid = rcd.Values(2).toInt();
            if (!root) {
                mrv::brennix::C_DBIODevice device;
                device.setDBConn(conn_);
                if (device.LoadDevice(static_cast<std::int16_t>(devid)) != 0)
                    continue;
                const auto entry = device.UserPrivCll().find(user);
                if (!entry || !(entry->priv & kSeeBit))
                    continue;
            }
            const QString id = rcd.Values(0).toString();
            const int intype = rcd.Values(3).toInt(), innum = rcd.Values(4).toInt();
            addListRow(QStringLiteral("d") + id, QStringLiteral("%1#1#%2#%3#%4").arg(id).arg(devid).arg(intype).arg(innum),
                       QStringLiteral("act2"),
                       {cell(rcd.Values(1)), rcd.Values(5).toString(), GetInputTypeText(1, intype),
                        GetEventText(1, intype, innum, rcd.Values(6).toString(), rcd.Values(7).toString())});
        }
        rcd.CloseRcd();
    }
    if (rcd.OpenRcd(Sql("select id,name from vzembin where id >= 0 and camid = -1 and devid = -1 and intype = 0 "
                        "order by name"),
                    *conn_, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const QString id = rcd.Values(0).toString();
            addListRow(QStringLiteral("v") + id, id + QStringLiteral("#2#-1#-1#-1"), QStringLiteral("act5"),
                       {cell(rcd.Values(1)), QString(), GetText(527), QString()});
        }
        rcd.CloseRcd();
    }
    if (rcd.OpenRcd(Sql("select id,name,params from vzembin where id >= 0 and camid = -1 and devid = -1 and "
                        "intype = 1 order by name"),
                    *conn_, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const QString id = rcd.Values(0).toString();
            const QString message = cell(rcd.Values(2));
            addListRow(QStringLiteral("v") + id, id + QStringLiteral("#3#-1#-1#-1#") + message, QStringLiteral("act9"),
                       {cell(rcd.Values(1)), QString(), QStringLiteral("TCP"), message});
        }
        rcd.CloseRcd();
    }
}

void frmInputs::LoadDevInputs()
{
    inputs_.Clear();
    LstInputs->clear();
    mrv::brennix::C_DBIODevice* record = DBDev();
    if (!record || !conn_)
        return;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select id,name,innum from vzembin where id < 0 and devid = ? order by innum")
                        << static_cast<int>(record->DbDevID),
                    *conn_, 3) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        auto input = std::make_shared<mrv::brennix::C_Inputs>();
        input->Nm = cell(rcd.Values(1));
        input->innum = rcd.Values(2).toInt();
        const QString key = rcd.Values(0).toString() + u'#' + QString::number(input->innum);
        try {
            inputs_.Add(input, key);
        } catch (const std::exception&) {
            continue;
        }
        addListRow(QStringLiteral("c") + rcd.Values(0).toString(), key, QStringLiteral("act10"),
                   {input->Nm, GetEventText(1, 0, input->innum, record->Brand, record->Model)});
    }
    rcd.CloseRcd();
}

QString frmInputs::GetInputTypeText(int kind, int intype) const
{
    switch (kind) {
    case 0:
        return intype == 0 || intype == 2 ? GetText(137) : intype == 1 ? GetText(525) : QStringLiteral("UNKNOWN");
    case 1:
        return intype == 0 ? QStringLiteral("Net-ZEMB") : QStringLiteral("UNKNOWN");
    case 3:
        return QStringLiteral("TCP");
    default:
        return GetText(527);
    }
}

QString frmInputs::GetEventText(int kind, int intype, int innum, const QString& make, const QString& model) const
{
    if (kind == 0) {
        switch (intype) {
        case 0:
            return GetText(5101) + u' ' + QString::number(innum);
        case 1:
            return GetText(525) + u' ' + QString::number(make == QLatin1String("3S") ? innum + 1 : innum);
        case 2:
            return GetText(5261) + u' ' + QString::number(innum);
        default:
            return QStringLiteral("UNKNOWN");
        }
    }
    if (kind == 1) {
        if (intype != 0)
            return QStringLiteral("UNKNOWN");
        const DeviceNumbers n = numbersOf(make, model);
        // A model without inputs per module has no input to name.
        if (n.perModule <= 0)
            return QString();
        return GetText(641) + u' ' + QString::number(innum / n.perModule) + QStringLiteral(" - ") + GetText(103) + u' ' +
               QString::number(innum % n.perModule);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Add, save, delete.

Sql frmInputs::ModuleInputInsert(const QString& name, const RowFields& f)
{
    return Sql("insert into vzembin (id,name,camid,devid,intype,innum,params) "
               "select n,?,?,?,?,?,? from (select case when not exists (select 1 from vzembin where id = 0) "
               "then 0 else (select min(v.id + 1) from vzembin v where v.id >= 0 and not exists "
               "(select 1 from vzembin w where w.id = v.id + 1)) end as n) where n <= 255")
           << name << f.camid << f.devid << f.intype << f.innum << f.params;
}

frmInputs::ModuleInputAdded frmInputs::AddModuleInput(mrv::brennix::C_DBConnection& conn, const QString& name,
                                                      const RowFields& source)
{
    using Result = ModuleInputAdded::Result;
    const auto idsNamed = [&conn, &name]() -> std::optional<std::set<int>> {
        mrv::brennix::C_Rcd rcd;
        if (rcd.OpenRcd(Sql("select id from vzembin where id >= 0 and name = ?") << name, conn) != 0)
            return std::nullopt;
        std::set<int> ids;
        for (; !rcd.RECEOF(); rcd.MoveNext())
            ids.insert(rcd.Values(0).toInt());
        rcd.CloseRcd();
        return ids;
    };
    const auto before = idsNamed();
    if (!before)
        return {Result::NotRead};
    if (conn.Execute(ModuleInputInsert(name, source)) != 0)
        return {Result::NotAdded};
    const auto after = idsNamed();
    if (!after)
        return {Result::NotReadAfter};
    for (const int id : *after)
        if (!before->count(id))
            return {Result::Added, id};
    return {Result::Full};
}

bool frmInputs::deviceInput(int* innum, QString* text) const
{
    const QString key = currentKey(cboDevEvents);
    const QStringList tag = devEventsTag_.split(u'#');
    const int perModule = tag.value(3).toInt();
    if (key.size() != 8 || perModule <= 0)
        return false;
    *innum = key.mid(1, 3).toInt() * perModule + key.mid(5, 3).toInt();
    if (text)
        *text = cboDevEvents->currentText();
    return true;
}

bool frmInputs::fieldsFromControls(RowFields* out)
{
    RowFields f;
    switch (CmbActvType->currentIndex()) {
    case 0: {
        const QString cam = currentKey(cboCams), event = currentKey(cboCamEvents);
        int eventClass = 0, number = 0;
        if (cam.isEmpty() || !camevents::ParseKey(event, &eventClass, &number))
            return false;
        f.camid = cam.mid(1).toInt();
        f.intype = eventClass;
        f.innum = number;
        break;
    }
    case 1: {
        const QString dev = currentKey(cboDevs);
        if (dev.isEmpty() || !deviceInput(&f.innum, nullptr))
            return false;
        f.devid = dev.mid(1).toInt();
        break;
    }
    case 2:
        break;
    case 3:
        f.intype = 1;
        if (!txtMessage->text().isEmpty())
            f.params = txtMessage->text();
        break;
    default:
        return false;
    }
    *out = f;
    return true;
}

void frmInputs::imgAdd_Click()
{
    const QString name = txt_nm->text();
    if (name.isEmpty())
        return;
    if (module_) {
        RowFields f;
        if (!fieldsFromControls(&f))
            return;
        using Result = ModuleInputAdded::Result;
        const Result result = conn_ ? AddModuleInput(*conn_, name, f).result : Result::NotRead;
        if (result == Result::Full)
            return;
        if (result != Result::Added) {
            storeFailed();
            // What ran may have gone in: the list shows what is there.
            if (result == Result::NotReadAfter)
                LoadInputs();
            return;
        }
        log(5057, name);
        LoadInputs();
        return;
    }
    int innum = 0;
    QString text;
    if (!deviceInput(&innum, &text))
        return;
    const QString key = u'#' + QString::number(innum);
    if (inputs_.contains(key))
        return;
    auto input = std::make_shared<mrv::brennix::C_Inputs>();
    input->Nm = name;
    input->innum = innum;
    inputs_.Add(input, key);
    addListRow({}, key, QStringLiteral("act10"), {name, text});
    log(5057, name);
}

void frmInputs::imgSave_Click()
{
    QTreeWidgetItem* row = LstInputs->currentItem();
    if (!row || !row->isSelected())
        return;
    if (module_) {
        RowFields f;
        if (!fieldsFromControls(&f))
            return;
        const int id = row->data(0, KeyRole).toString().mid(1).toInt();
        const QString name = txt_nm->text();
        const Sql sql = Sql("update vzembin set name = ?, camid = ?, devid = ?, intype = ?, innum = ?, params = ? "
                            "where id = ?")
                        << (name.isEmpty() ? QVariant() : QVariant(name)) << f.camid << f.devid << f.intype << f.innum
                        << f.params << id;
        if (!exec(sql))
            return;
        LoadInputs();
        log(5061, name);
        return;
    }
    // The replacement is checked before the selected input goes.
    const QString oldKey = row->data(0, TagRole).toString();
    int innum = 0;
    QString text;
    if (txt_nm->text().isEmpty() || !deviceInput(&innum, &text))
        return;
    const QString key = u'#' + QString::number(innum);
    if (key != oldKey && inputs_.contains(key))
        return;
    try {
        inputs_.Remove(oldKey);
    } catch (const std::exception&) {
    }
    delete row;
    imgAdd_Click();
    log(5061, txt_nm->text());
}

void frmInputs::imgDel_Click()
{
    QTreeWidgetItem* row = LstInputs->currentItem();
    if (!row || !row->isSelected())
        return;
    const QString name = row->text(0);
    if (module_) {
        if (!exec(Sql("delete from vzembin where id = ?") << row->data(0, KeyRole).toString().mid(1).toInt()))
            return;
        LoadInputs();
    } else {
        try {
            inputs_.Remove(row->data(0, TagRole).toString());
        } catch (const std::exception&) {
        }
        delete row;
        txt_nm->clear();
    }
    log(5059, name);
}

std::int16_t frmInputs::collectDev(mrv::brennix::C_DBIODevice& record)
{
    if (module_)
        return 0;
    record.ClearInputs();
    for (const auto& input : inputs_)
        record.inputsCll().Add(input);
    return 0;
}

// ---------------------------------------------------------------------------
// Camera events.

void frmInputs::FillCamEvents()
{
    m_DBCam = std::make_unique<mrv::brennix::C_DBCam>();
    m_DBCam->setDBConn(conn_);
    cboCamEvents->clear();
    const QString camKey = currentKey(cboCams);
    if (camKey.isEmpty() || !conn_ || m_DBCam->LoadCamera(static_cast<std::int16_t>(camKey.mid(1).toInt())) != 0)
        return;
    try {
        mrv::brennix::C_DBCam& cam = *m_DBCam;
        auto& model = cam.Hawkridge();
        const int ports = model.PortCam();
        auto add = [this](const camevents::Entry& e) {
            cboCamEvents->addItem(IconFor(QStringLiteral("act%1").arg(e.image)), e.text);
            cboCamEvents->setItemData(cboCamEvents->count() - 1, e.key, KeyRole);
        };
        for (int n = 1; n <= ports; ++n)
            add({camevents::Key(0, n), GetText(5101) + u' ' + QString::number(n), 1});
        auto driver = modICCTools::NewCam(cam.Brand.toUpper());
        if (driver) {
            driver->LoadCfgFromDb();
            driver->setBrandConectionString(QString::number(model.HTTPAPIVersion()));
            if (!driver->IOOutputConnectionString(1).isEmpty())
                for (int n = 1; n <= ports; ++n)
                    add({camevents::Key(2, n), GetText(5261) + u' ' + QString::number(n), 1});
        }
        const int api = model.HTTPAPIVersion();
        for (const auto& e : camevents::FixedMotionEntries(cam.Brand, api, cam.num, model.HasIO(), ports, GetText(525)))
            add(e);
        const QString path = camevents::MotionListPath(cam.Brand, api);
        if (!path.isEmpty()) {
            // The camera's login travels apart from the address: the query
            // control hands the user info to the HTTP client.
            QString url = QStringLiteral("http://");
            if (!cam.usr.isEmpty())
                url += QString::fromStdString(mrv::url::encode(cam.usr.toStdString())) + u':' +
                       QString::fromStdString(mrv::url::encode(cam.Pwd.toStdString())) + u'@';
            url += cam.ip + u':' + QString::number(cam.Port) + path;
            m_CamQuery->Cancel();
            m_CamQuery->setBrand(modICQTools::GetCamQueryBrand(cam.Brand.toUpper()));
            m_CamQuery->Execute(url);
        }
    } catch (const std::exception&) {
    }
    if (cboCamEvents->count() > 0)
        cboCamEvents->setCurrentIndex(0);
}

void frmInputs::OnStateChange()
{
    QVariant answer;
    m_CamQuery->GetResponse(mrv::falloway::RTPE_STRING, &answer);
    m_CamQuery->Cancel();
    if (m_DBCam) {
        mrv::brennix::C_DBCam& cam = *m_DBCam;
        mrv::hawkridge::CHawkridge model;
        model.setModel(cam.Model().toStdString());
        model.setBrand(cam.Brand.toStdString());
        model.LoadProperties();
        const QString make = cam.Brand.toUpper();
        const QString text = answer.toString();
        std::vector<camevents::Entry> entries;
        if (make == QLatin1String("AXIS"))
            entries = camevents::AxisMotionWindows(text, model.NumOfCams(), cam.num, GetText(525));
        else if (make == QLatin1String("3S"))
            entries = camevents::ThreeSMotionWindows(text, model.NumOfCams(), cam.num, GetText(525));
        else if (make == QLatin1String("CANON") && model.HTTPAPIVersion() == 3)
            entries = camevents::CanonMotionAreas(text, GetText(525));
        for (const auto& e : entries) {
            cboCamEvents->addItem(IconFor(QStringLiteral("act4")), e.text);
            cboCamEvents->setItemData(cboCamEvents->count() - 1, e.key, KeyRole);
        }
    }
    if (!m_PendingEventKey.isEmpty()) {
        SelectKey(cboCamEvents, m_PendingEventKey);
        m_PendingEventKey.clear();
    }
}

void frmInputs::OnError() { m_PendingEventKey.clear(); }

void frmInputs::LstInputs_ItemClick(QTreeWidgetItem* row)
{
    if (!row)
        return;
    txt_nm->setText(row->text(0));
    const QString tag = row->data(0, TagRole).toString();
    auto selectDeviceInput = [this](int k) {
        const int perModule = devEventsTag_.split(u'#').value(3).toInt();
        if (perModule <= 0)
            return;
        SelectKey(cboDevEvents, QStringLiteral("D") + three(k / perModule) + u'P' + three(k % perModule));
    };
    if (!module_) {
        selectDeviceInput(tag.section(u'#', 1, 1).toInt());
        return;
    }
    const QStringList f = tag.split(u'#');
    const int kind = f.value(1).toInt();
    CmbActvType->setCurrentIndex(kind);
    CmbActvType_Click(kind);
    switch (kind) {
    case 0: {
        if (!SelectKey(cboCams, QStringLiteral("C") + f.value(2)))
            return;
        const int eventClass = f.value(3).toInt();
        const QString key = camevents::Key(eventClass, f.value(4).toInt());
        FillCamEvents();
        const bool asks = m_DBCam && !camevents::MotionListPath(m_DBCam->Brand, m_DBCam->Hawkridge().HTTPAPIVersion()).isEmpty();
        if (asks && eventClass == 1)
            m_PendingEventKey = key;
        else
            SelectKey(cboCamEvents, key);
        break;
    }
    case 1:
        if (!SelectKey(cboDevs, QStringLiteral("D") + f.value(2)))
            return;
        LoadDevEvents();
        selectDeviceInput(f.value(4).toInt());
        break;
    case 3:
        txtMessage->setText(tag.section(u'#', 5));
        break;
    default:
        break;
    }
}

} // namespace mrv::client

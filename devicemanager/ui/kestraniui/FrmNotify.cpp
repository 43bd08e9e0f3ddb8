#include "kestraniui/FrmNotify.h"

#include "kestraniui/BoxRules.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/CodedMac.h"
#include "kestrani/DeviceTransfer.h"

#include "CHawkridge.h"
#include "Gavrel/CGavrel.h"
#include "camera/C_DBIODevice.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvwindows/IconTable.h"
#include "records/Convert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace mrv::kestrani {

namespace {

using mrv::brennix::C_Rcd;

// The coded MAC of a refid column; 0 (no MAC known) also for an empty or
// broken value, so such a row is left out rather than ending the list.
double codedMac(const QVariant& value)
{
    if (!value.isValid() || value.isNull() || !mrv::brennix::IsNumeric(value))
        return 0;
    return mrv::brennix::CDbl(value);
}

// The model's small picture; a model the pictures lack shows the suite's
// picture of its kind (`fallback`, a key of the icon table), if any.
QIcon smallIcon(int number, const char* fallback = nullptr)
{
    const QList<QPixmap>& icons = mrv::client::frmCamIcons::instance().imlCamIcons16;
    if (number >= 1 && number <= icons.size())
        return QIcon(icons[number - 1]);
    return fallback ? mrv::windows::IconTable::icon(QLatin1String(fallback)) : QIcon();
}

QString deviceMac()
{
    const mrv::brennix::C_DBIODevice& device = mdl_main::Device();
    return device.DbDevID != 0 && device.Id != 0 ? QString::fromStdString(MacText(device.Id)) : QString();
}

// A query item of the older pop-up's URL: after the item's name (without
// case) and its "=", up to the next "&".
QString urlItem(const QString& url, const char* name)
{
    return mrv::client::gbl_funcs::GetParam(url, QLatin1String(name), QStringLiteral("=")).section(QLatin1Char('&'), 0, 0);
}

} // namespace

QString FrmNotify::SiteAlarmPort()
{
    return mrv::brennix::SitePort(mdl_main::Db(), QStringLiteral("ALMPORT"), QString::fromLatin1(kDefaultPort).toInt());
}

QString FrmNotify::ThisMachinesAddress()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

FrmNotify::FrmNotify(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("FrmNotify"));
    setWindowTitle(Text(832));
    auto* top = new QVBoxLayout(body());
    top->setContentsMargins(0, 0, 0, 0);
    video_ = new QRadioButton(QStringLiteral("461"), body());
    video_->setObjectName(QStringLiteral("OptVideoPopUp"));
    text_ = new QRadioButton(QStringLiteral("5334"), body());
    text_->setObjectName(QStringLiteral("OptTextPopUp"));
    io_ = new QRadioButton(QStringLiteral("5335"), body());
    io_->setObjectName(QStringLiteral("optIOPopUp"));
    for (QRadioButton* option : {video_, text_, io_})
        top->addWidget(option);
    auto* form = new QFormLayout;
    label2_ = new QLabel(body());
    label2_->setObjectName(QStringLiteral("Label2"));
    list_ = new QComboBox(body());
    list_->setObjectName(QStringLiteral("cmbCameras"));
    form->addRow(label2_, list_);
    client_ = new QLineEdit(body());
    client_->setObjectName(QStringLiteral("IPTxt1"));
    form->addRow(new QLabel(QStringLiteral("105:"), body()), client_);
    port_ = new QLineEdit(QLatin1String(kDefaultPort), body());
    port_->setObjectName(QStringLiteral("txtPort"));
    port_->setAlignment(Qt::AlignRight);
    port_->installEventFilter(this);
    form->addRow(new QLabel(QStringLiteral("106:"), body()), port_);
    top->addLayout(form);
    sound_ = new QCheckBox(QStringLiteral("195"), body());
    sound_->setObjectName(QStringLiteral("chkSound"));
    top->addWidget(sound_);

    connect(video_, &QRadioButton::clicked, this, [this] { choose(PopUp::Video); });
    connect(text_, &QRadioButton::clicked, this, [this] { choose(PopUp::Text); });
    connect(io_, &QRadioButton::clicked, this, [this] { choose(PopUp::IO); });
}

void FrmNotify::Form_Load()
{
    TxtDesc()->setText(Text(832));
    // A stored action's own address and port replace these when it is read.
    sitePort_ = SiteAlarmPort();
    port_->setText(sitePort_);
    client_->setText(ThisMachinesAddress());
    video_->setChecked(true);
    label2_->setText(Text(135));
    fillCameras();
    // Without a code and a MAC the module cannot be named: no I/O pop-up of
    // its own.
    const mrv::brennix::C_DBIODevice& device = mdl_main::Device();
    if (device.DbDevID == 0 || device.Id == 0)
        io_->setEnabled(false);
}

bool FrmNotify::eventFilter(QObject* watched, QEvent* event)
{
    // The port box types digits only; backspace and the focus and window
    // keys (Tab, Return, Escape) pass.
    if (watched == port_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typing = !text.isEmpty() && text[0].isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typing && (text.size() != 1 || text[0] < QLatin1Char('0') || text[0] > QLatin1Char('9')))
            return true;
    }
    return ActionEditor::eventFilter(watched, event);
}

void FrmNotify::fillCameras()
{
    list_->clear();
    C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select refid,nm,brnd,mdl,num from ref where cod>=0 order by nm asc"),
                    mdl_main::Db(), 3) != 0)
        return;
    try {
        mrv::hawkridge::CHawkridge model;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            model.setBrand(rcd.Values(2).toString().toUpper().toStdString());
            model.setModel(rcd.Values(3).toString().toStdString());
            model.LoadProperties();
            const double mac = codedMac(rcd.Values(0));
            if (mac == 0)
                continue;
            list_->addItem(smallIcon(model.IconNumber()), rcd.Values(1).toString(),
                           QString::fromStdString(MacText(mac)) + QLatin1Char('#') + rcd.Values(4).toString());
        }
    } catch (const std::exception&) {
        // The entries so far stay.
    }
    rcd.CloseRcd();
}

void FrmNotify::fillModules()
{
    list_->clear();
    C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select refid,nm,brnd,mdl from netzemb where cod>=0 order by nm asc"),
                    mdl_main::Db(), 3) != 0)
        return;
    try {
        mrv::gavrel::CGavrel props;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            props.setBrand(rcd.Values(2).toString().toStdString());
            props.setModel(rcd.Values(3).toString().toStdString());
            props.LoadProperties();
            const double mac = codedMac(rcd.Values(0));
            if (mac == 0)
                continue;
            list_->addItem(smallIcon(props.IconNumber(), "iodevice"), rcd.Values(1).toString(), QString::fromStdString(MacText(mac)));
        }
    } catch (const std::exception&) {
    }
    rcd.CloseRcd();
}

void FrmNotify::choose(PopUp kind)
{
    switch (kind) {
    case PopUp::Video:
        video_->setChecked(true);
        label2_->setText(Text(135));
        label2_->setEnabled(true);
        list_->setEnabled(true);
        fillCameras();
        break;
    case PopUp::Text:
        text_->setChecked(true);
        label2_->setEnabled(false);
        list_->setEnabled(false);
        list_->clear();
        break;
    case PopUp::IO: {
        io_->setChecked(true);
        label2_->setText(Text(172));
        label2_->setEnabled(true);
        list_->setEnabled(true);
        fillModules();
        // An I/O pop-up names the module being configured.
        const QString own = deviceMac();
        if (!own.isEmpty()) {
            selectTag(own);
            label2_->setEnabled(false);
            list_->setEnabled(false);
            client_->setFocus();
        }
        break;
    }
    }
}

void FrmNotify::selectTag(const QString& tag, bool upToHash)
{
    for (int i = 0; i < list_->count(); ++i) {
        const QString t = list_->itemData(i).toString();
        if ((upToHash ? t.section(QLatin1Char('#'), 0, 0) : t) == tag) {
            list_->setCurrentIndex(i);
            return;
        }
    }
    list_->setCurrentIndex(-1);
}

void FrmNotify::selectStoredModule(const QString& tag)
{
    selectTag(tag);
    // A stored pop-up about another module (or one no longer listed) is
    // shown as it is, and the list stays open so that the user can see it
    // and choose: locked on nothing, the action could not be stored again.
    if (list_->isEnabled() || (list_->currentIndex() >= 0 && list_->currentData().toString() == deviceMac()))
        return;
    label2_->setEnabled(true);
    list_->setEnabled(true);
}

bool FrmNotify::FillFromAction(const ActionRecord& stored)
{
    const auto value = [&](const char* key) { return QString::fromStdString(GetParamValue(key, stored.Params)); };
    port_->setText(value("PORT"));
    if (stored.Kind == 12) {
        client_->setText(value("IP"));
        sound_->setChecked(false);
        const QString url = value("URL");
        const QString type = urlItem(url, "type");
        const QString device = urlItem(url, "deviceid");
        if (type == QLatin1String("4")) {
            choose(PopUp::Video);
            selectTag(device, true);
        } else if (type == QLatin1String("6")) {
            choose(PopUp::IO);
            selectStoredModule(device);
        } else if (type == QLatin1String("5")) {
            choose(PopUp::Text);
        }
        return true;
    }
    client_->setText(value("CLNT"));
    const QString sound = value("SND");
    sound_->setChecked(sound.isEmpty() ||
                       (mrv::brennix::IsNumeric(QVariant(sound)) && mrv::brennix::CDbl(QVariant(sound)) != 0));
    const QString refid = value("REFID");
    if (refid == QLatin1String(kNoCamera)) {
        choose(PopUp::Text);
    } else if (stored.Kind == 11) {
        choose(PopUp::IO);
        selectStoredModule(refid);
    } else {
        choose(PopUp::Video);
        selectTag(refid + QLatin1Char('#') + value("CAMNUM"));
    }
    return true;
}

ActionEditor::Check FrmNotify::BuildAction(Built& out)
{
    const bool io = io_->isChecked();
    std::string refid = kNoCamera;
    std::string camnum = "0";
    if (!text_->isChecked()) {
        if (list_->currentIndex() < 0)
            return Check::StayOpen;
        const QString tag = list_->currentData().toString();
        refid = tag.section(QLatin1Char('#'), 0, 0).toStdString();
        camnum = tag.section(QLatin1Char('#'), 1).toStdString();
    }
    const QString port = port_->text();
    const QString desc = TxtDesc()->text();
    out.kind = io ? 11 : 4;
    out.description = desc.trimmed().isEmpty() ? std::string() : desc.toStdString();
    out.params = Param("CLNT", client_->text().toStdString()) +
                 Param("PORT", (ReadsAsNumber(port) ? port : sitePort_).toStdString()) +
                 Param("SEN", std::to_string(l_Sen)) + Param("DESC", desc.toStdString()) +
                 Param("SND", sound_->isChecked() ? "1" : "0") + Param("REFID", refid);
    if (!io)
        out.params += Param("CAMNUM", camnum);
    return Check::Store;
}

} // namespace mrv::kestrani

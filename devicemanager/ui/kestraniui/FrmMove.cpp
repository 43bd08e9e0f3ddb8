#include "kestraniui/FrmMove.h"

#include "kestraniui/mdl_main.h"

#include "kestrani/DeviceTransfer.h"

#include "CHawkridge.h"
#include "Quillon/C_Cam.h"
#include "database/C_Rcd.h"
#include "mrvclient/CameraTables.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvclient/modCamPresets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QUrl>

namespace mrv::kestrani {
namespace {

constexpr int kTagRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

FrmMove::FrmMove(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("FrmMove"));
    setWindowTitle(QStringLiteral("226"));
    QWidget* b = body();
    auto* grid = new QGridLayout(b);
    grid->setContentsMargins(0, 0, 0, 0);
    cmbCameras_ = new QComboBox(b);
    cmbCameras_->setObjectName(QStringLiteral("cmbCameras"));
    cmbCameras_->setMinimumWidth(200);
    auto* cameraLabel = new QLabel(QStringLiteral("135:"), b);
    cameraLabel->setBuddy(cmbCameras_);
    LvwPrepos_ = new QListWidget(b);
    LvwPrepos_->setObjectName(QStringLiteral("LvwPrepos"));
    LvwPrepos_->setMinimumHeight(120);
    auto* positionsLabel = new QLabel(QStringLiteral("192:"), b);
    positionsLabel->setBuddy(LvwPrepos_);
    grid->addWidget(cameraLabel, 0, 0);
    grid->addWidget(cmbCameras_, 0, 1);
    grid->addWidget(positionsLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(LvwPrepos_, 1, 1);
    connect(cmbCameras_, &QComboBox::activated, this, [this] { cmbCameras_Click(); });
}

FrmMove::~FrmMove() = default;

QString FrmMove::RequestPath(const QString& request)
{
    // Parsed rather than cut at a fixed place, so that a login holding "/"
    // or "@" never ends up in the stored path.
    const QUrl url(request);
    if (!url.isValid() || url.host().isEmpty() || url.path().isEmpty())
        return {};
    return url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

void FrmMove::Form_Load()
{
    TxtDesc()->setText(Text(193));
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd("select refid,nm,brnd,mdl,num,cod from ref where cod>=0", mdl_main::Db()) != 0)
        return;
    mrv::hawkridge::CHawkridge models;
    try {
        while (!rcd.RECEOF()) {
            models.setBrand(rcd["brnd"].toString().toStdString());
            models.setModel(rcd["mdl"].toString().toStdString());
            models.LoadProperties();
            if (models.HasPTZ()) {
                const QString code = rcd["cod"].toString();
                cmbCameras_->addItem(mrv::client::frmCamIcons::instance().Icon(models.IconNumber()),
                                     rcd["nm"].toString(), code);
                cmbCameras_->setItemData(cmbCameras_->count() - 1, QStringLiteral("C") + code, kKeyRole);
            }
            rcd.MoveNext();
        }
    } catch (const std::exception&) {
        // The cameras found so far stay listed.
    }
    rcd.CloseRcd();
    cmbCameras_->setCurrentIndex(-1);
}

bool FrmMove::cmbCameras_Click()
{
    if (cmbCameras_->currentIndex() < 0)
        return false;
    bool isNumber = false;
    const int code = cmbCameras_->currentData(kTagRole).toString().toInt(&isNumber);
    if (!isNumber)
        return false;
    record_.setDBConn(&mdl_main::Db());
    bool loaded = false;
    try {
        loaded = record_.LoadCamera(static_cast<std::int16_t>(code)) == 0;
    } catch (const std::exception&) {
    }
    if (!loaded) {
        LvwPrepos_->clear();
        driver_.reset();
        return false;
    }
    driver_ = mrv::client::modICCTools::NewCam(record_.Brand.toUpper());
    driver_->setModel(record_.Model());
    driver_->LoadCfgFromDb();
    mrv::client::modICCTools::SetCamFromDBCam(record_, *driver_);
    const StartUpState& start = mdl_main::State();
    driver_->setRemoteMode(start.RemoteMode);
    driver_->setRemoteIP(start.RemoteHost);
    driver_->setRemotePort(start.RemotePort);
    driver_->setUseProxy(false);
    if (record_.PresetMode)
        readPresetsFromCamera();

    LvwPrepos_->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_ArrowRight);
    const auto& positions = record_.positionsCll();
    for (int i = 1; i <= positions.Count(); ++i) {
        const auto p = positions.Item(i);
        auto* row = new QListWidgetItem(icon, p->Nm, LvwPrepos_);
        row->setData(kTagRole, i);
        row->setData(kKeyRole, (p->vr ? QStringLiteral("V") : QStringLiteral("P")) + QString::number(i));
    }
    return true;
}

void FrmMove::readPresetsFromCamera()
{
    // The reading waits for the camera's answer: the window takes no input
    // meanwhile, and is given it back whatever the outcome.
    setEnabled(false);
    const struct EnableAgain {
        QWidget* w;
        ~EnableAgain() { w->setEnabled(true); }
    } enableAgain{this};
    const StartUpState& start = mdl_main::State();
    mrv::client::modCamPresets::PresetQuery query;
    query.remoteMode = start.RemoteMode;
    query.relayAddress = start.DispatcherAddress;
    auto table = mrv::client::modCamPresets::LoadPresets(record_, *driver_, query);
    for (auto& entry : table)
        entry.Nm = entry.Nm.trimmed();
    mrv::client::modCamPresets::AddToPositions(table, record_.positionsCll());
}

bool FrmMove::FillFromAction(const ActionRecord& stored)
{
    if (stored.Params.empty())
        return true;
    const QString camera = QStringLiteral("C") + QString::fromStdString(GetParamValue("CAMID", stored.Params));
    cmbCameras_->setCurrentIndex(cmbCameras_->findData(camera, kKeyRole));
    if (!cmbCameras_Click())
        return false;
    const QString name = QString::fromStdString(GetParamValue("POSNAME", stored.Params));
    for (int i = 0; i < LvwPrepos_->count(); ++i)
        if (LvwPrepos_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            LvwPrepos_->setCurrentRow(i);
            break;
        }
    return true;
}

ActionEditor::Check FrmMove::BuildAction(Built& out)
{
    // Without a position there is nothing to store; the form stays so that
    // one can be chosen.
    QListWidgetItem* row = LvwPrepos_->currentItem();
    if (!row || !row->isSelected() || !driver_)
        return Check::StayOpen;
    const auto p = record_.positionsCll().Item(row->data(kTagRole).toInt());
    QString request;
    if (record_.PresetMode) {
        const bool byName = record_.Brand == QLatin1String("VIVOTEK") || record_.Brand == QLatin1String("AXIS");
        request = driver_->PTZGotoPreset(byName ? p->Nm + (p->vr ? QStringLiteral("ZZZ") : QString())
                                                : QString::number(p->nPos));
    } else {
        request = driver_->PTZMoveTo(p->X, p->y, p->z).toString();
    }
    out.kind = 3;
    out.description = TxtDesc()->text().toStdString();
    out.params = Param("IP", record_.ip.toStdString()) + Param("PORT", std::to_string(record_.Port))
        + Param("USR", record_.usr.toStdString()) + Param("PWD", record_.Pwd.toStdString())
        + Param("CAMID", std::to_string(record_.DbCamId)) + Param("POSNAME", row->text().toStdString())
        + Param("BRAND", record_.Brand.toStdString()) + Param("URL", RequestPath(request).toStdString());
    return Check::Store;
}

} // namespace mrv::kestrani

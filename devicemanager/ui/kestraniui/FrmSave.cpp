#include "kestraniui/FrmSave.h"

#include "kestraniui/mdl_main.h"

#include "kestrani/CodedMac.h"
#include "kestrani/DeviceTransfer.h"

#include "CHawkridge.h"
#include "database/C_Rcd.h"
#include "mrvclient/frmCamIcons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace mrv::kestrani {

FrmSave::FrmSave(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("FrmSave"));
    setWindowTitle(QStringLiteral("202"));
    QWidget* b = body();
    auto* grid = new QGridLayout(b);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto label = [b, grid](const char* caption, QWidget* buddy, int row) {
        auto* l = new QLabel(QLatin1String(caption), b);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
        return l;
    };

    IPTxt1_ = new QLineEdit(b);
    IPTxt1_->setObjectName(QStringLiteral("IPTxt1"));
    label("105:", IPTxt1_, 0);
    grid->addWidget(IPTxt1_, 0, 1, 1, 2);

    cmbCameras_ = new QComboBox(b);
    cmbCameras_->setObjectName(QStringLiteral("cmbCameras"));
    cmbCameras_->setMinimumWidth(180);
    label("135:", cmbCameras_, 1);
    grid->addWidget(cmbCameras_, 1, 1, 1, 2);

    txtTime_ = new QLineEdit(b);
    txtTime_->setObjectName(QStringLiteral("txtTime"));
    txtTime_->setAlignment(Qt::AlignRight);
    label("143:", txtTime_, 2);
    grid->addWidget(txtTime_, 2, 1);
    auto* unit = new QLabel(QStringLiteral("117"), b);
    unit->setObjectName(QStringLiteral("lblTimeu"));
    grid->addWidget(unit, 2, 2);

    udFR_ = new QSpinBox(b);
    udFR_->setObjectName(QStringLiteral("udFR"));
    udFR_->findChild<QLineEdit*>()->setObjectName(QStringLiteral("txtFR"));
    udFR_->findChild<QLineEdit*>()->setReadOnly(true);
    // Wide enough that a stored rate comes back as it was.
    udFR_->setRange(0, 32767);
    QLabel* speed = label("144:", udFR_, 3);
    grid->addWidget(udFR_, 3, 1);
    auto* fps = new QLabel(QStringLiteral("fps"), b);
    grid->addWidget(fps, 3, 2);
    for (QWidget* w : {static_cast<QWidget*>(udFR_), static_cast<QWidget*>(speed), static_cast<QWidget*>(fps)})
        w->hide();
}

void FrmSave::Form_Load()
{
    TxtDesc()->setText(Text(196));
    txtTime_->setText(QStringLiteral("10"));
    udFR_->setValue(4);

    // One entry per camera, named to the recording PC as "MAC#num". A row
    // that cannot be read ends the list there.
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd("select refid,nm,brnd,mdl,num from ref where cod>=0", mdl_main::Db()) != 0)
        return;
    mrv::hawkridge::CHawkridge models;
    try {
        while (!rcd.RECEOF()) {
            bool isNumber = false;
            const double refid = rcd["refid"].toDouble(&isNumber);
            if (!isNumber)
                break;
            models.setBrand(rcd["brnd"].toString().toStdString());
            models.setModel(rcd["mdl"].toString().toStdString());
            models.LoadProperties();
            const QString tag = QString::fromStdString(MacText(refid)) + QLatin1Char('#') + rcd["num"].toString();
            cmbCameras_->addItem(mrv::client::frmCamIcons::instance().Icon(models.IconNumber()), rcd["nm"].toString(),
                                 tag);
            rcd.MoveNext();
        }
    } catch (const std::exception&) {
        // The cameras found so far stay listed.
    }
    rcd.CloseRcd();
    cmbCameras_->setCurrentIndex(-1);
}

bool FrmSave::FillFromAction(const ActionRecord& stored)
{
    const auto v = [&stored](const char* key) { return QString::fromStdString(GetParamValue(key, stored.Params)); };
    IPTxt1_->setText(v("PC"));
    if (const QString fr = v("FR"); !fr.isEmpty())
        udFR_->setValue(fr.toInt());
    if (const QString time = v("TIME"); !time.isEmpty())
        txtTime_->setText(time);
    cmbCameras_->setCurrentIndex(cmbCameras_->findData(v("REFID") + QLatin1Char('#') + v("CAMNUM")));
    return true;
}

ActionEditor::Check FrmSave::BuildAction(Built& out)
{
    if (cmbCameras_->currentIndex() < 0)
        return Check::StayOpen;
    if (IPTxt1_->text().isEmpty()) {
        Warn(824);
        return Check::StayOpen;
    }
    const QStringList tag = cmbCameras_->currentData().toString().split(QLatin1Char('#'));
    out.kind = 1;
    out.description = TxtDesc()->text().trimmed().isEmpty() ? std::string() : TxtDesc()->text().toStdString();
    out.params = Param("PC", IPTxt1_->text().toStdString()) + Param("FR", udFR_->text().toStdString())
        + Param("TIME", txtTime_->text().toStdString()) + Param("REFID", tag.value(0).toStdString())
        + Param("CAMNUM", tag.value(1).toStdString());
    return Check::Store;
}

} // namespace mrv::kestrani

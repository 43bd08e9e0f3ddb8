#include "cameraprops/frmConnectionProfiles.h"

#include "cameraprops/PageEditLogger.h"
#include "cameraprops/StreamTypeList.h"

#include "mrvclient/CameraTables.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

#include "CHawkridge.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace mrv::client {

namespace {

using mrv::brennix::C_CxProfile;
using mrv::lang::mdl_ml::GetText;

constexpr int kKeyRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1; // + RowValue
constexpr std::int32_t kPerMinute = 16;
constexpr std::int32_t kPerHour = 32;
constexpr std::uint8_t kNotSet = 255;

enum Column { ColName, ColStream, ColResolution, ColFrameRate, ColCompression, ColRemote, ColDispatch };

QString yesNo(bool on) { return GetText(on ? 226 : 227); }

QString profileKey(std::int32_t id) { return QStringLiteral("k%1").arg(id); }

// Every row's picture: the camera manager's connection profile key.
QIcon profileIcon() { return mrv::windows::IconTable::icon(QStringLiteral("profile"), QStringLiteral("cammng")); }

} // namespace

// What the controls say a profile sets, taken before anything changes.
struct frmConnectionProfiles::Values {
    std::int32_t flags = 0;
    int stream = -1;
    QString streamText;
    int resolution = -1;
    QString resolutionText;
    int frameRate = -1;
    QString unit;
    int compression = -1;
    bool remote = false;
    bool dispatch = false;
};

frmConnectionProfiles::frmConnectionProfiles(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("547"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblProfiles = new QLabel(QStringLiteral("547:"), this);
    lvwCxProfiles = new QTreeWidget(this);
    lvwCxProfiles->setObjectName(QStringLiteral("lvwCxProfiles"));
    lvwCxProfiles->setRootIsDecorated(false);
    lvwCxProfiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwCxProfiles->setHeaderLabels({QStringLiteral("114"), QStringLiteral("429"), QStringLiteral("131"),
                                    QStringLiteral("130"), QStringLiteral("147"), QStringLiteral("Def. Remote"),
                                    QStringLiteral("Dispatcher")});
    txtName = new QLineEdit(this);
    imgAdd = new QToolButton(this);
    imgAdd->setToolTip(QStringLiteral("354"));
    imgSave = new QToolButton(this);
    imgSave->setToolTip(QStringLiteral("355"));
    imgDel = new QToolButton(this);
    imgDel->setToolTip(QStringLiteral("353"));
    if (auto* skin = mrv::windows::frmSkinAux::instance()) {
        imgAdd->setIcon(skin->imlImages(QStringLiteral("arrowup")));
        imgSave->setIcon(skin->imlImages(QStringLiteral("save")));
        imgDel->setIcon(skin->imlImages(QStringLiteral("del")));
    }
    cmbStreamType = new QComboBox(this);
    CmbQu = new QComboBox(this);
    udFR = new QSpinBox(this);
    udFR->setRange(1, 30);
    udFR->setValue(5);
    cbofps = new QComboBox(this);
    cbofps->addItems({QStringLiteral("fps"), QStringLiteral("fpm"), QStringLiteral("fph")});
    udCompression = new QSpinBox(this);
    udCompression->setRange(1, 100);
    udCompression->setValue(50);
    chkDefForRemote = new QCheckBox(QStringLiteral("548"), this);
    chkDispatcher = new QCheckBox(QStringLiteral("460"), this);
    // Which values a profile sets: changed only by a row click.
    chkStreamType = new QCheckBox(QStringLiteral("429"), this);
    chkQu = new QCheckBox(QStringLiteral("131"), this);
    chkFR = new QCheckBox(QStringLiteral("130"), this);
    chkCompression = new QCheckBox(QStringLiteral("147"), this);
    for (QCheckBox* box : {chkStreamType, chkQu, chkFR, chkCompression}) {
        box->setChecked(true);
        box->hide();
    }
    Cmd_end = new QPushButton(QStringLiteral("301"), this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("114:"), this));
    nameRow->addWidget(txtName, 1);
    nameRow->addWidget(imgAdd);
    nameRow->addWidget(imgSave);
    nameRow->addWidget(imgDel);
    auto* values = new QGridLayout;
    values->addWidget(new QLabel(QStringLiteral("429:"), this), 0, 0);
    values->addWidget(cmbStreamType, 1, 0);
    values->addWidget(new QLabel(QStringLiteral("131:"), this), 0, 1);
    values->addWidget(CmbQu, 1, 1);
    values->addWidget(new QLabel(QStringLiteral("130:"), this), 0, 2);
    auto* rate = new QHBoxLayout;
    rate->addWidget(udFR);
    rate->addWidget(cbofps);
    values->addLayout(rate, 1, 2);
    values->addWidget(new QLabel(QStringLiteral("147:"), this), 0, 3);
    values->addWidget(udCompression, 1, 3);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkDefForRemote);
    checks->addWidget(chkDispatcher);
    checks->addStretch();
    auto* end = new QHBoxLayout;
    end->addStretch();
    end->addWidget(Cmd_end);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProfiles);
    layout->addWidget(lvwCxProfiles);
    layout->addLayout(nameRow);
    layout->addLayout(values);
    layout->addLayout(checks);
    layout->addLayout(end);
    resize(620, 400);

    mrv::lang::mdl_ml::TranslateForm(this);
    chkDispatcher->setText(chkDispatcher->text().replace(QStringLiteral("proxy"), QStringLiteral("Dispatcher")));

    connect(imgAdd, &QToolButton::clicked, this, &frmConnectionProfiles::Add);
    connect(imgSave, &QToolButton::clicked, this, &frmConnectionProfiles::Save);
    connect(imgDel, &QToolButton::clicked, this, &frmConnectionProfiles::Delete);
    connect(lvwCxProfiles, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { RowClick(row); });
    connect(cmbStreamType, &QComboBox::activated, this, [this] { applyEnabling(); });
    for (QCheckBox* box : {chkStreamType, chkQu, chkFR, chkCompression})
        connect(box, &QCheckBox::toggled, this, [this] { applyEnabling(); });
    connect(Cmd_end, &QPushButton::clicked, this, &QDialog::accept);
}

frmConnectionProfiles::~frmConnectionProfiles() = default;

int frmConnectionProfiles::rowValue(const QTreeWidgetItem* row, RowValue which)
{
    return row ? row->data(0, kValueRole + which).toInt() : -1;
}

QString frmConnectionProfiles::rowKey(const QTreeWidgetItem* row)
{
    return row ? row->data(0, kKeyRole).toString() : QString();
}

QString frmConnectionProfiles::cameraName() const { return record_ ? record_->Nm : QString(); }

std::uint8_t frmConnectionProfiles::cameraCompression() const
{
    return record_->comp == 0 ? 50 : record_->comp;
}

void frmConnectionProfiles::DBCam(mrv::brennix::C_DBCam* record)
{
    record_ = record;
    if (!record_)
        return;
    cam_ = modICCTools::NewCam(record_->Brand.toUpper());
    cam_->setModel(record_->Model());
    cam_->LoadCfgFromDb();
    cbofps->setCurrentIndex(0);
    standard_ = (record_->Flags & 2) ? 1 : 0;
    resolutions_ = ResolutionEntries(*cam_, standard_);
    CmbQu->clear();
    CmbQu->addItems(resolutions_);
    auto& model = record_->Hawkridge();
    const int maxRate = std::max<int>(1, model.MaxFR(standard_));
    udFR->setMaximum(maxRate);
    FillStreamTypes(*cmbStreamType, StreamTypeList(model));

    udFR->setValue(record_->fs);
    udCompression->setValue(cameraCompression());
    CmbQu->setCurrentIndex(record_->Qu < CmbQu->count() ? record_->Qu : -1);
    const int stream = FindStreamType(*cmbStreamType, record_->stream);
    cmbStreamType->setCurrentIndex(stream >= 0 ? stream : (cmbStreamType->count() > 0 ? 0 : -1));
    applyEnabling();
    fillList();
}

void frmConnectionProfiles::applyEnabling()
{
    const bool streams = cmbStreamType->count() > 0;
    cmbStreamType->setEnabled(streams && chkStreamType->isChecked());
    const int selected = cmbStreamType->currentIndex();
    const std::int32_t caps = (record_ && selected >= 0)
                                  ? StreamTypeCapabilities(record_->Hawkridge(), cmbStreamType->itemData(selected).toInt())
                                  : 0;
    // A model that offers no stream has no values to set either.
    chkCompression->setEnabled(streams && (caps & mrv::hawkridge::SC_QUALITY));
    chkFR->setEnabled(streams && (caps & mrv::hawkridge::SC_FR));
    chkQu->setEnabled(streams);
    CmbQu->setEnabled(chkQu->isChecked() && chkQu->isEnabled());
    const bool rate = chkFR->isChecked() && chkFR->isEnabled();
    udFR->setEnabled(rate);
    cbofps->setEnabled(rate);
    udCompression->setEnabled(chkCompression->isChecked() && chkCompression->isEnabled());
}

void frmConnectionProfiles::showProfile(QTreeWidgetItem* row, const C_CxProfile& p)
{
    auto set = [&](Column column, RowValue which, bool on, const QString& text, int value) {
        row->setText(column, on ? text : GetText(550));
        row->setData(0, kValueRole + which, on ? value : -1);
    };
    const int stream = FindStreamType(*cmbStreamType, p.StreamType);
    set(ColStream, RvStream, p.Flags & brennix::CPFStreamType,
        stream >= 0 ? cmbStreamType->itemText(stream) : QString(), p.StreamType);
    set(ColResolution, RvResolution, p.Flags & brennix::CPFResolution, resolutions_.value(p.Resolution),
        p.Resolution);
    const QString unit = (p.Flags & kPerMinute) ? QStringLiteral("fpm")
                         : (p.Flags & kPerHour) ? QStringLiteral("fph")
                                                : QStringLiteral("fps");
    set(ColFrameRate, RvFrameRate, p.Flags & brennix::CPFFrameRate, QString::number(p.FrameRate) + unit, p.FrameRate);
    set(ColCompression, RvCompression, p.Flags & brennix::CPFCompression, QString::number(p.Compression),
        p.Compression);
    row->setText(ColRemote, yesNo(p.RemoteDefault));
    row->setData(0, kValueRole + RvRemote, p.RemoteDefault ? 1 : 0);
    row->setText(ColDispatch, yesNo(p.Dispatch));
    row->setData(0, kValueRole + RvDispatch, p.Dispatch ? 1 : 0);
}

void frmConnectionProfiles::fillList()
{
    lvwCxProfiles->clear();
    nextNewId_ = -1;
    for (const auto& profile : record_->CxProfilesCll()) {
        // New profiles keep their negative ids until the camera is stored:
        // a reopened editor goes on below the last one.
        nextNewId_ = profile->ProfileId < 0 ? profile->ProfileId - 1 : -1;
        if (profile->Nm == QLatin1String("##DEFAULT##"))
            profile->Nm = GetText(459);
        auto* row = new QTreeWidgetItem(lvwCxProfiles);
        row->setIcon(ColName, profileIcon());
        row->setText(ColName, profile->Nm);
        row->setData(0, kKeyRole, profileKey(profile->ProfileId));
        showProfile(row, *profile);
    }
    if (auto* first = lvwCxProfiles->topLevelItem(0)) {
        lvwCxProfiles->setCurrentItem(first);
        RowClick(first);
    }
}

void frmConnectionProfiles::RowClick(QTreeWidgetItem* row)
{
    if (!row || !record_)
        return;
    // A value the model's lists cannot show ends the click; what was set
    // before stays.
    txtName->setText(row->text(ColName));
    const int stream = rowValue(row, RvStream);
    chkStreamType->setChecked(stream >= 0);
    if (stream < 0) {
        cmbStreamType->setCurrentIndex(cmbStreamType->count() > 0 ? 0 : -1);
    } else {
        const int index = FindStreamType(*cmbStreamType, stream);
        if (index >= 0)
            cmbStreamType->setCurrentIndex(index);
    }
    const int resolution = rowValue(row, RvResolution);
    chkQu->setChecked(resolution >= 0);
    if (resolution >= CmbQu->count()) {
        applyEnabling();
        return;
    }
    CmbQu->setCurrentIndex(resolution);
    const int rate = rowValue(row, RvFrameRate);
    chkFR->setChecked(rate >= 0);
    udFR->setValue(rate >= 0 ? rate : record_->fs);
    const QString rateText = row->text(ColFrameRate);
    cbofps->setCurrentIndex(rateText.contains(QLatin1String("fpm")) ? 1 : rateText.contains(QLatin1String("fph")) ? 2 : 0);
    const int compression = rowValue(row, RvCompression);
    chkCompression->setChecked(compression >= 0);
    // Compression runs from 1: a stored 0 shows what the camera's own 0 shows.
    udCompression->setValue(compression > 0 ? compression : cameraCompression());
    chkDefForRemote->setChecked(rowValue(row, RvRemote) == 1);
    chkDispatcher->setChecked(rowValue(row, RvDispatch) == 1);
    applyEnabling();
}

bool frmConnectionProfiles::controlValues(Values& v) const
{
    if (chkStreamType->isChecked()) {
        if (cmbStreamType->currentIndex() < 0)
            return false;
        v.flags |= brennix::CPFStreamType;
        v.stream = cmbStreamType->currentData().toInt();
        v.streamText = cmbStreamType->currentText();
    }
    if (chkQu->isChecked()) {
        if (CmbQu->currentIndex() < 0)
            return false;
        v.flags |= brennix::CPFResolution;
        v.resolution = CmbQu->currentIndex();
        v.resolutionText = CmbQu->currentText();
    }
    // The unit bits follow the unit list whether or not the rate is set.
    v.unit = cbofps->currentText();
    if (cbofps->currentIndex() == 1)
        v.flags |= kPerMinute;
    else if (cbofps->currentIndex() == 2)
        v.flags |= kPerHour;
    if (chkFR->isChecked()) {
        v.flags |= brennix::CPFFrameRate;
        v.frameRate = udFR->value();
    }
    if (chkCompression->isChecked()) {
        v.flags |= brennix::CPFCompression;
        v.compression = udCompression->value();
    }
    v.remote = chkDefForRemote->isChecked();
    v.dispatch = chkDispatcher->isChecked();
    return true;
}

void frmConnectionProfiles::putValues(QTreeWidgetItem* row, C_CxProfile& p, const Values& v)
{
    p.Flags = v.flags;
    p.StreamType = v.stream >= 0 ? static_cast<std::uint8_t>(v.stream) : kNotSet;
    p.Resolution = v.resolution >= 0 ? static_cast<std::uint8_t>(v.resolution) : kNotSet;
    p.FrameRate = v.frameRate >= 0 ? static_cast<std::uint8_t>(v.frameRate) : kNotSet;
    p.Compression = v.compression >= 0 ? static_cast<std::uint8_t>(v.compression) : kNotSet;
    auto set = [&](Column column, RowValue which, int value, const QString& text) {
        row->setText(column, value >= 0 ? text : GetText(550));
        row->setData(0, kValueRole + which, value);
    };
    set(ColStream, RvStream, v.stream, v.streamText);
    set(ColResolution, RvResolution, v.resolution, v.resolutionText);
    set(ColFrameRate, RvFrameRate, v.frameRate, QString::number(v.frameRate) + v.unit);
    set(ColCompression, RvCompression, v.compression, QString::number(v.compression));
    if (v.remote) {
        // At most one profile is the default for remote viewing.
        for (int i = 0; i < lvwCxProfiles->topLevelItemCount(); ++i) {
            QTreeWidgetItem* other = lvwCxProfiles->topLevelItem(i);
            other->setText(ColRemote, yesNo(false));
            other->setData(0, kValueRole + RvRemote, 0);
        }
        for (const auto& profile : record_->CxProfilesCll())
            profile->RemoteDefault = false;
    }
    p.RemoteDefault = v.remote;
    row->setText(ColRemote, yesNo(v.remote));
    row->setData(0, kValueRole + RvRemote, v.remote ? 1 : 0);
    p.Dispatch = v.dispatch;
    row->setText(ColDispatch, yesNo(v.dispatch));
    row->setData(0, kValueRole + RvDispatch, v.dispatch ? 1 : 0);
}

void frmConnectionProfiles::writeLog(std::int32_t id, const QString& name) const
{
    PageEditLogger::writer()(id, QStringList {GetText(859), name, GetText(144), cameraName()}.join(QLatin1Char('\t')));
}

void frmConnectionProfiles::Add()
{
    if (!record_ || txtName->text().trimmed().isEmpty())
        return;
    Values v;
    auto& profiles = record_->CxProfilesCll();
    // A key still held (ids of an earlier opening out of order) moves the
    // new id further down instead of failing.
    while (profiles.contains(profileKey(nextNewId_)))
        --nextNewId_;
    if (!controlValues(v)) {
        // Nothing is added when a value the profile is to set has no entry
        // chosen (a row click that stopped at a value the lists lack).
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                                        GetText(21301), QMessageBox::Ok);
        return;
    }
    auto profile = std::make_shared<C_CxProfile>();
    profile->Nm = txtName->text();
    profile->ProfileId = nextNewId_;
    const QString key = profileKey(nextNewId_);
    profiles.Add(profile, key);
    auto* row = new QTreeWidgetItem(lvwCxProfiles);
    row->setIcon(ColName, profileIcon());
    row->setText(ColName, profile->Nm);
    row->setData(0, kKeyRole, key);
    lvwCxProfiles->setCurrentItem(row);
    putValues(row, *profile, v);
    writeLog(5057, profile->Nm);
    --nextNewId_;
}

void frmConnectionProfiles::Save()
{
    QTreeWidgetItem* row = lvwCxProfiles->currentItem();
    if (!record_ || !row || txtName->text().trimmed().isEmpty())
        return;
    const auto profile = record_->CxProfilesCll().find(rowKey(row));
    Values v;
    if (!profile || !controlValues(v))
        return;
    profile->Nm = txtName->text();
    row->setText(ColName, profile->Nm);
    putValues(row, *profile, v);
    writeLog(5061, profile->Nm);
}

void frmConnectionProfiles::Delete()
{
    QTreeWidgetItem* row = lvwCxProfiles->currentItem();
    if (!record_ || !row || rowKey(row).compare(QLatin1String("k0"), Qt::CaseInsensitive) == 0)
        return;
    const auto profile = record_->CxProfilesCll().find(rowKey(row));
    if (!profile)
        return;
    // Names of the views or recording programs that use the profile; false
    // when the check cannot run, which keeps the profile.
    auto users = [&](const char* sql, QStringList& names) {
        if (!conn_)
            return false;
        mrv::brennix::C_Rcd rcd;
        if (rcd.OpenRcd(mrv::brennix::Sql(sql) << int(record_->DbCamId) << int(profile->ProfileId), *conn_, 3) != 0)
            return false;
        while (!rcd.RECEOF()) {
            names << rcd.Values(0).toString();
            rcd.MoveNext();
        }
        rcd.CloseRcd();
        return true;
    };
    const struct {
        const char* sql;
        int text;
    } checks[] = {
        {"select vr.nm from vr inner join vrcam on vr.cod = vrcam.cvr where vrcam.ccam = ? and vrcam.profileid = ?",
         1136},
        {"select prog.nm from prog inner join progcam on prog.cod = progcam.cpr where progcam.ccam = ? and "
         "progcam.profileid = ?",
         1137},
    };
    try {
        for (const auto& check : checks) {
            QStringList names;
            if (!users(check.sql, names))
                return;
            if (!names.isEmpty()) {
                mrv::login::messageBoxes().show(this, QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                                                GetText(check.text) + QStringLiteral("\n\n") +
                                                    names.join(QStringLiteral(", ")),
                                                QMessageBox::Ok);
                return;
            }
        }
    } catch (const std::exception&) {
        return;
    }
    writeLog(5059, row->text(ColName));
    record_->CxProfilesCll().Remove(rowKey(row));
    delete row;
}

} // namespace mrv::client

/*
 * Edits how one camera's recordings are kept: the folder, an optional key, the time until they
 * expire and what happens to them then. bindCam fills the controls from a camera record and
 * collectCam checks them and writes them back, so bindCam has to run first on the same record. In
 * between, EnableExpiry and optionRule keep the enabled state of the dependent controls in step
 * with the check box and the option buttons, while operator edits go to the edit log.
 * InstallRecordingsPage hands the camera properties window a maker for this page.
 */
#include "settings/frmgrabaciones.h"

#include "MRVFileFolder/MRVBrowseFolder.h"
#include "cameraprops/CameraPropertiesWindow.h"
#include "mrvarchloc/frmAddArchLocation.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "mrv/platform/InstallationFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {
// Gates the archive choice throughout the page: below this version the first option is forced and
// collectCam leaves the record's WhenExpired as it was.
bool archiving() { return mrv::brennix::CGlobal::version() >= 40; }
} // namespace

frmgrabaciones::frmgrabaciones(mrv::brennix::C_DBConnection& db, QWidget* parent) : PropertyPage(parent), db_(db)
{
    setObjectName(QStringLiteral("frmgrabaciones"));
    auto* grid = new QGridLayout(this);
    auto* heading = new QLabel(GetText(118), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, 0, 0, 1, 4);
    txtPath = new QLineEdit(this);
    Command1 = new QPushButton(GetText(308), this);
    grid->addWidget(new QLabel(GetText(119), this), 1, 0);
    grid->addWidget(txtPath, 1, 1, 1, 2);
    grid->addWidget(Command1, 1, 3);
    chkWM = new QCheckBox(GetText(120), this);
    txtWM = new QLineEdit(this);
    txtWM2 = new QLineEdit(this);
    for (QLineEdit* box : {txtWM, txtWM2}) {
        box->setEchoMode(QLineEdit::Password);
        box->setMaxLength(8);
        box->setEnabled(false);
    }
    grid->addWidget(chkWM, 2, 0, 1, 4);
    lblWM = new QLabel(GetText(121), this);
    lblWM2 = new QLabel(GetText(122), this);
    lblWM->setEnabled(false);
    lblWM2->setEnabled(false);
    grid->addWidget(lblWM, 3, 0);
    grid->addWidget(txtWM, 3, 1);
    grid->addWidget(lblWM2, 4, 0);
    grid->addWidget(txtWM2, 4, 1);
    Chk_prdo = new QCheckBox(GetText(123), this);
    grid->addWidget(Chk_prdo, 5, 0, 1, 4);
    // The boxes accept more than bindCam would show for the same time: 40 days are stored as 960
    // hours and come back as 1 month (960 / 720) and 10 days (240 / 24).
    udMonths = new QSpinBox(this);
    udMonths->setRange(0, 250);
    udDays = new QSpinBox(this);
    udDays->setRange(0, 250);
    udHours = new QSpinBox(this);
    udHours->setRange(0, 24);
    int column = 0;
    lblMonths = new QLabel(GetText(124), this);
    lblDays = new QLabel(GetText(125), this);
    lblHours = new QLabel(GetText(126), this);
    for (auto [box, label] : {std::pair{udMonths, lblMonths}, std::pair{udDays, lblDays}, std::pair{udHours, lblHours}}) {
        grid->addWidget(box, 6, column);
        grid->addWidget(label, 7, column++);
    }
    Label6 = new QLabel(GetText(540), this);
    grid->addWidget(Label6, 8, 0, 1, 4);
    optWhenExpired0 = new QRadioButton(GetText(512), this);
    optWhenExpired1 = new QRadioButton(GetText(20113), this);
    optWhenExpired0->setChecked(true);
    cboArchLocations = new QComboBox(this);
    imgNewArchLocation = new QToolButton(this);
    imgNewArchLocation->setText(QStringLiteral("+"));
    grid->addWidget(optWhenExpired0, 9, 0, 1, 4);
    grid->addWidget(optWhenExpired1, 10, 0);
    grid->addWidget(cboArchLocations, 10, 1, 1, 2);
    grid->addWidget(imgNewArchLocation, 10, 3);
    grid->setRowStretch(11, 1);
    // Matches the unchecked Chk_prdo. It has to follow the creation of the controls above, because
    // it reaches the option buttons, the location list and its button through optionRule.
    EnableExpiry(false);

    editLog().watchText(txtPath, [this] { return QStringList{GetText(119), txtPath->text()} + tail(); });
    // The password's place in the entry stays empty.
    editLog().watchText(txtWM, [this] { return QStringList{GetText(121) + QLatin1Char(' ') + GetText(195), QString()} + tail(); });
    editLog().watchCheck(chkWM, [this] { return QStringList{GetText(120)} + tail(); });
    editLog().watchCheck(Chk_prdo, [this] { return QStringList{GetText(123)} + tail(); });
    for (auto [box, first, unit] : {std::tuple{udMonths, 124, 124}, std::tuple{udDays, 123, 125}, std::tuple{udHours, 123, 126}}) {
        QSpinBox* b = box;
        // Plain copies for the lambda, since structured bindings cannot be captured before C++20.
        const int f = first;
        const int u = unit;
        connect(b, &QSpinBox::valueChanged, this, [this, f, u](int value) {
            if (editLog().live())
                editLog().write(5061, QStringList{GetText(f), QString::number(value) + QLatin1Char(' ') + GetText(u)} + tail());
        });
    }
    // After the log's watch: the entry names the folder as stored.
    mrv::client::frmAddArchLocation::FollowShareMounts(txtPath);
    // textEdited fires for typing but not for setText or clear, so emptying the box in bindCam
    // does not count as a new key.
    connect(txtWM, &QLineEdit::textEdited, this, [this] { keyEdited_ = true; });
    connect(chkWM, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{txtWM, txtWM2, lblWM, lblWM2})
            w->setEnabled(on);
    });
    connect(Chk_prdo, &QCheckBox::toggled, this, [this](bool on) { EnableExpiry(on); });
    // clicked is not raised by setChecked, so code that switches the options itself must call
    // optionRule afterwards, as EnableExpiry does.
    connect(optWhenExpired0, &QRadioButton::clicked, this, [this] { optionRule(); });
    connect(optWhenExpired1, &QRadioButton::clicked, this, [this] {
        optionRule();
        if (editLog().live())
            editLog().write(5077, QStringList{GetText(20113) + QLatin1Char(' ') + GetText(540) + QLatin1Char(' ') + GetText(110)} + tail());
    });
    connect(cboArchLocations, &QComboBox::activated, this, [this] {
        if (editLog().live())
            editLog().write(5082, QStringList{GetText(234) + QLatin1Char(' ') + GetText(20113), cboArchLocations->currentText()} + tail());
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        mrv::client::MRVBrowseFolder picker;
        const QString folder = picker.Browse(txtPath->text(), this);
        if (folder.isEmpty())
            return;
        // Text set from code raises no textEdited, so the log is told of the edit explicitly, and
        // only after ApplyShareMounts has had its turn at the path.
        txtPath->setText(folder);
        mrv::client::frmAddArchLocation::ApplyShareMounts(txtPath);
        editLog().editedAndLeft(txtPath);
        txtPath->setFocus();
    });
    connect(imgNewArchLocation, &QToolButton::clicked, this, [this] {
        mrv::client::frmAddArchLocation dialog(db_, this);
        dialog.exec();
        // The list is read again however the dialog ended. Reloading leaves nothing selected, so a
        // location must be picked again before collectCam accepts the archive option.
        LoadArchLocations();
        optionRule();
    });
}

// Closes the log entries of this page with the camera's name. The watchers call it when they build
// an entry, so they use the name from the latest bindCam.
QStringList frmgrabaciones::tail() const { return {GetText(144), camName_}; }

void frmgrabaciones::LoadArchLocations()
{
    cboArchLocations->clear();
    mrv::brennix::C_Rcd rcd;
    // Negative ids stay out of the list; -1 in WhenExpired stands for no archive location. If the
    // query fails, the list is left empty.
    if (rcd.OpenRcd(Sql("select id, nm from archlocations where id>=0 order by nm"), db_, 3) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext())
        cboArchLocations->addItem(rcd.Values(1).toString(), rcd.Values(0).toInt());
    rcd.CloseRcd();
    // A combo box selects its first item by itself when filled. Clearing that keeps a location
    // nobody chose from being stored, as collectCam refuses an index below 0.
    cboArchLocations->setCurrentIndex(-1);
}

void frmgrabaciones::EnableExpiry(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{udMonths, udDays, udHours, lblMonths, lblDays, lblHours})
        w->setEnabled(enabled);
    // Done before optionRule runs, so that it sees the forced option and keeps the location list
    // disabled.
    if (!archiving())
        optWhenExpired0->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Label6, optWhenExpired0, optWhenExpired1})
        w->setEnabled(enabled && archiving());
    optionRule();
}

void frmgrabaciones::optionRule()
{
    // Depends on the check box itself, not on the argument of EnableExpiry, so callers must set
    // Chk_prdo first.
    const bool list = Chk_prdo->isChecked() && optWhenExpired1->isChecked() && archiving();
    cboArchLocations->setEnabled(list);
    imgNewArchLocation->setEnabled(list);
    if (editLog().live())
        editLog().write(optWhenExpired0->isChecked() ? 5077 : 5078,
                        QStringList{GetText(512) + QLatin1Char(' ') + GetText(540) + QLatin1Char(' ') + GetText(110)} + tail());
}

void frmgrabaciones::bindCam(mrv::brennix::C_DBCam& record)
{
    camName_ = record.Nm;
    // An empty path is shown as the Records folder under the installation root. collectCam stores
    // the text of the box, so accepting the page writes that default into the record.
    txtPath->setText(!record.Path.isEmpty()
                         ? record.Path
                         : QDir(QString::fromStdString(mrv::platform::InstallationFolder::root().string())).filePath(QStringLiteral("Records")));
    if (archiving()) {
        LoadArchLocations();
        if (record.WhenExpired == -1) {
            optWhenExpired0->setChecked(true);
        } else {
            optWhenExpired1->setChecked(true);
            // findData gives -1 for an id no longer in the list. Nothing is then selected, and
            // collectCam asks for a location rather than storing a wrong one.
            cboArchLocations->setCurrentIndex(cboArchLocations->findData(record.WhenExpired));
        }
    }
    if (record.rtm <= 0) {
        Chk_prdo->setChecked(false);
    } else {
        Chk_prdo->setChecked(true);
        // rtm counts hours, with a month taken as 720. For 1000 hours this gives 1 month, 280 / 24
        // = 11 days and 1000 % 24 = 16 hours; collectCam adds them up to 1000 again.
        udMonths->setValue(record.rtm / 720);
        udDays->setValue((record.rtm % 720) / 24);
        udHours->setValue(record.rtm % 24);
    }
    // Called directly because toggled is raised only when the check box changes, and the option
    // set above raised no clicked.
    EnableExpiry(Chk_prdo->isChecked());
    // A stored key is never shown: empty boxes keep it.
    chkWM->setChecked(record.Wm);
    txtWM->clear();
    txtWM2->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{txtWM, txtWM2, lblWM, lblWM2})
        w->setEnabled(record.Wm);
    keyEdited_ = false;
}

// Returns 0 once the record is filled and -1 after telling the operator why the page was refused.
std::int16_t frmgrabaciones::collectCam(mrv::brennix::C_DBCam& record)
{
    const auto refuse = [this](const QString& text, const QString& title) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, title, text, QMessageBox::Ok);
        return std::int16_t(-1);
    };
    // Checked first: a refused page leaves the record as it was.
    const bool archive = Chk_prdo->isChecked() && archiving() && optWhenExpired1->isChecked();
    if (archive && cboArchLocations->currentIndex() < 0)
        return refuse(GetText(6409), GetText(905));
    // A key is demanded when one was typed or the record had none. With a stored key and an
    // untouched box neither check below applies and SetWMSC is not called; a key typed and erased
    // again is refused as empty.
    const bool newKey = chkWM->isChecked() && (keyEdited_ || !record.Wm);
    if (newKey && txtWM->text().isEmpty())
        return refuse(GetText(6410), GetText(905));
    if (newKey && txtWM->text() != txtWM2->text())
        return refuse(GetText(1018), GetText(905));

    record.Path = txtPath->text();
    if (Chk_prdo->isChecked()) {
        // The inverse of the split in bindCam. All three boxes at 0 give 0, which bindCam reads as
        // no expiry.
        record.rtm = udMonths->value() * 720 + udDays->value() * 24 + udHours->value();
        if (archiving())
            record.WhenExpired = archive ? cboArchLocations->currentData().toInt() : -1;
    } else {
        record.rtm = 0;
    }
    if (!chkWM->isChecked()) {
        record.Wm = false;
    } else if (newKey) {
        QString key = txtWM->text();
        record.Wm = true;
        record.SetWMSC(key);
    }
    return 0;
}

void InstallRecordingsPage(mrv::brennix::C_DBConnection& db)
{
    // The maker keeps a reference to db, so the connection must outlive its use. Pages are made
    // without a parent, which leaves their ownership to the caller.
    mrv::client::CameraPropertiesWindow::pageMaker(mrv::client::CameraPropertiesWindow::Recordings) = [&db]() -> mrv::client::PropertyPage* {
        return new frmgrabaciones(db);
    };
}

} // namespace mrv::client::settings

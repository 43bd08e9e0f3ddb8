/*
 * Edits the connection settings of a camera or, in a reduced form, of an I/O device. Binding
 * copies the record into the controls and collecting copies them back, so typed values reach the
 * record only through collectCam or collectDev. Stream type, resolution, rate and compression sit
 * in hidden controls whose change handlers update the visible labels and the edit log; only
 * binding, the profile editor and a change of video standard move them. Three flags, userOk_,
 * resolutionsOk_ and profileOk_, together with a selected resolution, decide whether the test
 * button works.
 */
#include "cameraprops/ConnectionPage.h"

#include "cameraprops/StreamTypeList.h"
#include "cameraprops/WizardParts.h"
#include "cameraprops/frmConnectionProfiles.h"

#include "liveviewer/frmVideoTest.h"
#include "mrvclient/CameraTables.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "CHawkridge.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "database/CGlobal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <exception>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetText;

constexpr std::int32_t kListRight = 0x400000;    // sees the camera
constexpr std::int32_t kSettingsRight = 0x10000000; // image settings and the test window
// These two are bits of the default profile's Flags and choose the unit showRate prints; the rate
// itself is not converted.
constexpr std::int32_t kPerMinute = 16;
constexpr std::int32_t kPerHour = 32;

// A port box's value: its number, or `fallback` when it is not one.
std::int32_t portValue(const QLineEdit* box, std::int32_t fallback)
{
    bool ok = false;
    const int value = box->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The name of a stream type code the list does not offer.
QString codeName(std::uint8_t code)
{
    // The low four bits are the stream type and the high four a stream number counted from zero:
    // 0x12 reads "#2" and the name of type 2, while 0x02 reads as the name alone.
    const QString name = modStreamTypes::StreamTypeName(code & 0x0F);
    return (code >> 4) ? QStringLiteral("#%1 %2").arg((code >> 4) + 1).arg(name) : name;
}

} // namespace

ConnectionPage::ConnectionPage(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmred"));
    // Both dialogs of the page are run through this callable, so replacing it changes how they are
    // shown without touching the handlers.
    showModal = [](QDialog& dialog) { dialog.exec(); };

    // The values behind the labels: never shown, changed only by the page.
    cmbStreamType = new QComboBox(this);
    CmbQu = new QComboBox(this);
    udFR = new QSpinBox(this);
    // 30 is only the starting maximum; applyRateLimit replaces it with the model's limit.
    udFR->setRange(0, 30);
    udFR->setValue(5);
    udCompression = new QSpinBox(this);
    udCompression->setRange(0, 100);
    udCompression->setValue(50);
    chkDispatcher = new QCheckBox(QStringLiteral("Dispatcher"), this);
    for (QWidget* w : std::initializer_list<QWidget*> {cmbStreamType, CmbQu, udFR, udCompression, chkDispatcher}) {
        w->setEnabled(false);
        w->hide();
    }

    Label8 = new QLabel(QStringLiteral("129"), this);
    auto* label2 = new QLabel(QStringLiteral("102"), this);
    txt_ip = new QLineEdit(this);
    txt_ip->setReadOnly(true);
    auto* label3 = new QLabel(QStringLiteral("103"), this);
    txt_port = new QLineEdit(this);
    txt_port->setAlignment(Qt::AlignCenter);
    txt_port->setMaxLength(7);
    Label12 = new QLabel(QStringLiteral("940"), this);
    txtRTSP = new QLineEdit(this);
    txtRTSP->setAlignment(Qt::AlignCenter);
    txtRTSP->setMaxLength(7);
    auto* label5 = new QLabel(QStringLiteral("104"), this);
    txt_usr = new QLineEdit(this);
    txt_usr->setMaxLength(20);
    auto* label4 = new QLabel(QStringLiteral("105"), this);
    txt_pwd = new QLineEdit(this);
    txt_pwd->setMaxLength(20);
    txt_pwd->setEchoMode(QLineEdit::Password);
    cmdProfiles = new QPushButton(QStringLiteral("546"), this);
    Label9 = new QLabel(QStringLiteral("429"), this);
    lblStreamType = new QLabel(this);
    Label7 = new QLabel(QStringLiteral("131"), this);
    lblQu = new QLabel(this);
    Label1 = new QLabel(QStringLiteral("130"), this);
    lblFR = new QLabel(this);
    Label10 = new QLabel(QStringLiteral("147"), this);
    lblCompression = new QLabel(this);
    Label11 = new QLabel(QStringLiteral("452"), this);
    optPAL = new QRadioButton(QStringLiteral("PAL"), this);
    optNTSC = new QRadioButton(QStringLiteral("NTSC"), this);
    auto* standards = new QButtonGroup(this);
    standards->addButton(optPAL);
    standards->addButton(optNTSC);
    optPAL->setChecked(true);
    chkInvertAR = new QCheckBox(QStringLiteral("387"), this);
    cmdTest = new QPushButton(QStringLiteral("500"), this);

    auto* grid = new QGridLayout(this);
    grid->addLayout(wizard::titleRow(QStringLiteral("connection"), Label8, "Image1", this), 0, 0, 1, 4);
    grid->addWidget(label2, 1, 0, 1, 2);
    grid->addWidget(label3, 1, 2);
    grid->addWidget(Label12, 1, 3);
    grid->addWidget(txt_ip, 2, 0, 1, 2);
    grid->addWidget(txt_port, 2, 2);
    grid->addWidget(txtRTSP, 2, 3);
    grid->addWidget(label5, 3, 0);
    grid->addWidget(label4, 3, 1);
    grid->addWidget(txt_usr, 4, 0);
    grid->addWidget(txt_pwd, 4, 1);
    grid->addWidget(cmdProfiles, 4, 3);
    grid->addWidget(Label9, 5, 0);
    grid->addWidget(Label7, 5, 1);
    grid->addWidget(Label1, 5, 2);
    grid->addWidget(Label10, 5, 3);
    grid->addWidget(lblStreamType, 6, 0);
    grid->addWidget(lblQu, 6, 1);
    grid->addWidget(lblFR, 6, 2);
    grid->addWidget(lblCompression, 6, 3);
    grid->addWidget(Label11, 7, 0);
    grid->addWidget(optPAL, 7, 1);
    grid->addWidget(optNTSC, 7, 2);
    grid->addWidget(chkInvertAR, 8, 0, 1, 2);
    grid->addWidget(cmdTest, 8, 3);
    grid->setRowStretch(9, 1);

    mrv::lang::mdl_ml::TranslateForm(this);
    if (mrv::brennix::CGlobal::version() < 40)
        cmdProfiles->hide();

    // The inner lambda reads the box and the object's name when it is called, so an entry carries
    // the values of that moment and not those of construction.
    auto boxParts = [this](int caption, QLineEdit* box) {
        return [this, caption, box] { return QStringList {GetText(caption), box->text()} + objectParts(); };
    };
    editLog().watchText(txt_ip, boxParts(102, txt_ip));
    editLog().watchText(txt_port, boxParts(103, txt_port));
    editLog().watchText(txt_usr, boxParts(104, txt_usr));
    editLog().watchText(txtRTSP, boxParts(940, txtRTSP));
    // The password itself never reaches the log.
    editLog().watchText(txt_pwd, [this] { return QStringList {GetText(105), QString()} + objectParts(); });
    for (QLineEdit* box : {txt_ip, txt_port, txt_usr, txt_pwd, txtRTSP})
        box->installEventFilter(this);

    // Index -1 blanks the label but writes no entry, as nothing was chosen.
    connect(CmbQu, &QComboBox::currentIndexChanged, this, [this](int index) {
        showResolution();
        if (index >= 0)
            logLive(5061, QStringList {GetText(131), CmbQu->itemText(index)} + objectParts());
    });
    connect(cmbStreamType, &QComboBox::currentIndexChanged, this, &ConnectionPage::streamSelected);
    connect(udFR, &QSpinBox::valueChanged, this, [this](int value) {
        showRate();
        logLive(5061, QStringList {GetText(130), QString::number(value)} + objectParts());
    });
    connect(udCompression, &QSpinBox::valueChanged, this, [this](int value) {
        lblCompression->setText(QString::number(value));
        logLive(5061, QStringList {GetText(147), QString::number(value)} + objectParts());
    });
    // clicked fires for the operator but not for setChecked, so bindCam can set the standard
    // without running standardClicked; it rebuilds the list and the limit itself.
    connect(optPAL, &QRadioButton::clicked, this, &ConnectionPage::standardClicked);
    connect(optNTSC, &QRadioButton::clicked, this, &ConnectionPage::standardClicked);
    connect(chkInvertAR, &QCheckBox::clicked, this, [this](bool on) {
        editLog().write(on ? 5077 : 5078, QStringList {GetText(387)} + objectParts());
    });
    connect(cmdProfiles, &QPushButton::clicked, this, &ConnectionPage::cmdProfiles_Click);
    connect(cmdTest, &QPushButton::clicked, this, &ConnectionPage::cmdTest_Click);
}

ConnectionPage::~ConnectionPage() = default;

// A connection set on the page takes precedence over the record's own.
mrv::brennix::C_DBConnection* ConnectionPage::connection(const mrv::brennix::C_DBCam& record) const
{
    return conn_ ? conn_ : record.DBConn();
}

// The number is what ResolutionEntries, MaxFR and ShowCamera take as the standard: 1 for NTSC, 0
// for PAL.
std::uint8_t ConnectionPage::standard() const { return optNTSC->isChecked() ? 1 : 0; }

// These parts end each log entry and name the edited object; with no record bound the name is
// empty.
QStringList ConnectionPage::objectParts() const
{
    if (deviceMode_)
        return {QStringLiteral("Net-ZEMB"), DBDev() ? DBDev()->Nm : QString()};
    return {GetText(144), DBCam() ? DBCam()->Nm : QString()};
}

// The value handlers also run when code sets the controls, so they log through this check instead
// of writing directly.
void ConnectionPage::logLive(std::int32_t id, const QStringList& parts)
{
    if (editLog().live())
        editLog().write(id, parts);
}

bool ConnectionPage::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The selection waits for the event loop because the mouse press that gave the focus would
    // otherwise place the cursor afterwards and undo it. With box as the context, the call is
    // dropped if the box is gone by then.
    if (box && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    if (box == txt_port && event->type() == QEvent::KeyPress) {
        // Digits, backspace and blank only; keys without a character (moving,
        // deleting) are no typing and pass.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty()) {
            const QChar c = typed.at(0);
            if (!(c.isDigit() || c == QChar(8) || c == QLatin1Char(' ')))
                return true;
        }
    }
    return PropertyPage::eventFilter(watched, event);
}

void ConnectionPage::setCameraControlsVisible(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*> {Label12, txtRTSP, Label9, lblStreamType, Label7, lblQu, Label1,
                                                       lblFR, Label10, lblCompression, Label11, optPAL, optNTSC,
                                                       chkInvertAR, cmdTest})
        w->setVisible(on);
    // The profiles button is left out of the loop because it also depends on the database
    // generation; showing it with the others would undo the constructor's hiding.
    cmdProfiles->setVisible(on && mrv::brennix::CGlobal::version() >= 40);
}

void ConnectionPage::buildResolutions()
{
    // Clearing and refilling would fire the change handler for selections nobody made. A refilled
    // list silently selects its first entry, so callers set the index they want and call
    // showResolution themselves.
    const QSignalBlocker block(CmbQu);
    CmbQu->clear();
    if (cam_)
        CmbQu->addItems(ResolutionEntries(*cam_, standard()));
    resolutionsOk_ = CmbQu->count() > 0;
}

void ConnectionPage::applyRateLimit()
{
    if (!DBCam())
        return;
    // The limit depends on the standard. With limits of 25 and 30, switching to the lower one cuts
    // a rate of 30 to 25; switching back raises the maximum, but the rate stays 25.
    const int limit = DBCam()->Hawkridge().MaxFR(standard());
    if (udFR->value() > limit)
        udFR->setValue(limit);
    udFR->setMaximum(limit);
}

void ConnectionPage::showRate()
{
    // Without a default profile ("k0") the rate counts as per second. The minute bit is tested
    // first: Flags 16 and a rate of 5 show "5 fpm", Flags 32 "5 fph".
    std::int32_t flags = 0;
    if (DBCam())
        if (const auto k0 = DBCam()->CxProfilesCll().find(QStringLiteral("k0")))
            flags = k0->Flags;
    const QString value = QString::number(udFR->value());
    lblFR->setText((flags & kPerMinute) ? value + QStringLiteral(" fpm")
                   : (flags & kPerHour) ? value + QStringLiteral(" fph")
                                        : value + QLatin1Char(' ') + GetText(135));
}

void ConnectionPage::showResolution() { lblQu->setText(CmbQu->currentText()); }

void ConnectionPage::streamSelected(int index)
{
    // Having no selection must not touch stream_, which may hold a code the list lacks. The code
    // comes from the item's data, not from its position.
    if (index < 0)
        return;
    stream_ = static_cast<std::uint8_t>(cmbStreamType->itemData(index).toInt());
    lblStreamType->setText(cmbStreamType->itemText(index));
    logLive(5061, QStringList {GetText(429), cmbStreamType->itemText(index)} + objectParts());
}

void ConnectionPage::updateTestKey()
{
    userOk_ = false;
    if (mrv::login::CurrentUserIsRoot()) {
        userOk_ = true;
    } else if (DBCam()) {
        // A user without an entry on this camera has no right to test it.
        if (const auto priv = DBCam()->UserPrivCll().find(QStringLiteral("k") + mrv::login::g_UserName)) {
            // Both bits are required: a user with 0x400000 alone fails the comparison with
            // 0x10400000.
            const std::int32_t both = kListRight | kSettingsRight;
            userOk_ = (priv->priv & both) == both;
        }
    }
    // The index check matters to cmdTest_Click, which casts the index to a byte: -1 would become
    // 255. Call this again after changing anything it reads.
    cmdTest->setEnabled(userOk_ && resolutionsOk_ && profileOk_ && CmbQu->currentIndex() >= 0);
}

// The order matters: the driver and the standard come before the resolution list, the list before
// the stored index, and the test button last because it depends on the results.
void ConnectionPage::bindCam(mrv::brennix::C_DBCam& record)
{
    deviceMode_ = false;
    setCameraControlsVisible(true);
    cam_ = modICCTools::NewCam(record.Brand.toUpper());
    cam_->setModel(record.Model());
    cam_->LoadCfgFromDb();
    modICCTools::SetCamFromDBCam(record, *cam_);

    (record.Flags & 2 ? optNTSC : optPAL)->setChecked(true);
    buildResolutions();
    // The limit has to be in place before the stored rate is set, so that the spin box clamps it:
    // with a limit of 15, a stored 25 becomes 15.
    applyRateLimit();
    {
        // Filling the list unblocked would select its first entry and overwrite stream_. The reset
        // to -1 makes the later selection a real change even for entry 0, so streamSelected runs
        // and fills the label.
        const QSignalBlocker block(cmbStreamType);
        FillStreamTypes(*cmbStreamType, StreamTypeList(record.Hawkridge()));
        cmbStreamType->setCurrentIndex(-1);
    }
    txt_ip->setText(record.ip);
    txt_port->setText(QString::number(record.Port));
    txtRTSP->setText(QString::number(record.RTSPPort));
    txt_usr->setText(record.usr);
    txt_pwd->setText(record.Pwd);
    profileOk_ = record.CxProfilesCll().contains(QStringLiteral("k0"));
    // A stored rate above the model's limit is shown and saved at the limit.
    udFR->setValue(record.fs);
    // Setting a control to the value it already has fires no handler, so the rate, compression and
    // resolution labels are refreshed explicitly.
    showRate();
    // A stored 0 counts as not set and shows as 50, which collectCam then writes to the record.
    udCompression->setValue(record.comp == 0 ? 50 : record.comp);
    lblCompression->setText(QString::number(udCompression->value()));
    // An index the list lacks selects nothing and stays as stored.
    CmbQu->setCurrentIndex(record.Qu < CmbQu->count() ? record.Qu : -1);
    showResolution();
    chkInvertAR->setChecked(record.Flags & 1);
    chkDispatcher->setChecked(record.Dispatch);
    // A code the list does not offer (H.265) is kept and shown by its name.
    stream_ = record.stream;
    const int index = FindStreamType(*cmbStreamType, record.stream);
    if (index >= 0)
        cmbStreamType->setCurrentIndex(index);
    else
        lblStreamType->setText(codeName(record.stream));
    updateTestKey();
}

// A device has only address, port and login here. Dropping cam_ also makes cmdTest_Click return
// early, and deviceMode_ switches the object named in the log.
void ConnectionPage::bindDev(mrv::brennix::C_DBIODevice& record)
{
    deviceMode_ = true;
    cam_.reset();
    setCameraControlsVisible(false);
    txt_ip->setText(record.ip);
    txt_port->setText(QString::number(record.Port));
    txt_usr->setText(record.usr);
    txt_pwd->setText(record.Pwd);
}

std::int16_t ConnectionPage::collectCam(mrv::brennix::C_DBCam& record)
{
    record.ip = txt_ip->text();
    record.Port = portValue(txt_port, 80);
    // An RTSP box without a number keeps the stored port, except for ACTI, which gets 6001; the
    // main port falls back to 80 instead.
    bool rtspNumeric = false;
    const int rtsp = txtRTSP->text().trimmed().toInt(&rtspNumeric);
    if (rtspNumeric)
        record.RTSPPort = rtsp;
    else if (record.Brand == QLatin1String("ACTI"))
        record.RTSPPort = 6001;
    record.usr = txt_usr->text();
    record.Pwd = txt_pwd->text();
    record.fs = static_cast<std::uint8_t>(udFR->value());
    // With nothing selected the stored index survives: a Qu of 7 against a list of four entries is
    // left at 7.
    if (CmbQu->currentIndex() >= 0)
        record.Qu = static_cast<std::uint8_t>(CmbQu->currentIndex());
    record.comp = static_cast<std::uint8_t>(udCompression->value());
    record.stream = stream_;
    // Only the two low bits belong to this page, 1 for the inverted aspect ratio and 2 for NTSC.
    // Flags of 13 with the box cleared and NTSC chosen become 12, then 14; the higher bits are
    // kept.
    std::uint8_t flags = record.Flags & ~std::uint8_t(3);
    if (chkInvertAR->isChecked())
        flags |= 1;
    if (optNTSC->isChecked())
        flags |= 2;
    record.Flags = flags;
    record.Dispatch = chkDispatcher->isChecked();
    return 0;
}

std::int16_t ConnectionPage::collectDev(mrv::brennix::C_DBIODevice& record)
{
    record.ip = txt_ip->text();
    record.Port = portValue(txt_port, 80);
    record.usr = txt_usr->text();
    record.Pwd = txt_pwd->text();
    return 0;
}

void ConnectionPage::standardClicked()
{
    // The rebuild loses the selection, so its position is kept and restored if the new list is
    // long enough. Otherwise the first entry stays selected.
    const int remembered = CmbQu->currentIndex();
    buildResolutions();
    applyRateLimit();
    editLog().write(5077, QStringList {GetText(452) + (standard() ? QStringLiteral(":NTSC") : QStringLiteral(":PAL"))} +
                              objectParts());
    if (remembered >= 0 && remembered < CmbQu->count())
        CmbQu->setCurrentIndex(remembered);
    showResolution();
    updateTestKey();
}

void ConnectionPage::cmdProfiles_Click()
{
    auto* record = DBCam();
    if (!record)
        return;
    // A failure ends the handler quietly; what was taken over stays.
    try {
        frmConnectionProfiles editor(this);
        editor.setDBConn(connection(*record));
        editor.DBCam(record);
        editLog().write(5062, QStringList {GetText(546)} + objectParts());
        showModal(editor);
        editLog().write(5081, QStringList {GetText(546)} + objectParts());

        // The profile is read back however the editor was closed, since showModal returns no
        // result. Without a default profile the test button goes off and the page keeps its
        // values.
        const auto k0 = record->CxProfilesCll().find(QStringLiteral("k0"));
        profileOk_ = k0 != nullptr;
        if (!k0) {
            updateTestKey();
            return;
        }
        // Values the default profile does not set keep the page's.
        if (k0->Flags & brennix::CPFStreamType) {
            const int index = FindStreamType(*cmbStreamType, k0->StreamType);
            if (index >= 0)
                cmbStreamType->setCurrentIndex(index);
        }
        // A resolution index beyond the current list is ignored, leaving the selection as it was.
        if ((k0->Flags & brennix::CPFResolution) && k0->Resolution < CmbQu->count())
            CmbQu->setCurrentIndex(k0->Resolution);
        if (k0->Flags & brennix::CPFFrameRate)
            udFR->setValue(k0->FrameRate);
        // The profile may have changed only the unit bits, in which case the spin box fires
        // nothing and the label would keep the old unit.
        showRate();
        if (k0->Flags & brennix::CPFCompression)
            udCompression->setValue(k0->Compression);
        chkDispatcher->setChecked(k0->Dispatch);
        updateTestKey();
    } catch (const std::exception&) {
    }
}

void ConnectionPage::cmdTest_Click()
{
    auto* record = DBCam();
    // The button's state is checked again so that a direct call obeys the same conditions as a
    // click; in device mode there is no cam_ and nothing opens.
    if (!record || !cam_ || !cmdTest->isEnabled())
        return;
    frmVideoTest test(this);
    test.setDBConn(connection(*record));
    test.setWindowTitle(record->Nm);
    // The address and RTSP port as stored (an ONVIF name already resolved),
    // the port and login as typed.
    test.ShowCamera(cam_->Brand(), cam_->Model(), cam_->ip(), portValue(txt_port, 80), txt_usr->text(),
                    txt_pwd->text(), record->num, stream_, static_cast<std::uint8_t>(CmbQu->currentIndex()),
                    static_cast<std::uint8_t>(udFR->value()), static_cast<std::uint8_t>(udCompression->value()),
                    standard(), record->ExtraOptions, record->RTSPPort, chkDispatcher->isChecked());
    editLog().write(5083, QStringList {GetText(500)} + objectParts());
    showModal(test);
    editLog().write(5081, QStringList {GetText(500)} + objectParts());
}

} // namespace mrv::client

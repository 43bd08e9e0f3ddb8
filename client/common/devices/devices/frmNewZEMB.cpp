/*
 * Runs the window that adds a network I/O module or edits a stored one. For a new module, Detect
 * asks the address typed in, DetectionCompleted fills the record m_Dev and makes its driver, and
 * Next swaps the address form for the property pages. ShowDevice loads a stored record and goes
 * straight to those pages. Finish lets the pages write into m_Dev and then stores it, and the sign
 * of its DbDevID decides between adding and updating. Every way out passes through Unloaded, which
 * does its work once.
 */
#include "devices/frmNewZEMB.h"

#include "devices/DeviceDriver.h"
#include "devices/frmIODevProps.h"

#include "cameraprops/FrmNewCam.h"
#include "cameraprops/frmIpInstall.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvclient/mdl_ResJPG.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include "Quillon/C_IODevice.h"
#include "detection/CDevDetect.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// Twips of the window's design, in pixels (15 twips a pixel).
constexpr int px(int twips) { return twips / 15; }

} // namespace

frmNewZEMB::frmNewZEMB(mrv::brennix::C_DBConnection& connection, QWidget* parent)
    : QWidget(parent, Qt::Dialog), db_(connection)
{
    setObjectName(QStringLiteral("frmNewZEMB"));
    // Closing deletes the window, so callers must not use a plain pointer to it after close().
    setAttribute(Qt::WA_DeleteOnClose);
    writeUserLog = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    setWindowTitle(GetTextOrEnglish(647));
    // 8700 x 5670 twips are 580 x 378 pixels.
    setFixedSize(px(8700), px(5670));

    auto* picture = new QLabel(this);
    picture->setGeometry(0, 0, px(2265), px(4860));
    picture->setScaledContents(true);
    picture->setPixmap(mdl_ResJPG::PictureFromResource(QStringLiteral("ZEMBPROPS")));

    frm = new QFrame(this);
    frm->setObjectName(QStringLiteral("frm"));
    frm->setGeometry(px(2265), 0, px(6315), px(4860));
    Picture1 = new QWidget(frm);
    Picture1->setGeometry(0, 0, frm->width(), frm->height());
    auto* grid = new QGridLayout(Picture1);
    auto* title = new QLabel(GetTextOrEnglish(647), Picture1);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 2);
    auto* intro = new QLabel(GetTextOrEnglish(107), Picture1);
    intro->setWordWrap(true);
    grid->addWidget(intro, 1, 0, 1, 2);
    // Adds one row of label and edit box; the event filter put on the box selects its text on
    // focus.
    const auto field = [&](int row, std::int32_t label, const char* name) {
        auto* box = new QLineEdit(Picture1);
        box->setObjectName(QString::fromLatin1(name));
        box->installEventFilter(this);
        grid->addWidget(new QLabel(GetTextOrEnglish(label) + QLatin1Char(':'), Picture1), row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    txt_ip = field(2, 102, "txt_ip");
    txt_port = field(3, 103, "txt_port");
    txt_port->setAlignment(Qt::AlignCenter);
    // Digits and blanks only, as typed keys.
    txt_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), txt_port));
    txt_port->setText(QStringLiteral("80"));
    txt_usr = field(4, 104, "txt_usr");
    txt_usr->setMaxLength(20);
    txt_pwd = field(5, 105, "txt_pwd");
    txt_pwd->setMaxLength(20);
    txt_pwd->setEchoMode(QLineEdit::Password);
    Cmd_detect = new QPushButton(GetTextOrEnglish(307), Picture1);
    Cmd_detect->setObjectName(QStringLiteral("Cmd_detect"));
    grid->addWidget(Cmd_detect, 6, 1, Qt::AlignRight);
    shpModel = new QFrame(Picture1);
    shpModel->setFrameShape(QFrame::Box);
    auto* model = new QGridLayout(shpModel);
    imgModel = new QLabel(shpModel);
    Lbl_mdl = new QLabel(shpModel);
    Lbl_mdl->setObjectName(QStringLiteral("Lbl_mdl"));
    model->addWidget(imgModel, 0, 0);
    model->addWidget(Lbl_mdl, 0, 1);
    grid->addWidget(shpModel, 7, 0, 1, 2);
    shpModel->hide();
    grid->setRowStretch(8, 1);
    connect(Cmd_detect, &QPushButton::clicked, this, [this] { Detect(); });

    // The keys stand 8 pixels below the picture, at 324 + 8 = 332, and end at 358 of the window's
    // 378.
    const int top = px(4860) + 8;
    const auto key = [&](std::int32_t caption, const char* name, int left) {
        auto* b = new QPushButton(GetTextOrEnglish(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, 100, 26);
        return b;
    };
    Command1 = key(331, "Command1", 8);
    // Its caption is longer than the other keys'; the room up to "Back" is free.
    Command1->resize(std::max(Command1->width(), Command1->sizeHint().width()), Command1->height());
    // A key is 100 wide with a gap of 8, hence the steps of 108 from the right edge: in a width of
    // 580 they start at 148, 256, 364 and 472.
    CmdBack = key(303, "CmdBack", width() - 4 * 108);
    Cmd_next = key(304, "Cmd_next", width() - 3 * 108);
    Cmd_end = key(305, "Cmd_end", width() - 2 * 108);
    Cmd_cancel = key(306, "Cmd_cancel", width() - 108);
    CmdBack->setEnabled(false);
    // Next waits for a completed detection and Finish for the properties step.
    Cmd_next->setEnabled(false);
    Cmd_end->setEnabled(false);
    connect(Command1, &QPushButton::clicked, this, [this] { frmIpInstall::ShowDialog(this); });
    connect(Cmd_next, &QPushButton::clicked, this, [this] { Next(); });
    connect(Cmd_end, &QPushButton::clicked, this, [this] { Finish(); });
    connect(Cmd_cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    m_DevDet = std::make_unique<mrv::brennix::CDevDetect>();
    m_DevDet->Dispatcher = QString();
    // Passing this as the context ends the connections together with the window.
    connect(m_DevDet.get(), &mrv::brennix::CDevDetect::DetectionCompleted, this, [this] { DetectionCompleted(); });
    connect(m_DevDet.get(), &mrv::brennix::CDevDetect::DetectionError, this,
            [this](short reason) { DetectionError(reason); });
    m_Dev.setDBConn(&db_);
}

// Runs Unloaded before any member is destroyed, so the property pages are gone before the record
// and the driver they point to.
frmNewZEMB::~frmNewZEMB() { Unloaded(); }

bool frmNewZEMB::eventFilter(QObject* watched, QEvent* event)
{
    // The selection waits for the event loop's next turn, because the mouse press that gave the
    // focus would otherwise place the cursor and clear it. With the box as context, the call is
    // dropped if the box is deleted first.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    return QWidget::eventFilter(watched, event);
}

void frmNewZEMB::log(std::int32_t id, const QString& text)
{
    if (writeUserLog)
        writeUserLog(id, text);
}

// Falls back to 80 when the text is no number: an empty box or "8 0" with a blank inside gives 80,
// while " 8080 " gives 8080.
int frmNewZEMB::portNumber() const
{
    bool ok = false;
    const int port = txt_port->text().trimmed().toInt(&ok);
    return ok ? port : 80;
}

// Reads six hexadecimal parts into the first six bytes and leaves the last two zero:
// "01:02:0A:10:20:FF" gives 1, 2, 10, 16, 32, 255, 0, 0. An empty text is accepted and gives eight
// zeros; fewer than six parts, or a part that is no byte, gives no value. Parts after the sixth
// are ignored.
std::optional<std::array<std::uint8_t, 8>> frmNewZEMB::MacValue(const QString& mac)
{
    std::array<std::uint8_t, 8> bytes{};
    if (mac.isEmpty())
        return bytes;
    const QStringList parts = mac.split(QLatin1Char(':'));
    if (parts.size() < 6)
        return std::nullopt;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const int b = parts[i].trimmed().toInt(&ok, 16);
        if (!ok || b < 0 || b > 255)
            return std::nullopt;
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b);
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Detection.

void frmNewZEMB::SetDetecting(bool on)
{
    // Switches the window between asking and idle; the end of a detection, its error and its
    // cancelling all have to come back here, or the boxes stay read-only.
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    // While a detection runs the same key cancels it and carries the caption of the Cancel key,
    // text 306.
    Cmd_detect->setText(GetTextOrEnglish(on ? 306 : 307));
    Cmd_detect->setProperty("detecting", on ? QStringLiteral(" ") : QString());
    // What the module is asked with stays what the boxes show until it
    // answers.
    for (QLineEdit* box : {txt_ip, txt_port, txt_usr, txt_pwd})
        box->setReadOnly(on);
}

// One key for both directions: a click during a detection cancels it, and otherwise a new one
// starts.
void frmNewZEMB::Detect()
{
    if (detecting()) {
        m_DevDet->Cancel();
        SetDetecting(false);
        return;
    }
    // The address reaches requests and URLs: as in the camera wizard, only
    // an IP address or a host name is taken.
    if (!newcam::IsCameraHost(txt_ip->text().trimmed())) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(21401),
                                        QMessageBox::Ok);
        txt_ip->setFocus();
        return;
    }
    // The boxes are locked before they are read, so they keep showing the values handed to the
    // detector.
    SetDetecting(true);
    m_DevDet->ip = txt_ip->text().trimmed();
    m_DevDet->Port = portNumber();
    m_DevDet->Login = txt_usr->text();
    m_DevDet->password = txt_pwd->text();
    m_DevDet->Detect();
}

void frmNewZEMB::DetectionCompleted()
{
    // Checked before the record is touched: with an unreadable address m_Dev and the Next key stay
    // as they were.
    const auto mac = MacValue(m_DevDet->MAC());
    if (!mac) {
        SetDetecting(false);
        mrv::login::messageBoxes().show(this, QMessageBox::Question, m_DevDet->Model(), GetTextOrEnglish(5327),
                                        QMessageBox::Yes | QMessageBox::No);
        return;
    }
    m_Dev.Brand = m_DevDet->Brand();
    m_Dev.Model = m_DevDet->Model();
    // Copies as many bytes as Id holds, starting with the first address byte; Id must not be
    // larger than the array's eight bytes.
    std::memcpy(&m_Dev.Id, mac->data(), sizeof m_Dev.Id);
    m_Dev.Nm = GetTextOrEnglish(367) + QLatin1Char(' ') + m_Dev.Model;
    // The record takes the connection the module answered on, checked when
    // the detection started, not whatever the boxes hold now.
    m_Dev.ip = m_DevDet->ip;
    m_Dev.Port = m_DevDet->Port;
    m_Dev.usr = m_DevDet->Login;
    m_Dev.Pwd = m_DevDet->password;
    auto& props = m_Dev.DevProps();
    // Brand and model go in before LoadProperties, and the icon number below is read after it.
    props.setBrand(m_Dev.Brand.toStdString());
    props.setModel(m_Dev.Model.toStdString());
    props.LoadProperties();
    // Made once brand, model and connection are in the record, since the driver is built from it.
    m_Driver = MakeDeviceDriver(m_Dev);
    m_Dev.LoadUserPrivs();
    Lbl_mdl->setText(m_Driver->Model());
    // Numbers count from 1: number 1 is entry 0, and a number outside the list shows the general
    // device picture.
    const int icon = props.IconNumber();
    const auto& icons = frmCamIcons::instance().imlCamIcons32;
    imgModel->setPixmap(icon >= 1 && icon <= icons.size()
                            ? icons.at(icon - 1)
                            : mrv::windows::IconTable::icon(QStringLiteral("iodevice")).pixmap(32, 32));
    shpModel->show();
    Cmd_next->setEnabled(true);
    SetDetecting(false);
}

void frmNewZEMB::DetectionError(short reason)
{
    // Reason 2 gives text 5328, reason 3 gives 5333 and any other 5330.
    const std::int32_t text = reason == 2 ? 5328 : reason == 3 ? 5333 : 5330;
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetTextOrEnglish(5329), GetTextOrEnglish(text),
                                    QMessageBox::Ok);
    SetDetecting(false);
}

// ---------------------------------------------------------------------------
// The properties step.

void frmNewZEMB::Next() { ShowPropertiesStep(); }

// Puts the property pages in the place of the address form, both for a detected module and for a
// stored one opened by ShowDevice.
void frmNewZEMB::ShowPropertiesStep()
{
    Cmd_next->hide();
    CmdBack->hide();
    // Off, like the wait cursor on, until the pages are bound; both are undone at the end.
    Cmd_cancel->setEnabled(false);
    setCursor(Qt::WaitCursor);
    frm->hide();
    Command1->hide();
    if (!m_FrmDevProps)
        m_FrmDevProps = new frmIODevProps(db_, this);
    m_FrmDevProps->NewDev = true;
    m_FrmDevProps->setGeometry(frm->geometry());
    m_FrmDevProps->raise();
    // The driver goes in before setDBDev, which hands it to the general page together with the
    // record.
    m_FrmDevProps->setIODev(m_Driver.get());
    m_FrmDevProps->show();
    // The pages get a pointer to this window's own record and write into it; no copy is made.
    m_FrmDevProps->setDBDev(&m_Dev);
    unsetCursor();
    Cmd_end->setEnabled(true);
    Cmd_cancel->setEnabled(true);
}

// Opens a stored device without detection. The title becomes the device's name, and Unloaded later
// tells an edit from an addition by that title.
void frmNewZEMB::ShowDevice(std::int16_t DevID)
{
    m_Dev.LoadDevice(DevID);
    setWindowTitle(m_Dev.Nm);
    m_Driver = MakeDeviceDriver(m_Dev);
    Cmd_end->setText(GetTextOrEnglish(301));
    ShowPropertiesStep();
}

void frmNewZEMB::Finish()
{
    // RefreshData makes the pages write their fields into m_Dev; a result other than 0 stops here,
    // before anything is stored.
    if (!m_FrmDevProps || m_FrmDevProps->RefreshData() != 0)
        return; // the refusing page is shown; the window stays open
    // Kept in a variable because the log entry below needs the answer after the record has been
    // stored: 5108 for a new device, 5109 for a changed one.
    const bool isNew = m_Dev.DbDevID < 0;
    const std::int16_t stored = isNew ? m_Dev.AddDevToDb() : m_Dev.UpdateDev();
    if (stored != 0) {
        // Nothing was written: say why and keep what was typed.
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetTextOrEnglish(901),
                                        GetTextOrEnglish(21903).arg(m_Dev.lastError()), QMessageBox::Ok);
        return;
    }
    log(isNew ? 5108 : 5109, QStringLiteral("Net-ZEMB\t") + m_Dev.Nm);
    // Called before close(), while the window and its record still exist.
    if (saved)
        saved();
    close();
}

void frmNewZEMB::Cancel() { close(); }

void frmNewZEMB::closeEvent(QCloseEvent* event)
{
    Unloaded();
    QWidget::closeEvent(event);
}

// Shared by closeEvent and the destructor, with the flag letting the first call through.
void frmNewZEMB::Unloaded()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // Cancelled before the pages go, so that a running detection is not left to a closing window.
    if (m_DevDet)
        m_DevDet->Cancel();
    if (m_FrmDevProps)
        delete m_FrmDevProps.data(); // its pages go with it (the alarms page ends its program)
    // Gives the parent window its input and focus back, whichever way this window ends.
    if (QWidget* owner = parentWidget()) {
        owner->setEnabled(true);
        owner->activateWindow();
    }
    // The title still being text 647 means that no stored device was opened, so 5069 is written.
    // Otherwise 5081 goes out with the device's number as the last field, such as 7 for device 7.
    if (windowTitle() == GetTextOrEnglish(647))
        log(5069, GetTextOrEnglish(647));
    else
        log(5081, GetTextOrEnglish(272) + QStringLiteral("\tNet-ZEMB\t") + QString::number(m_Dev.DbDevID));
}

} // namespace mrv::client

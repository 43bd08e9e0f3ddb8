/*
 * Plays a stream from settings handed in by the caller and counts the pictures that arrive.
 * ShowCamera copies the settings into a temporary camera record, takes a driver from it, asks for
 * picture size and stream address, starts the control and then sizes the window through
 * imageSize_. Pictures come back as OnNewImage signals that add to pictures_; the timer moves this
 * count into the label and clears it. Where a relay is wanted, setDBConn has to come before
 * ShowCamera.
 */
#include "liveviewer/frmVideoTest.h"

#include "liveviewer/ViewerStream.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WorkArea.h"

#include "CHawkridge.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "database/C_DBConnection.h"
#include "database/PrmSettings.h"

#include "mrv/platform/Redact.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QStyle>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcViewer)

namespace mrv::client {

namespace {
// 915 × 255 twips at 15 twips a pixel.
constexpr int kRateWidth = 61, kRateHeight = 17;
} // namespace

frmVideoTest::frmVideoTest(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Test"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setModal(true);
    IMC = new mrv::camctrl::CMorvaneCamCtrl(this);
    IMC->setNetworkTimeout(10000);
    connect(IMC, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, this, [this] { IMC_OnNewImage(); });
    picFR = new QWidget(this);
    // Without this a child widget leaves its background unpainted, and the black of the palette
    // would not show behind the rate.
    picFR->setAutoFillBackground(true);
    QPalette black = picFR->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    picFR->setPalette(black);
    picFR->setFixedSize(kRateWidth, kRateHeight);
    lblFR = new QLabel(QStringLiteral("0 FPS"), picFR);
    lblFR->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lblFR->font();
    bold.setBold(true);
    lblFR->setFont(bold);
    lblFR->setGeometry(0, 0, kRateWidth, kRateHeight);
    tmrFR = new QTimer(this);
    tmrFR->setInterval(1000);
    connect(tmrFR, &QTimer::timeout, this, [this] { tmrFR_Timer(); });
    // 5445 × 4230 twips.
    resize(363, 282);
}

frmVideoTest::~frmVideoTest() { IMC->Stop(); }

QString frmVideoTest::rateText() const { return lblFR->text(); }

bool frmVideoTest::rateTimerActive() const { return tmrFR->isActive(); }

void frmVideoTest::ShowCamera(const QString& p_Brand, const QString& p_Model, const QString& p_Ip,
                              std::int32_t p_Port, const QString& p_User, const QString& p_Password,
                              std::uint8_t p_Num, std::uint8_t p_Mode, std::uint8_t p_Res, std::uint8_t p_FR,
                              std::uint8_t p_Compression, std::uint8_t p_TVStd, const QString& p_ExtraOptions,
                              std::int32_t p_RTSPPort, bool p_Dispatch)
{
    try {
        // Set on every call, so a relay address from an earlier call does not stay in the control.
        // It takes both the flag and a connection to get one.
        IMC->setDispatcher(p_Dispatch && conn_ ? mrv::brennix::GetPrmDef(*conn_, QStringLiteral("DISPATCHER"), QString())
                                               : QString());
        IMC->setMediaUserName(p_User);
        IMC->setMediaPassword(p_Password);

        // The settings being edited, as a record the driver is made from:
        // the window plays exactly what would be saved.
        mrv::brennix::C_DBCam record;
        record.Brand = p_Brand.toUpper();
        record.setModel(p_Model);
        record.ip = p_Ip;
        record.Port = p_Port;
        record.RTSPPort = p_RTSPPort;
        record.usr = p_User;
        record.Pwd = p_Password;
        record.num = p_Num;
        record.fs = p_FR;
        record.comp = p_Compression;
        record.Flags = p_TVStd ? 2 : 0;
        record.ExtraOptions = p_ExtraOptions;
        auto driver = ViewerStream::DriverFor(record);

        const int icon = record.Hawkridge().IconNumber();
        const QIcon picture = frmCamIcons::instance().Icon(icon);
        setWindowIcon(picture.isNull() ? mrv::windows::IconTable::icon(QStringLiteral("camera-dome")) : picture);

        // The model's default counts its resolutions from 1.
        const std::uint8_t def = driver->GetResDef();
        // 255 asks for the model's default, counted from 1, so a default of 3 becomes index 2; a
        // default of 0 also gives index 0. This index serves the window size, while
        // ViewerStream::For gets p_Res as passed, 255 included.
        const std::uint8_t res = p_Res != 255 ? p_Res : def > 0 ? static_cast<std::uint8_t>(def - 1) : 0;
        imageSize_ = driver->GetResWnd(res, p_TVStd);
        IMC->setBrand(modICCTools::GetCamCtrlBrand(record.Brand));
        // The local stream settings only: the test is of this connection.
        const ViewerStream::Choice stream = ViewerStream::For(*driver, record, p_Mode, p_Res, false);
        if (!stream.url.isEmpty()) {
            IMC->setMediaType(stream.mediaType);
            IMC->setMediaURL(stream.url);
            IMC->Play();
            qCInfo(lcViewer, "stream test: %s", mrv::platform::redact(stream.url.toStdString()).c_str());
        }
    } catch (const std::exception& e) {
        // A failure is logged and goes no further. The sizing below still runs, with whatever
        // imageSize_ holds by then; an empty text leaves the window as it is.
        qCWarning(lcViewer, "stream test: %s", e.what());
    }
    FitToImageSize();
}

void frmVideoTest::FitToImageSize()
{
    // Empty parts are kept so that "640x" yields two parts and fails as a number, while a text
    // with three parts is refused by the count.
    const QStringList parts = imageSize_.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() != 2)
        return;
    bool okW = false, okH = false;
    const int w = parts[0].trimmed().toInt(&okW);
    const int h = parts[1].trimmed().toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return;
    // The widget is the client area: the window system adds its frame,
    // which is not known before it framed this window; the owner's frame
    // stands for it, else a title bar and a few pixels of border.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = mrv::windows::WorkAreaOf(owner ? owner : this);
    const auto frameOf = [](const QWidget* w) { return w->frameGeometry().size() - w->geometry().size(); };
    // Zero until the window system has framed this window, hence the two fallbacks that follow.
    QSize frame = frameOf(this);
    if (frame.isEmpty() && owner)
        frame = frameOf(owner);
    if (frame.isEmpty())
        frame = QSize(8, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    QSize size(w, h);
    const QSize room = area.size() - frame;
    // With a work area of 1024 x 768 and a frame of 8 x 38 the room is 1016 x 730, so 1920 x 1080
    // becomes 1016 x 571. A picture that fits keeps its full size.
    if (area.isValid() && room.isValid() && (size.width() > room.width() || size.height() > room.height()))
        size = size.scaled(room, Qt::KeepAspectRatio);
    setFixedSize(size);
}

void frmVideoTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    mrv::windows::FitIntoWorkAreaOnceFramed(this);
}

void frmVideoTest::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    IMC->setGeometry(rect());
    picFR->move(width() - picFR->width(), picFR->y());
    // The control fills the whole client area, so the rate has to stay above it in the stacking
    // order.
    picFR->raise();
}

void frmVideoTest::IMC_OnNewImage()
{
    // The first picture starts the timer and is counted in its first interval, so the time spent
    // connecting does not lower the first rate.
    if (!tmrFR->isActive())
        tmrFR->start();
    ++pictures_;
}

void frmVideoTest::tmrFR_Timer()
{
    // The interval is one second, so the count is the rate without a division. The timer keeps
    // running, and a stream that stalls drops to 0 FPS.
    lblFR->setText(QStringLiteral("%1 FPS").arg(pictures_));
    pictures_ = 0;
}

} // namespace mrv::client

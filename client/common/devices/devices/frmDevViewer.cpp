/*
 * Loads one I/O device's record, makes a driver for it and turns the device's state stream into
 * two trees of inputs and outputs. ShowDevice needs the database connection and the relay set
 * beforehand; it starts the stream, whose events then arrive in OnNewState, OnConnectionBroken and
 * OnConnectionFailed. The flag connected_ is shared by these handlers and Unloaded, so that the
 * log gets one entry when states begin and one when they end. Child widgets are placed by hand in
 * Form_Resize, which has to run again after a text strip is shown or hidden. Closing and
 * destruction both go through Unloaded, which does its work once.
 */
#include "devices/frmDevViewer.h"

#include "devices/DeviceDriver.h"
#include "devices/IoState.h"

#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/ToolbarStrip.h"
#include "mrvwindows/modAnimWindow.h"

#include "Falloway/CCamQuery.h"
#include "Quillon/C_IODevice.h"
#include "database/CGlobal.h"
#include "mrv/netzemb/MRVNetZEMBControl.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// Pixels from the window's top: the captions fill 17 to 35 and the trees start at 35, right below
// them.
constexpr int kTreesTop = 35;
constexpr int kLabelTop = 17;
constexpr int kTextHeight = 19;
// The device or the service that serves it does not answer.
constexpr std::int32_t kNoStateText = 21977;
constexpr int kToolbarExWidth = 27;
constexpr int kToolbarSlideMs = 200;
// Goes before the device name in this window's log entries, see log().
const QString kDeviceKind = QStringLiteral("Net-ZEMB");

} // namespace

frmDevViewer::frmDevViewer(QWidget* parent, const DevViewerTexts& texts)
    : ShellWindow(QStringLiteral("20002"), parent), texts_(texts)
{
    setObjectName(QStringLiteral("frmDevViewer"));
    // The default writer; as a public member it can be replaced or emptied, and log() then writes
    // nothing.
    writeUserLog = [](std::int32_t id, const QString& entry) { mrv::userlog::gbl_funcs::WriteUserLog(id, entry); };

    const mrv::windows::ToolbarStrip strip(this);
    Cmd = strip.Cmd;
    picToolbar = strip.picToolbar;
    Tlb = strip.Tlb;
    tlbex = strip.tlbex;
    connect(Cmd, &QPushButton::clicked, this, [this] { Cmd_Click(); });

    Label1 = new QLabel(QStringLiteral("648:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("649:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Goes through the addresses of the two members, so that both trees are created with the same
    // setup and the members themselves are filled.
    for (QTreeWidget** tree : {&tvwInputs, &tvwOutputs}) {
        *tree = new QTreeWidget(this);
        (*tree)->setHeaderHidden(true);
        (*tree)->setColumnCount(1);
        (*tree)->setIconSize(QSize(16, 16));
        // Mouse-down beside the nodes leaves nothing selected; mouse-up with
        // the right button opens the tree's menu.
        (*tree)->viewport()->installEventFilter(this);
    }
    tvwInputs->setObjectName(QStringLiteral("tvwInputs"));
    tvwOutputs->setObjectName(QStringLiteral("tvwOutputs"));

    LblSen = new mrv::windows::ElidedLabel(this);
    LblSen->setObjectName(QStringLiteral("LblSen"));
    // Form_Resize takes this fixed height off the space for the trees while the strip is shown.
    LblSen->setFixedHeight(kTextHeight);
    LblSen->setAlignment(Qt::AlignCenter);
    LblSen->setAutoFillBackground(true);
    QPalette black = LblSen->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    LblSen->setPalette(black);
    QFont bold = LblSen->font();
    bold.setBold(true);
    LblSen->setFont(bold);
    // An explicit hide keeps the strip hidden when the window itself is shown, and Form_Resize
    // tests that state through isHidden().
    LblSen->hide();

    // Under the trees while no state comes: why they are empty or greyed.
    lblNoState = new QLabel(this);
    lblNoState->setObjectName(QStringLiteral("lblNoState"));
    lblNoState->setAlignment(Qt::AlignCenter);
    lblNoState->setWordWrap(true);
    lblNoState->setMargin(8);
    lblNoState->setAutoFillBackground(true);
    lblNoState->hide();

    // The flag and the callback are read at the click, because both are set after the constructor
    // has run.
    imgCloseAlarm = mrv::windows::CloseAlarmPicture(this, 16, [this] {
        if (AlarmCamViewer && closeAlarmViewer)
            closeAlarmViewer(hwnd());
    });

    m_CamQuery = std::make_unique<mrv::falloway::CCamQuery>();
    // No dispatcher yet: ShowDevice puts in the relay's once it is known.
    m_CamQuery->setDispatcher(QString());
    m_CamQuery->setBrand(0);

    MRVNetZEMB = new mrv::netzemb::MRVNetZEMBControl(this);
    MRVNetZEMB->OnNewState = [this](const QString& state, int) { OnNewState(state); };
    MRVNetZEMB->OnConnectionBroken = [this] { OnConnectionBroken(); };
    MRVNetZEMB->OnConnectionFailed = [this] { OnConnectionFailed(); };

    BuildToolbars();
    // Runs after the labels and toolbars exist, since it is handed the whole form.
    mrv::lang::mdl_ml::TranslateForm(this);
    mrv::windows::modAnimWindow::HookAnimWindow(picToolbar);
    BuildPopupMenus();
    resize(324, 277);
}

// Covers a window destroyed without a close event; after a normal close this call returns at once.
// The members are still alive here, so the panel, the query and the stream can be ended in order.
frmDevViewer::~frmDevViewer() { Unloaded(); }

QString frmDevViewer::text(std::int32_t number) const { return GetTextOrEnglish(number); }

bool frmDevViewer::isVirtualModule() const
{
    return m_DBDev.Model.toUpper() == QLatin1String("MORVANE VIRTUAL ZEMB");
}

// Joins the entry with tabs: action "StretchWindow" gives "StretchWindow", "Net-ZEMB" and the
// device name, while an empty action leaves out the first field and its tab.
void frmDevViewer::log(std::int32_t id, const QString& action)
{
    QString entry;
    if (!action.isEmpty())
        entry = action + QLatin1Char('\t');
    entry += kDeviceKind + QLatin1Char('\t') + m_DBDev.Nm;
    if (writeUserLog)
        writeUserLog(id, entry);
}

void frmDevViewer::send(const QString& url)
{
    // Sent on the query's worker; the viewer takes no answer and no error.
    if (!url.isEmpty() && m_CamQuery)
        m_CamQuery->Execute(url);
}

// ---------------------------------------------------------------------------
// Toolbars and layout.

void frmDevViewer::BuildToolbars()
{
    const auto add = [this](QToolBar* bar, const QString& key, const QString& tip, bool checkable) {
        QAction* a = bar->addAction(mrv::windows::IconTable::icon(key, QStringLiteral("viewer")), tip);
        // The key doubles as the object name, by which button() finds the action again.
        a->setObjectName(key);
        a->setToolTip(tip);
        a->setCheckable(checkable);
        // The key is captured by value: the reference handed to this lambda ends long before the
        // click.
        connect(a, &QAction::triggered, this, [this, key] { ButtonClick(key); });
        return a;
    };
    // The "fix" key starts checked without a call to FixKey, as setChecked does not emit
    // triggered.
    add(tlbex, QStringLiteral("tools"), text(505), true)->setVisible(false);
    add(tlbex, QStringLiteral("fix"), text(506), true)->setChecked(true);
    // Of the main toolbar only "stretch" is shown; the other keys are the
    // camera viewer's and stay hidden here.
    for (const mrv::windows::ViewerKey& k :
         mrv::windows::ViewerKeys(mrv::windows::ViewerToolbar::Device, mrv::brennix::CGlobal::version())) {
        const QString& key = k.key;
        QAction* a = add(Tlb, key, k.tip, k.checkable);
        a->setVisible(key == QLatin1String("stretch"));
        if (key == QLatin1String("stop"))
            a->setEnabled(false);
        // Without an audio output the key is disabled; this is tested once, while the toolbar is
        // built.
        if (key == QLatin1String("audio"))
            a->setEnabled(!QMediaDevices::audioOutputs().isEmpty());
    }
    tlbex->setFixedWidth(kToolbarExWidth);
}

QAction* frmDevViewer::button(const QString& key) const
{
    // The main toolbar is searched first, so its action would win if both bars held the same key.
    for (QToolBar* bar : {Tlb, tlbex})
        for (QAction* a : bar->actions())
            if (a->objectName() == key)
                return a;
    return nullptr;
}

void frmDevViewer::ButtonClick(const QString& key)
{
    if (key == QLatin1String("fix")) {
        // A click has already toggled the checkable action when triggered arrives, so isChecked()
        // is the new state. A direct call of ButtonClick toggles nothing and applies the state as
        // it stands.
        FixKey(button(key)->isChecked());
    } else if (key == QLatin1String("stretch")) {
        CropWnd();
        log(5077, QStringLiteral("StretchWindow"));
    } else if (key == QLatin1String("activations")) {
        ShowActivationsPanel();
    }
}

void frmDevViewer::FixKey(bool docked)
{
    // The alarm console's copy stays a free window; the key only reports.
    if (AlarmCamViewer)
        return;
    setChkTopSt(docked);
    // Docking is logged as 5077 and floating as 5078.
    log(docked ? 5077 : 5078, text(506));
}

void frmDevViewer::Cmd_Click()
{
    const bool show = !mrv::windows::modAnimWindow::Showing(picToolbar);
    // Raised before it slides in, so that the strip runs over the captions and trees and not
    // behind them.
    if (show)
        picToolbar->raise();
    mrv::windows::modAnimWindow::Slide(picToolbar, show, kToolbarSlideMs);
    if (show) {
        Tlb->update();
        tlbex->update();
    }
}

void frmDevViewer::CropWnd()
{
    // State 2 is left for state 0 first, so that the size below applies to a normal window.
    if (WindowState() == 2)
        setWindowState(0);
    // The design size in twips at 15 a pixel: 4860 / 15 = 324 and 4155 / 15 = 277.
    resizeClient(QSize(4860 / 15, 4155 / 15));
    // Called directly, because no resize event comes when the window already has this size.
    Form_Resize();
}

void frmDevViewer::ShowSens(const QString& caption, std::uint8_t ex)
{
    // With another value of ex the strip keeps its text and its visibility; the layout is done
    // either way.
    if (ex == 0) {
        LblSen->setWholeText(caption);
        LblSen->show();
    }
    Form_Resize();
}

void frmDevViewer::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    Form_Resize();
}

// Places the children from the bottom up: the caption strip first, then the no-state text, and the
// trees get what is left. At 324 x 277 with both strips hidden, the trees are 162 wide and 277 -
// 35 = 242 high; a shown 19-pixel strip leaves 223. isHidden() is used because it holds even
// before the window is on screen, when isVisible() would be false for all children.
void frmDevViewer::Form_Resize()
{
    const int w = width();
    const int h = height();
    // The alarm console's copy keeps the top right corner free for its close picture.
    const int cmdWidth = std::max(0, w - (AlarmCamViewer ? imgCloseAlarm->width() : 0));
    Cmd->setGeometry(0, 0, cmdWidth, Cmd->height());
    picToolbar->setGeometry(0, Cmd->height(), cmdWidth, picToolbar->height());
    Tlb->setGeometry(0, 0, std::max(0, cmdWidth - tlbex->width() - 2), picToolbar->height());
    tlbex->setGeometry(std::max(0, cmdWidth - tlbex->width()), 0, tlbex->width(), picToolbar->height());
    const int textBottom = h - (LblSen->isHidden() ? 0 : LblSen->height());
    // The reason for a missing state stands under the trees, which keep
    // the nodes of the last state read.
    const int noState = lblNoState->isHidden() ? 0 : std::min(lblNoState->heightForWidth(w), textBottom - kTreesTop);
    const int bottom = textBottom - std::max(0, noState);
    const int half = w / 2;
    tvwInputs->setGeometry(0, kTreesTop, half, std::max(0, bottom - kTreesTop));
    // The right tree takes w - half, so an odd width loses no pixel: 325 gives 162 and 163.
    tvwOutputs->setGeometry(half, kTreesTop, std::max(0, w - half), std::max(0, bottom - kTreesTop));
    Label1->setGeometry(1, kLabelTop, half - 1, kTreesTop - kLabelTop);
    Label2->setGeometry(half + 1, kLabelTop, std::max(0, w - half - 1), kTreesTop - kLabelTop);
    LblSen->setGeometry(0, h - LblSen->height(), w, LblSen->height());
    lblNoState->setGeometry(0, bottom, w, std::max(0, noState));
    imgCloseAlarm->move(w - imgCloseAlarm->width(), 0);
    imgCloseAlarm->setVisible(AlarmCamViewer);
    // The toolbar strip overlaps the area of the captions and trees and has to stay on top after
    // each layout.
    picToolbar->raise();
}

// ---------------------------------------------------------------------------
// Showing a device.

std::int16_t frmDevViewer::ShowDevice(std::int16_t id)
{
    if (!db_)
        return -1;
    // The record needs its connection before LoadDevice can read from the database.
    m_DBDev.setDBConn(db_);
    // An unknown code opens nothing: the opener then drops the window.
    if (m_DBDev.LoadDevice(id) != 0 || m_DBDev.DbDevID != id)
        return -1;
    Cod = id;

    // The operator client has no relay mode (the defaults); the alarm
    // console's copy takes its command line's.
    m_Dev = MakeDeviceDriver(m_DBDev, relay);
    m_CamQuery->setDispatcher(relay.dispatcher());

    setWindowTitle(m_DBDev.Nm);
    auto& props = m_DBDev.DevProps();
    // The model's picture when the model icon list has one; the model
    // library numbers its device models past its pictures, so those show
    // the suite's device picture.
    const int icon = props.IconNumber();
    const auto& icons = frmCamIcons::instance().imlCamIcons32;
    setWindowIcon(icon >= 1 && icon <= icons.size() ? QIcon(icons.at(icon - 1))
                                                     : mrv::windows::IconTable::icon(QStringLiteral("iodevice")));

    // The control is set up from the driver before Play, since Play starts the stream with that
    // setup.
    SetUpStateControl(*MRVNetZEMB, *m_Dev, relay.dispatcher());
    MRVNetZEMB->Play();

    inputsTag_ = outputsTag_ = iostate::SeedTag(props.InputsPerModule(), props.ModuleCount());
    return 0;
}

// ---------------------------------------------------------------------------
// The state stream.

void frmDevViewer::OnNewState(const QString& state)
{
    QString inputs, outputs;
    // A record that cannot be split is dropped whole: trees, no-state text and connected_ stay as
    // they were.
    if (!iostate::SplitRecord(state, &inputs, &outputs))
        return;
    UpdateInputs(inputs);
    UpdateOutputs(outputs);
    for (QTreeWidget* tree : {tvwInputs, tvwOutputs})
        if (!tree->isEnabled())
            tree->setEnabled(true);
    if (!lblNoState->isHidden()) {
        // Hiding the text does not move the trees; the layout call gives them its space back.
        lblNoState->hide();
        Form_Resize();
    }
    // Logged for the first state after a start or a break, not for every record.
    if (!connected_) {
        connected_ = true;
        log(5075, QString());
    }
}

void frmDevViewer::ShowNoState()
{
    // The control keeps trying by itself: the text stays until a state
    // comes.
    lblNoState->setText(text(kNoStateText));
    lblNoState->show();
    Form_Resize();
}

// Greys the trees but keeps their nodes, so the last known state stays readable. The entry 5076 is
// written just when 5075 went before it, which keeps the two paired however often this event
// comes.
void frmDevViewer::OnConnectionBroken()
{
    tvwInputs->setEnabled(false);
    tvwOutputs->setEnabled(false);
    ShowNoState();
    if (connected_) {
        connected_ = false;
        log(5076, QString());
    }
}

// Writes no log entry and leaves connected_ alone, unlike a broken connection.
void frmDevViewer::OnConnectionFailed()
{
    tvwInputs->setEnabled(false);
    tvwOutputs->setEnabled(false);
    ShowNoState();
}

// ---------------------------------------------------------------------------
// Closing.

void frmDevViewer::closeEvent(QCloseEvent* event)
{
    Unloaded();
    // Unloaded has already run, so the listener hears of a viewer whose stream is stopped. The
    // flag keeps a second close event from reporting again.
    if (!AlarmCamViewer && closingViewer && !closingReported_) {
        closingReported_ = true;
        closingViewer(hwnd(), 4);
    }
    ShellWindow::closeEvent(event);
}

void frmDevViewer::Unloaded()
{
    if (unloaded_)
        return;
    // Set before the work begins, so a call that comes back here during the teardown returns at
    // once.
    unloaded_ = true;
    // The panel first: what it raises as it closes still goes out.
    closePanel();
    if (m_CamQuery)
        m_CamQuery->Cancel();
    if (MRVNetZEMB)
        MRVNetZEMB->Stop();
    // Closing while connected writes the 5076 entry that a broken connection would have written.
    if (connected_) {
        connected_ = false;
        log(5076, QString());
    }
}

} // namespace mrv::client

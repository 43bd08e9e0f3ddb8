/*
 * Plays a view's cameras in a window of cells, and cycles, tours or rotates them by timer. Three
 * numberings meet here: a cell names its control in m_Cells[].Ctl, ctlCamera_ gives the camera a
 * control plays, and m_Cams holds the cameras; captions in lbl go by cell. Start checks the
 * password, loads the view, gives the first cameras to the controls and starts the timers. With
 * more cameras than cells, Tm_Timer connects the next camera in a hidden standby control and
 * TmOut_Timer swaps it into the cell. ArrangeCells turns the mapping into geometry, and Unloaded
 * stops everything once.
 */
#include "views/frmVr.h"

#include "cameramanager/CamMngCommands.h"
#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include "Falloway/CCamQuery.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "mrv/makes/CameraMakes.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "records/UserPrivileges.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mrv::client {

using mrv::camctrl::CMorvaneCamCtrl;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

// Pixels of a fraction of the area, to the nearest integer (halves to even).
int toPixels(double value) { return static_cast<int>(std::nearbyint(value)); }

// The caption comes from a menu text, so its mnemonic mark is taken out before it goes into a log
// line.
QString openText() { return GetTextOrEnglish(317).remove(QLatin1Char('&')); }

} // namespace

// One set of hooks serves every view window. It is created on first use, and a hook left unset is
// skipped by the code that would call it.
ViewWindowHooks& frmVr::Hooks()
{
    static ViewWindowHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------
// Loading the window

frmVr::frmVr(QWidget* parent)
    : ShellWindow(GetTextOrEnglish(20003), parent),
      strip_(this, [this](const QString& key, bool down) { keyClicked(key, down); },
             [this] { imgCloseFS_Click(); })
{
    build();
    // Half the main window's area wide, at 4:3.
    if (QMdiArea* area = dockArea()) {
        // A main area 1600 pixels wide gives a window of 800 by 600. Without an area, or with one
        // that has no width yet, the window keeps its default size.
        const int w = area->viewport()->width() / 2;
        if (w > 0)
            resizeFrame(QSize(w, toPixels(w * 0.75)));
    }
}

// Sets no size of its own and does not call setIsSalvo; both are left to the owner.
frmVr::frmVr(QWidget* parent, Embedded)
    : ShellWindow(GetTextOrEnglish(20003), parent, Embedded::Yes),
      strip_(this, [this](const QString& key, bool down) { keyClicked(key, down); },
             [this] { imgCloseFS_Click(); })
{
    build();
}

// Runs from both constructors and needs strip_ to exist already. It creates control 0 and label 0,
// which is why LoadLayoutControls starts at 1.
void frmVr::build()
{
    writeUserLog = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    m_CamQuery = std::make_unique<mrv::falloway::CCamQuery>();
    Tm = new ViewTimer(this);
    TmOut = new ViewTimer(this, 1000);
    TmRotate = new ViewTimer(this);
    connect(Tm, &ViewTimer::Timer, this, [this] { Tm_Timer(); });
    connect(TmOut, &ViewTimer::Timer, this, [this] { TmOut_Timer(); });
    connect(TmRotate, &ViewTimer::Timer, this, [this] { TmRotate_Timer(); });
    connect(strip_.Cmd, &QPushButton::clicked, this, [this] { Cmd_Click(); });

    // The design-time control and label of cell 0, hidden until a view is
    // there to show.
    newControl()->hide();
    newLabel()->hide();
    strip_.Cmd->hide();
}

// Covers a window destroyed without a close event. The timers and controls are child objects and
// still exist while this body runs.
frmVr::~frmVr() { Unloaded(); }

// Belongs before Start, which reads the flag to decide on showing the strip and on closing a
// refused window.
void frmVr::setIsSalvo(bool on)
{
    m_isSalvo = on;
    if (on) {
        strip_.Cmd->hide();
        strip_.picToolbar->hide();
    }
}

// `down` is the button's new state: play and rotate switch their timers on or off with it. Full
// screen ignores it, since leaving that mode goes through imgCloseFS_Click.
void frmVr::keyClicked(const QString& key, bool down)
{
    if (key == QLatin1String("fix")) {
        // Embedded in a salvo, the salvo window docks and floats.
        if (!m_isSalvo)
            setChkTopSt(down);
        return;
    }
    const QString nameText = QLatin1Char('\t') + GetTextOrEnglish(640) + QLatin1Char('\t') + m_Nm;
    if (key == QLatin1String("fullscreen")) {
        SetFullScreen(true);
        logView(5077, GetTextOrEnglish(434) + QLatin1Char(' ') + openText() + nameText);
    } else if (key == QLatin1String("play") || key == QLatin1String("rotate")) {
        (key == QLatin1String("play") ? Tm : TmRotate)->setEnabled(down);
        logView(down ? 5083 : 5084, GetTextOrEnglish(5100) + QLatin1Char(' ') + openText() + nameText);
    }
}

QAction* frmVr::button(const QString& key) const { return strip_.button(key); }

bool frmVr::Tlb_ButtonClick(const QString& key) { return strip_.click(key); }

// Appends to CamImg, ctlCamera_ and ctlImages_ together, so one index fits all three. The signal
// handlers capture that index, so controls must not be removed or reordered while the window
// lives.
CMorvaneCamCtrl* frmVr::newControl()
{
    const int index = static_cast<int>(CamImg.size());
    auto* c = new CMorvaneCamCtrl(this);
    c->setAutoStart(-1);
    c->setReconnect(-1);
    c->setNetworkTimeout(30000);
    c->setAudio(0);
    c->setVolume(100);
    c->setMute(0);
    c->setOverlay(-1);
    c->setRenderMode(1);
    c->setAudioPlayback(-1);
    c->hide();
    connect(c, &CMorvaneCamCtrl::OnNewImage, this, [this, index] { ++ctlImages_[static_cast<std::size_t>(index)]; });
    // The control retries by itself; the picture tells the operator why the
    // cell shows no video meanwhile.
    connect(c, &CMorvaneCamCtrl::OnConnectionBroken, this, [c] { gbl_funcs::SetCamBackground(*c, 1); });
    connect(c, &CMorvaneCamCtrl::OnConnectionFailed, this, [c] { gbl_funcs::SetCamBackground(*c, 2); });
    connect(c, &CMorvaneCamCtrl::OnDoubleClick, this, [this, index](int, int, int, int) { OnDoubleClick(index); });
    connect(c, &CMorvaneCamCtrl::OnInfo, this, [this, index](short, const QVariant&) { OnInfo(index); });
    CamImg.push_back(c);
    // -1 marks a control that plays no camera.
    ctlCamera_.push_back(-1);
    ctlImages_.push_back(0);
    return c;
}

// A label belongs to a cell and stays there; when a camera moves, its caption text is copied
// instead. The fixed height is what ArrangeCells takes off the cell for the picture.
QLabel* frmVr::newLabel()
{
    auto* l = new QLabel(this);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    l->setAutoFillBackground(true);
    QFont f = l->font();
    f.setPointSizeF(6.75);
    l->setFont(f);
    l->setFixedHeight(kLabelHeight);
    l->hide();
    lbl.push_back(l);
    return l;
}

// This and the lookups below accept any number: out of range they give null, -1 or 0, so callers
// can test the result instead of the index.
CMorvaneCamCtrl* frmVr::control(int index) const
{
    return index >= 0 && index < controlCount() ? CamImg[static_cast<std::size_t>(index)] : nullptr;
}

QLabel* frmVr::label(int index) const
{
    return index >= 0 && index < static_cast<int>(lbl.size()) ? lbl[static_cast<std::size_t>(index)] : nullptr;
}

CMorvaneCamCtrl* frmVr::cellControl(int cell) const
{
    // The way through Ctl matters: after the first swap or rotation a cell's number and its
    // control's number differ.
    return cell >= 0 && cell < cellCount() ? control(m_Cells[cell].Ctl) : nullptr;
}

int frmVr::controlCamera(int index) const
{
    // An idle control and an index out of range both give -1.
    return index >= 0 && index < controlCount() ? ctlCamera_[static_cast<std::size_t>(index)] : -1;
}

int frmVr::imagesOf(int index) const
{
    return index >= 0 && index < controlCount() ? ctlImages_[static_cast<std::size_t>(index)] : 0;
}

mrv::brennix::C_DBConnection* frmVr::connection() const
{
    // A connection set on this window goes before the shared hook. The result can be null, and the
    // callers test for it.
    if (db_)
        return db_;
    return Hooks().connection ? Hooks().connection() : nullptr;
}

QString frmVr::userName() const
{
    if (!userName_.isEmpty())
        return userName_;
    return mrv::login::g_UserName;
}

void frmVr::logView(std::int32_t id, const QString& text)
{
    if (writeUserLog)
        writeUserLog(id, text);
}

// ---------------------------------------------------------------------------
// Starting the cameras

// A view opened from a salvo, a map or a saved desktop asks its access
// password as the camera manager does (which unlocks it for the run, so a
// view opened from there is not asked twice).
bool frmVr::checkAccessPassword()
{
    if (!mrv::login::g_UsersOn || mrv::login::IsRootUser(userName()))
        return true;
    // A view whose row cannot be read (the database busy, the view deleted
    // meanwhile) is not opened: its password cannot be checked.
    mrv::brennix::C_DBConnection* db = connection();
    if (!db)
        return false;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select rs,nm from vr where cod=?") << static_cast<int>(Cod), *db, 3) != 0 ||
        rcd.RECEOF()) {
        rcd.CloseRcd();
        return false;
    }
    const QString rs = rcd.Values(0).toString();
    const QString nm = rcd.Values(1).toString();
    rcd.CloseRcd();
    // NULL and empty text both mean that the view has no password, so nothing is asked.
    if (rs.isEmpty())
        return true;
    const QString key = cammng::UnlockKey(QLatin1Char('G'), Cod, rs);
    if (cammng::IsUnlocked(key))
        return true;
    const QString typed = Hooks().askPassword ? Hooks().askPassword(nm) : QString();
    if (!cammng::SamePassword(typed, rs))
        return false;
    // Remembered only after a correct entry, so a refused one leads to the question again next
    // time.
    cammng::AddUnlocked(key);
    return true;
}

// Cod must be set first, since the password check and the loading both go by it. The order inside
// matters as well: cells are loaded before controls are made for them, and cameras are assigned
// before the cells are arranged.
void frmVr::Start()
{
    started = true;
    mrv::brennix::C_DBConnection* db = connection();
    if (!db)
        return;
    if (!checkAccessPassword()) {
        // The closing is queued, so that the caller of Start gets control back before the window
        // goes.
        refused_ = true;
        // The salvo moves on at its next step; a window of its own goes.
        if (!m_isSalvo)
            QTimer::singleShot(0, this, [this] { Unload(); });
        return;
    }

    ViewLoad load(*db);
    load.user = userName_;
    load.unloadPending = [this] { return m_UnloadPending; };
    // A close event that arrives while this is set is just noted in m_UnloadPending. Closing at
    // once would pull the window away from under the load still running in this method.
    loading_ = true;
    load.LoadViewRow(Cod);
    setWindowTitle(QStringLiteral("Loading..."));
    const bool loaded = load.LoadViewCameras(Cod);
    loading_ = false;
    m_Nm = load.Nm;
    m_Tm = load.Tm;
    m_Cams = load.Cams;
    m_EntryCount = load.EntryCount;
    setWindowTitle(m_Nm);
    // Comes before the test of `loaded`, so a postponed close is carried out even when the loading
    // failed.
    if (m_UnloadPending) {
        Unload();
        return;
    }
    if (!loaded)
        return;
    if (!m_isSalvo)
        strip_.Cmd->show();
    logView(5075, openText() + QLatin1Char(' ') + GetTextOrEnglish(640) + QLatin1Char('\t') + m_Nm);

    load.LoadLayoutCells();
    m_Cells = load.Cells;
    LoadLayoutControls();

    const CycleTime cycle = CycleTimeOf(m_Tm);
    Tm->setInterval(cycle.intervalMs);
    m_StepMinutes = cycle.stepMinutes;
    m_TimerSecs = cycle.timerSecs();
    // The setting is read if it will be used: in remote mode, or below as soon as one camera asks
    // for the dispatcher.
    dispatcher_ = ViewerStream::RemoteMode() ? mrv::brennix::GetPrmDef(*db, QStringLiteral("DISPATCHER"), QString())
                                             : QString();
    if (!ViewerStream::RemoteMode())
        for (const VrCam& cam : m_Cams)
            if (cam.Dispatch) {
                dispatcher_ = mrv::brennix::GetPrmDef(*db, QStringLiteral("DISPATCHER"), QString());
                break;
            }

    // Six cameras on four cells cycle: cameras 0 to 3 are shown, control 4 becomes the standby and
    // m_CurCam starts at 4. Three cameras on four cells do not: all three are shown and one cell
    // gets no camera.
    const int cells = cellCount();
    const int cams = camCount();
    const bool cycling = cams > cells;
    const int shown = cycling ? cells : cams;
    for (int i = 0; i < shown; ++i) {
        VrCam& cam = m_Cams[i];
        lbl[static_cast<std::size_t>(i)]->setText(cam.Nm);
        lbl[static_cast<std::size_t>(i)]->setToolTip(cam.Nm);
        // A cycling view shows the waiting picture until video comes; a
        // fixed one the control's empty picture.
        if (cycling)
            gbl_funcs::SetCamBackground(*CamImg[static_cast<std::size_t>(i)], 0);
        PrepareCamCtrl(i, i, false);
        lbl[static_cast<std::size_t>(i)]->show();
        cam.ShownSince = QDateTime::currentDateTime();
        cam.Shown = true;
        // Preset 0 is sent at once, so CurPreset, the next one to send, starts at 1.
        if (cam.PresetCount > 0) {
            SendViewPreset(i, 0);
            cam.CurPreset = 1;
        }
    }
    if (cycling) {
        // The cells use controls 0 to cells - 1, so the standby gets the next index. An extra
        // control that already exists is used again.
        if (controlCount() == cells) {
            CMorvaneCamCtrl* spare = newControl();
            spare->setNetworkTimeout(30000);
        }
        m_SpareCtl = cells;
        Tm->setEnabled(true);
    } else {
        // This sets the pace but does not start the rotation; the rotate button does that.
        TmRotate->setInterval(Tm->interval());
        // Only preset tours cycle a view whose cameras all fit.
        if (m_EntryCount > cams)
            Tm->setEnabled(true);
    }
    m_MinutesLeft = m_StepMinutes;
    m_CurCam = shown;
    m_CurCell = 0;
    // Rotation is offered for a fixed view and play for a cycling one, because both rearrange
    // which control a cell shows.
    if (cycling) {
        button(QStringLiteral("rotate"))->setEnabled(false);
        button(QStringLiteral("play"))->setChecked(true);
    } else {
        button(QStringLiteral("play"))->setEnabled(false);
    }
    // New controls are created hidden. This gives them their places and shows those that have an
    // address.
    ArrangeCells();
}

void frmVr::LoadLayoutControls()
{
    // Existing controls and labels are kept, and just the missing ones are added.
    for (int k = 1; k < cellCount(); ++k) {
        if (k >= controlCount()) {
            CMorvaneCamCtrl* c = newControl();
            c->setNetworkTimeout(10000);
        }
        if (k >= static_cast<int>(lbl.size()))
            newLabel();
    }
}

// Gives control k the camera c; neither index is checked here. resetFilters is for a control that
// has played another camera. The first filling in Start passes false because its controls are
// fresh.
void frmVr::PrepareCamCtrl(int k, int c, bool resetFilters)
{
    CMorvaneCamCtrl* ctl = CamImg[static_cast<std::size_t>(k)];
    const VrCam& cam = m_Cams[c];
    ctl->setNetworkTimeout(10000);
    ctl->setMediaUserName(cam.Usr);
    ctl->setMediaPassword(cam.Pwd);
    if (!cam.MediaType.isEmpty())
        ctl->setMediaType(cam.MediaType);
    ctl->setBrand(modICCTools::GetCamCtrlBrand(cam.Brand));
    // Equalizing goes first: a camera with both corrections switched on gets that one alone.
    if (cam.ImageProc && cam.EQUProc) {
        ctl->Equalize(cam.equLevel);
    } else if (cam.ImageProc && cam.NivelProc) {
        ctl->AdjustLevels(cam.BlackPoint, cam.WhitePoint, cam.Gamma);
    } else if (resetFilters) {
        // A reused control drops the filters of the camera it played.
        ctl->AdjustLevels(0, 0, 0.0);
        ctl->Equalize(0.0);
    }
    ctl->setRenderMode(1);
    // Set on each call, even to nothing, so that a reused control does not keep the dispatcher of
    // its previous camera.
    ctl->setDispatcher(ViewerStream::RemoteMode() || cam.Dispatch ? dispatcher_ : QString());
    // Reset before the address is set, so the count covers images of the new camera alone.
    ctlImages_[static_cast<std::size_t>(k)] = 0;
    // The control connects once it has its address: the address comes last.
    ctl->setMediaURL(cam.Url);
    ctlCamera_[static_cast<std::size_t>(k)] = c;
}

void frmVr::SendViewPreset(int c, int p)
{
    // c must be a valid camera, while p is checked against the list itself, because callers go by
    // the separate PresetCount.
    const VrCam& cam = m_Cams[c];
    if (p < 0 || p >= cam.Presets.size())
        return;
    const VrPreset& preset = cam.Presets[p];
    // The driver exists for this call alone: it takes the camera's access data and turns the
    // preset into a command address, which m_CamQuery then sends.
    auto driver = modICCTools::NewCam(cam.Brand);
    driver->setModel(cam.Model);
    driver->LoadCfgFromDb();
    driver->setip(cam.Ip);
    driver->setPort(cam.Port);
    driver->setRTSPPort(cam.RTSPPort);
    driver->setUsr(cam.Usr);
    driver->setPwd(cam.Pwd);
    driver->setnm(cam.Num);
    // One query control serves every cell: the previous command goes.
    m_CamQuery->Cancel();
    const QString brand = driver->Brand();
    m_CamQuery->setBrand(modICQTools::GetCamQueryBrand(brand));
    m_CamQuery->setDispatcher(ViewerStream::RemoteMode() || cam.Dispatch ? dispatcher_ : QString());
    QString url;
    const auto make = mrv::makes::Find(brand.toStdString());
    // A make that is not found is addressed by preset number. A preset without a name is a stored
    // position and is moved to by its coordinates whatever the make; for a token call the first
    // character of nKey is dropped.
    const mrv::makes::PresetCall call = make ? make->tourPresetCall : mrv::makes::PresetCall::Number;
    if (preset.Nm.isEmpty())
        url = driver->PTZMoveTo(preset.X, preset.y, preset.z).toString();
    else if (call == mrv::makes::PresetCall::Name)
        url = driver->PTZGotoPreset(preset.Nm + QStringLiteral("ZZZ"));
    else if (call == mrv::makes::PresetCall::OnvifToken)
        url = driver->PTZGotoPreset(preset.nKey.mid(1));
    else
        url = driver->PTZGotoPreset(QString::number(preset.nPos));
    presetCommands_ << url;
    // An empty address is recorded above but not sent.
    if (!url.isEmpty())
        m_CamQuery->Execute(url);
}

// ---------------------------------------------------------------------------
// Cycling, preset tours and rotation

void frmVr::Tm_Timer()
{
    // A due step serves one cell: it sends the next preset of the camera there or, once its tour
    // is through, starts to replace that camera.
    if (!StepDue(m_StepMinutes, m_MinutesLeft))
        return;
    const int cells = cellCount();
    const int cams = camCount();
    if (cells == 0 || cams == 0)
        return;
    const bool cycling = cells < cams;
    if (m_CurCell >= cells)
        m_CurCell = 0;
    // The cell to act on: one that plays a camera that tours presets, or
    // any played cell of a cycling view. At most one round of the cells.
    int c = -1;
    for (int n = 0; n < cells; ++n) {
        // A cell whose control is idle gives -1 and is passed over.
        const int cam = controlCamera(m_Cells[m_CurCell].Ctl);
        if (cam >= 0 && (m_Cams[cam].PresetCount > 0 || cycling)) {
            c = cam;
            break;
        }
        m_CurCell = (m_CurCell + 1) % cells;
        if (m_CurCam >= cams)
            m_CurCam = 0;
    }
    if (c < 0)
        return;
    VrCam& cam = m_Cams[c];
    // Starting over before the test below lets the same step send preset 0, so a fixed view's tour
    // repeats without a pause.
    if (!cycling && cam.CurPreset == cam.PresetCount)
        cam.CurPreset = 0;
    // With three presets, number 0 went out when the camera appeared and two steps send 1 and 2.
    // CurPreset is then 3, and in a cycling view the cell's next turn falls through to the
    // exchange.
    if (cam.PresetCount > 0 && cam.CurPreset < cam.PresetCount) {
        SendViewPreset(c, cam.CurPreset);
        cam.Shown = true;
        ++cam.CurPreset;
        // The next step goes to the following cell, so the cells take turns.
        m_CurCell = (m_CurCell + 1) % cells;
        if (m_CurCam >= cams)
            m_CurCam = 0;
        return;
    }
    if (!cycling || m_SpareCtl < 0)
        return;
    if (m_CurCam >= cams)
        m_CurCam = 0;
    // The next camera not on show, at most one round of the cameras.
    bool found = !m_Cams[m_CurCam].Shown;
    // With six cameras on four cells, cell 0 changes from camera 0 to 4 and cell 1 from 1 to 5.
    // For cell 2 the count wraps to camera 0, which is free again.
    for (int scan = 0; !found && scan < cams; ++scan) {
        m_CurCam = (m_CurCam + 1) % cams;
        found = !m_Cams[m_CurCam].Shown;
    }
    if (!found)
        return;
    // Both marks change here, before the picture does, so from now on the old camera counts as
    // free and the new one as taken.
    m_Cams[m_CurCam].Shown = true;
    cam.Shown = false;
    // Tm pauses while TmOut waits for the standby, and TmOut_Timer turns it on again when the
    // exchange is done.
    Tm->setEnabled(false);
    m_Swapping = true;
    TmOut->setEnabled(true);
    // The standby control connects while the cell still shows the old one.
    gbl_funcs::SetCamBackground(*CamImg[static_cast<std::size_t>(m_SpareCtl)], 0);
    // The filters are reset because the standby may have played another camera before.
    PrepareCamCtrl(m_SpareCtl, m_CurCam, true);
    VrCam& next = m_Cams[m_CurCam];
    // Whatever count was left from the camera's last turn is dropped, so its tour begins at preset
    // 0.
    next.CurPreset = 0;
    if (next.PresetCount > 0) {
        SendViewPreset(m_CurCam, 0);
        next.CurPreset = 1;
    }
}

bool frmVr::showsVideo(int index) const
{
    // The control keeps the last frame it received: none yet, or one of the
    // waiting pictures' size, is no video.
    QVariant frame;
    long size = 0;
    if (CamImg[static_cast<std::size_t>(index)]->GetCurrentImage(0, &frame, &size) != mrv::camctrl::S_OK_ || size <= 0)
        return false;
    // The states 0 to 2 are those this window passes to SetCamBackground. The pictures are
    // recognised by their byte size, not by their contents.
    for (std::uint8_t state = 0; state < 3; ++state)
        if (size == gbl_funcs::CamBackgroundBytes(state).size())
            return false;
    return true;
}

void frmVr::TmOut_Timer()
{
    if (m_SpareCtl < 0 || m_CurCell >= cellCount())
        return;
    // Wait for the standby's first picture, at most the cycle time.
    if (!showsVideo(m_SpareCtl) && m_WaitSecs <= m_TimerSecs) {
        // Ticks are counted from 0 up to and including m_TimerSecs. With a limit of 10, eleven
        // ticks wait and the twelfth swaps, video or not, so a dead camera does not hold up the
        // cycle.
        ++m_WaitSecs;
        return;
    }
    TmOut->setEnabled(false);
    const int k = m_Cells[m_CurCell].Ctl;
    CMorvaneCamCtrl* old = CamImg[static_cast<std::size_t>(k)];
    CMorvaneCamCtrl* spare = CamImg[static_cast<std::size_t>(m_SpareCtl)];
    // The standby takes over the place and is shown before the old control is hidden, so the cell
    // is not left bare in between.
    spare->setGeometry(old->geometry());
    spare->show();
    lbl[static_cast<std::size_t>(m_CurCell)]->setText(m_Cams[m_CurCam].Nm);
    old->hide();
    m_Swapping = false;
    // The two controls trade roles. If cell 0 used control 0 and the standby was 4, the cell now
    // names 4 and control 0 becomes the standby further down.
    m_Cells[m_CurCell].Ctl = static_cast<std::uint8_t>(m_SpareCtl);
    old->Stop();
    // The stopped control no longer stands for a camera, so controlCamera reports -1 for it.
    ctlCamera_[static_cast<std::size_t>(k)] = -1;
    m_Cams[m_CurCam].ShownSince = QDateTime::currentDateTime();
    gbl_funcs::SetCamBackground(*spare, 0);
    m_CurCam = (m_CurCam + 1) % camCount();
    m_SpareCtl = k;
    m_CurCell = (m_CurCell + 1) % cellCount();
    Tm->setEnabled(true);
    // The next exchange has to start with a full waiting time.
    m_WaitSecs = 0;
}

void frmVr::OnInfo(int k)
{
    // The standby control reports its connection: it may take the cell's
    // place at once; the bookkeeping stays with the swap timer.
    if (!m_Swapping || k != m_SpareCtl || m_CurCell >= cellCount())
        return;
    CMorvaneCamCtrl* old = cellControl(m_CurCell);
    CMorvaneCamCtrl* spare = CamImg[static_cast<std::size_t>(k)];
    // This may run several times for one exchange, and so may the same steps in TmOut_Timer;
    // repeating them changes nothing.
    spare->setGeometry(old->geometry());
    spare->show();
    lbl[static_cast<std::size_t>(m_CurCell)]->setText(m_Cams[m_CurCam].Nm);
    old->hide();
}

void frmVr::TmRotate_Timer()
{
    if (!StepDue(m_StepMinutes, m_MinutesLeft))
        return;
    const int cells = cellCount();
    if (cells < 2)
        return;
    // Every camera one cell on, the last to cell 0; captions go with their
    // cameras, tool tips stay.
    const std::uint8_t lastCtl = m_Cells[cells - 1].Ctl;
    const QString lastCaption = lbl[static_cast<std::size_t>(cells - 1)]->text();
    // Going from the last cell down lets each cell read its neighbour before that one is
    // overwritten. Controls 0, 1, 2 become 2, 0, 1, with the last one taken from the copy saved
    // above.
    for (int i = cells - 1; i > 0; --i) {
        m_Cells[i].Ctl = m_Cells[i - 1].Ctl;
        lbl[static_cast<std::size_t>(i)]->setText(lbl[static_cast<std::size_t>(i - 1)]->text());
    }
    m_Cells[0].Ctl = lastCtl;
    lbl[0]->setText(lastCaption);
    ArrangeCells();
    update();
}

// ---------------------------------------------------------------------------
// Layout, strip, full screen

void frmVr::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    ArrangeCells();
}

void frmVr::ArrangeCells()
{
    const int W = width();
    int H = height();
    int offset = 0;
    // The strip's height is taken off the cells only in a window of its own that is not in full
    // screen. A salvo's view and full screen use the whole height.
    if (!FullScreen() && !m_isSalvo) {
        H -= strip_.Cmd->height();
        offset = strip_.Cmd->height();
    }
    if (m_isSalvo)
        strip_.Cmd->hide();
    strip_.place(W);
    for (int i = 0; i < cellCount(); ++i) {
        const VrCell& cell = m_Cells[i];
        CMorvaneCamCtrl* c = control(cell.Ctl);
        QLabel* l = label(i);
        if (!c || !l)
            continue;
        // In an area 800 wide and 600 high, a cell with l and t at 0.5 starts at 400 across and
        // 300 down, plus the strip's height.
        const int L = toPixels(cell.l * W);
        const int T = toPixels(cell.t * H) + offset;
        int wd = toPixels((cell.r - cell.l) * W) - 1;
        if (wd < W)
            wd += 1;
        int ht = toPixels((cell.b - cell.t) * H) - 1;
        if (ht < H)
            ht += 1;
        // A control without a stream stays hidden; its label shows.
        const bool hasStream = !c->MediaURL().isEmpty();
        c->hide();
        l->setGeometry(L, T, wd, l->height());
        // The picture sits below its label. In a cell lower than the label the height stops at 0
        // instead of going negative.
        c->setGeometry(L, T + l->height(), wd, std::max(0, ht - l->height()));
        if (hasStream)
            c->show();
        l->show();
    }
    // The controls are children of the same window, so the button is lifted above them to stay
    // within reach in full screen.
    strip_.imgCloseFS->raise();
}

void frmVr::Cmd_Click() { strip_.toggle(ChkTopSt()); }

void frmVr::SetFullScreen(bool on)
{
    ShellWindow::SetFullScreen(on);
    if (on) {
        strip_.picToolbar->hide();
        strip_.Cmd->hide();
        strip_.imgCloseFS->show();
    } else {
        // `started` keeps the strip's button hidden if full screen ends before the view was
        // started.
        if (!m_isSalvo)
            strip_.Cmd->setVisible(started);
        strip_.imgCloseFS->hide();
    }
    // Comes last because the height of the cells depends on the mode just set.
    ArrangeCells();
}

void frmVr::imgCloseFS_Click() { SetFullScreen(false); }

// ---------------------------------------------------------------------------
// Cell events

void frmVr::OnDoubleClick(int k)
{
    // k is the control's fixed index. Looking up its present camera keeps a double click right
    // after swaps and rotations, and an idle control opens nothing.
    const int c = controlCamera(k);
    if (c < 0 || c >= camCount())
        return;
    const std::int16_t id = m_Cams[c].CamId;
    // A result of 0 means that the popup viewer has taken the camera. Otherwise the click falls
    // back to a viewer window.
    if (Hooks().showPopupCamViewer && Hooks().showPopupCamViewer(id, 0) == 0)
        return;
    if (!Hooks().showCamViewer)
        return;
    // Only the viewer made for this click is placed and shown.
    mrv::windows::ShellWindow* viewer = Hooks().showCamViewer(id);
    if (!viewer)
        return;
    if (FullScreen() || !ChkTopSt()) {
        viewer->setChkTopSt(false);
        const QRect view = outerRect();
        const QRect r = viewer->outerRect();
        // Both windows get the same centre: for a view at left 100, 400 wide, and a viewer 600
        // wide, the left edge is 100 - 200 / 2 = 0.
        viewer->SetWindowPos(view.left() - (r.width() - view.width()) / 2,
                             view.top() - (r.height() - view.height()) / 2, r.width(), r.height());
    }
    viewer->Show();
    viewer->BringToTop();
}

// ---------------------------------------------------------------------------
// Closing

void frmVr::closeEvent(QCloseEvent* event)
{
    if (loading_) {
        // The loading closes the window when it ends.
        event->ignore();
        // Start reads this flag after the loading, and the loading itself can see it through
        // unloadPending.
        m_UnloadPending = true;
        setWindowTitle(QStringLiteral("Unloading..."));
        return;
    }
    Unloaded();
    ShellWindow::closeEvent(event);
}

// Called from closeEvent and again from the destructor; the flag makes the second call do nothing.
void frmVr::Unloaded()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    if (m_CamQuery)
        m_CamQuery->Cancel();
    // The timers stop before the controls do, so no later step connects a control again.
    for (ViewTimer* t : {Tm, TmOut, TmRotate})
        t->setEnabled(false);
    // A window that was not started gets no closing entry.
    if (started)
        logView(5076, openText() + QLatin1Char(' ') + GetTextOrEnglish(640) + QLatin1Char('\t') + m_Nm);
    for (CMorvaneCamCtrl* c : CamImg)
        c->Stop();
}

} // namespace mrv::client

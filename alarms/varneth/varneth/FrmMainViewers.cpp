// The alarms' windows: opening an alarm (its camera viewer, device viewer
// or text window, free-floating or in a cell of the group window), the
// windows' reports when they close, and what the intake passes on to them.
#include "varneth/FrmMain.h"

#include "varneth/frmAlarmGroup.h"
#include "varneth/frmText.h"
#include "varneth/mdl_Log.h"
#include "varneth/mdl_main.h"

#include "devices/DevViewerTexts.h"
#include "devices/frmDevViewer.h"
#include "liveviewer/ViewerStream.h"
#include "liveviewer/ViewerOverlays.h"
#include "liveviewer/ViewerTexts.h"
#include "liveviewer/frmCamViewerb.h"
#include "mrvlogin/MessageBoxes.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <numeric>

namespace mrv::varneth {
namespace {

using mrv::client::frmCamViewerb;
using mrv::client::frmDevViewer;
using mrv::windows::ShellWindow;

// The relay of a console started in remote mode, for the viewers' drivers.
mrv::client::DeviceRelay consoleRelay()
{
    const auto& st = mdl_main::State();
    mrv::client::DeviceRelay relay;
    relay.mode = st.RemoteMode;
    relay.ip = st.RemoteHost;
    relay.port = st.RemotePort;
    relay.password = st.RemotePassword;
    return relay;
}

void setRemoteForCameras()
{
    const auto& st = mdl_main::State();
    mrv::client::ViewerStream::Remote remote;
    remote.mode = st.RemoteMode;
    remote.ip = st.RemoteHost;
    remote.port = st.RemotePort;
    remote.password = st.RemotePassword;
    mrv::client::ViewerStream::setRemote(remote);
}

void keepOnTop(QWidget* w)
{
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

QString FrmMain::AlarmLogText(const AlarmControl* tile) const
{
    QString what = tile->Description;
    what.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return mdl_main::Text(128) + QLatin1Char('\t') + what + QLatin1Char(' ') +
           GeneralDate(ToOleDate(tile->DateTime));
}

QRect FrmMain::FreeViewerPlace(const QRect& workArea, const QRect& list, QSize size, const QList<QPoint>& taken)
{
    if (workArea.isEmpty() || size.isEmpty())
        return QRect(workArea.topLeft(), size);
    const auto fit = [&size](const QRect& room) {
        return room.isEmpty() ? 0.0
                              : std::min({1.0, double(room.width()) / size.width(), double(room.height()) / size.height()});
    };
    // The strips of the work area beside the list window, the widest room
    // first where two are as good.
    QRect region = workArea;
    double scale = fit(workArea);
    const QRect shown = list.intersected(workArea);
    if (!shown.isEmpty()) {
        const QRect strips[] = {
            QRect(QPoint(shown.right() + 1, workArea.top()), workArea.bottomRight()),
            QRect(workArea.topLeft(), QPoint(shown.left() - 1, workArea.bottom())),
            QRect(QPoint(workArea.left(), shown.bottom() + 1), workArea.bottomRight()),
            QRect(workArea.topLeft(), QPoint(workArea.right(), shown.top() - 1)),
        };
        double best = 0;
        QRect beside;
        for (const QRect& strip : strips)
            if (const double s = fit(strip); s > best + 1e-9) {
                best = s;
                beside = strip;
            }
        // Smaller than half, the window would not be worth seeing: it goes
        // over the list rather.
        if (best >= 0.5) {
            region = beside;
            scale = best;
        }
    }
    const QSize scaled(std::max(1, int(size.width() * scale + 1e-6)), std::max(1, int(size.height() * scale + 1e-6)));
    // The k-th place steps right and down at once, each way starting over
    // where its room ends: the places differ for as many windows as the
    // least common multiple of the two counts of steps.
    const int across = std::max(0, region.width() - scaled.width()) / kCascadeStep + 1;
    const int down = std::max(0, region.height() - scaled.height()) / kCascadeStep + 1;
    const int places = std::min(std::lcm(across, down), 4 * kMaxWindows);
    const auto place = [&](int k) {
        return region.topLeft() + QPoint(k % across, k % down) * kCascadeStep;
    };
    int k = 0;
    while (k < places && taken.contains(place(k)))
        ++k;
    if (k == places)
        k = static_cast<int>(taken.size() % places);
    return QRect(place(k), scaled);
}

void FrmMain::PlaceFreeViewer(ShellWindow* w) const
{
    QScreen* display = screen() ? screen() : QApplication::primaryScreen();
    if (!w || !display)
        return;
    // The frame the window manager puts round the list window stands for
    // the viewer's as well: the viewer has none yet.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    // Places are frames' corners; the windows' own corners are what the
    // window system reports surely.
    const QPoint corner(frame.left(), frame.top());
    QList<QPoint> taken;
    for (int i = 0; i < m_FrmCamviewers.size(); ++i)
        if (const ShellWindow* open = m_FrmCamviewers.at(i); open && open != w && open->isVisible())
            taken << open->geometry().topLeft() - corner;
    const QSize client = w->size();
    const QSize outer = client.grownBy(frame);
    const QRect list = isVisible() && !parentWidget() ? frameGeometry() : QRect();
    const QRect place = FreeViewerPlace(display->availableGeometry(), list, outer, taken);
    if (place.size() != outer) {
        const double scale = double(place.width()) / outer.width();
        QSize smaller = (client.toSizeF() * scale).toSize();
        // A camera's picture keeps its proportions; the strip above it and
        // the line below keep their height.
        if (auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(w)) {
            const int chrome = client.height() - cam->PictureArea().height();
            smaller.setHeight(int((client.height() - chrome) * scale) + chrome);
        }
        w->resize(smaller);
    }
    // The window was just shown: its frame may not be there yet, so the
    // window itself is placed inside where its frame goes.
    if (QWindow* native = w->windowHandle())
        native->setPosition(place.topLeft() + corner);
    else
        w->move(place.topLeft());
}

ShellWindow* FrmMain::NewViewer(int k, bool group)
{
    const AlarmEntry& e = entries_[static_cast<std::size_t>(k)];
    const AlarmControl* tile = tiles_[static_cast<std::size_t>(k)];
    const auto id16 = static_cast<std::int16_t>(e.id);
    QPointer<FrmMain> self(this);
    const auto closeAlarm = [self](std::int32_t hwnd) {
        if (self)
            self->CloseAlarmCamviewer(hwnd);
    };
    const auto closingReport = [self](std::int32_t hwnd, std::int32_t state) {
        if (self)
            self->ClosingCamViewer(hwnd, state);
    };
    if (e.deviceAlarm == 1) {
        auto* v = new frmDevViewer(nullptr, mrv::client::DevViewerTexts::AlarmConsole());
        v->AlarmCamViewer = group;
        v->AlarmIndex = group ? static_cast<std::int16_t>(k) : 0;
        v->closeAlarmViewer = closeAlarm;
        v->closingViewer = closingReport;
        v->relay = consoleRelay();
        v->ShowSens(tile->Description, tile->PopUpEx);
        v->setDBConn(&mdl_main::Db());
        v->ShowDevice(id16);
        v->CropWnd();
        return v;
    }
    if (id16 < 0) {
        auto* v = new frmText;
        v->setAlarmCamViewer(group);
        v->AlarmIndex = group ? static_cast<std::int16_t>(k) : 0;
        v->closeAlarmViewer = closeAlarm;
        v->closingViewer = closingReport;
        v->SetImages(ImgList());
        v->setText(tile->Description);
        v->setSensor(e.sensor);
        v->Stretch();
        return v;
    }
    setRemoteForCameras();
    auto* v = new frmCamViewerb(MRVJoystick(), nullptr, mrv::client::ViewerTexts::AlarmConsole());
    v->AlarmCamViewer = group;
    v->AlarmIndex = group ? static_cast<std::int16_t>(k) : 0;
    v->closeAlarmViewer = closeAlarm;
    v->closingViewer = closingReport;
    v->openAlarmViewer = [self](std::int16_t index) {
        if (self)
            self->OpenAlarmCamviewer(index);
    };
    v->setDBConn(&mdl_main::Db());
    if (group) {
        v->ShowSens(tile->Description, tile->PopUpEx);
        v->ShowCamera(id16, 255, 255, 0);
        v->CropWnd();
    }
    return v;
}

void FrmMain::OpenAlarm(int k)
{
    if (k < 0 || k >= tileCount())
        return;
    AlarmControl* tile = tiles_[static_cast<std::size_t>(k)];
    try {
        if (mdl_main::State().SoundDevice) {
            // Hidden, the console lets the sound run on for the operator to
            // notice; the sound timer ends it.
            if (isVisible()) {
                StopSound();
            } else {
                tmrSound_.stop();
                tmrSound_.start();
            }
        }
        if (tile->AlarmState() == 2) {
            if (ShellWindow* w = m_FrmCamviewers.window(static_cast<std::int32_t>(tile->CVHwnd)))
                w->BringToTop();
        } else {
            if (m_FrmCamviewers.size() >= kMaxWindows)
                CloseOldestWindow();
            tile->setAlarmState(2);
            const AlarmEntry& e = entries_[static_cast<std::size_t>(k)];
            ShellWindow* w = NewViewer(k, false);
            if (auto* dev = qobject_cast<mrv::client::frmDevViewer*>(w)) {
                dev->show();
                keepOnTop(dev);
                dev->show();
                PlaceFreeViewer(dev);
                tile->RefreshPaint(dev->windowTitle());
            } else if (auto* text = qobject_cast<frmText*>(w)) {
                keepOnTop(text);
                text->show();
                text->Stretch();
                PlaceFreeViewer(text);
                text->Talk();
            } else if (auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(w)) {
                keepOnTop(cam);
                cam->show();
                cam->ShowCamera(static_cast<std::int16_t>(e.id), 255, 255, tile->Sensor() == 100 ? 1 : 0);
                cam->ShowSens(tile->Description, tile->PopUpEx);
                cam->CropWnd();
                cam->show();
                PlaceFreeViewer(cam);
                tile->RefreshPaint(cam->windowTitle());
            }
            m_FrmCamviewers.add(w);
            tile->CVHwnd = w->hwnd();
        }
        mdl_main::WriteUserLog(533, AlarmLogText(tile));
        if (!entries_[static_cast<std::size_t>(k)].acknowledged)
            WriteAcknowledgement(k);
    } catch (const std::exception& ex) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        mdl_main::Text(85).arg(QString::fromLocal8Bit(ex.what())),
                                        QMessageBox::Ok);
    }
}

std::int16_t FrmMain::OpenAlarmCamviewer(std::int16_t index)
{
    OpenAlarm(index);
    return 0;
}

std::int16_t FrmMain::CloseAlarmCamviewer(std::int32_t hwnd)
{
    for (int k = 0; k < tileCount(); ++k)
        if (tiles_[static_cast<std::size_t>(k)]->CVHwndB == hwnd) {
            RemoveAlarm(k);
            break;
        }
    return 0;
}

int FrmMain::FindViewerList(std::int32_t hwnd) const
{
    if (m_FrmCamviewersB.window(hwnd))
        return 1;
    if (m_FrmCamviewers.window(hwnd))
        return 0;
    return -1;
}

bool FrmMain::IsFreeViewer(std::int32_t hwnd) const { return m_FrmCamviewers.window(hwnd) != nullptr; }

void FrmMain::CloseOldestWindow()
{
    const std::int32_t hwnd = m_FrmCamviewers.key(0);
    mdl_Log::WriteLog(1049, QStringLiteral("the oldest alarm window was closed: %1 are open at most").arg(kMaxWindows));
    if (ShellWindow* w = m_FrmCamviewers.window(hwnd))
        w->Unload();
    // A window that did not report its closing leaves the list all the same.
    m_FrmCamviewers.remove(hwnd);
}

void FrmMain::ClosingCamViewer(std::int32_t hwnd, std::int32_t newState)
{
    const int list = FindViewerList(hwnd);
    if (config_.groupMode) {
        if (list == 1)
            m_FrmCamviewersB.remove(hwnd);
        else if (list == 0)
            m_FrmCamviewers.remove(hwnd);
    } else if (IsFreeViewer(hwnd)) {
        m_FrmCamviewers.remove(hwnd);
    }
    const bool groupViewer = config_.groupMode && list == 1;
    int k = 0;
    for (; k < tileCount(); ++k) {
        const AlarmControl* tile = tiles_[static_cast<std::size_t>(k)];
        if ((groupViewer ? tile->CVHwndB : tile->CVHwnd) == hwnd)
            break;
    }
    if (k >= tileCount())
        return;
    tiles_[static_cast<std::size_t>(k)]->setAlarmState(static_cast<std::uint8_t>(newState));
    if (newState != 1 && config_.deleteOnClose && !removing_)
        // The console closing takes its alarms with it: nobody attended them.
        RemoveAlarm(k, closing_ ? QStringLiteral("AUTO") : QString());
}

void FrmMain::OpenGroupViewer(int k, bool arriving)
{
    if (k < 0 || k >= tileCount() || !config_.groupMode || !group_)
        return;
    ShellWindow* w = NewViewer(k, true);
    AlarmControl* tile = tiles_[static_cast<std::size_t>(k)];
    w->setParent(group_, Qt::Widget);
    PlaceInCell(w, cellsInUse);
    w->show();
    if (auto* text = qobject_cast<frmText*>(w))
        text->Talk();
    else
        tile->RefreshPaint(w->windowTitle());
    m_FrmCamviewersB.add(w);
    tile->CVHwndB = w->hwnd();
    if (arriving && !entries_[static_cast<std::size_t>(k)].acknowledged)
        WriteAcknowledgement(k);
}

void FrmMain::AfterIntake(int index, bool found)
{
    frmAlarmGroup::resizePending = true;
    if (!found && config_.groupMode && !full) {
        if (cellsInUse < m_RgnsCnt) {
            OpenGroupViewer(tileCount() - 1, true);
            ++cellsInUse;
        } else {
            full = true;
        }
    }
    if (!found && !isVisible())
        OpenAlarm(tileCount() - 1);
    if (found && index >= 0 && index < tileCount()) {
        // The camera's open viewers show the alarm's new text.
        const AlarmControl* tile = tiles_[static_cast<std::size_t>(index)];
        const std::int32_t id = entries_[static_cast<std::size_t>(index)].id;
        for (ViewerList* list : {&m_FrmCamviewers, &m_FrmCamviewersB})
            for (int i = list->size() - 1; i >= 0; --i)
                if (auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(list->at(i)); cam && cam->Cod == id) {
                    cam->overlays().clear();
                    cam->ShowSens(tile->Description, tile->PopUpEx);
                }
    }
}

void FrmMain::ConnectViewers()
{
    freeWindows = [this] {
        std::vector<QWidget*> out;
        for (int i = 0; i < m_FrmCamviewers.size(); ++i)
            if (QWidget* w = m_FrmCamviewers.at(i))
                out.push_back(w);
        return out;
    };
    connect(this, &FrmMain::groupViewersClosing, this, [this] {
        for (int i = m_FrmCamviewersB.size() - 1; i >= 0; --i) {
            if (ShellWindow* w = m_FrmCamviewersB.at(i))
                w->Unload();
            m_FrmCamviewersB.remove(m_FrmCamviewersB.key(i));
        }
        ClearGroupViewers();
    });
    connect(this, &FrmMain::groupModeApplied, this, &FrmMain::ApplyGroupMode);
    connect(this, &FrmMain::undockRequested, this, [this] { docking_.Undock(); });
    connect(this, &FrmMain::alarmWindowsClosing, this, [this] {
        UnloadViewers();
        // The console is closing already: the group window's end starts
        // no second closing.
        if (frmAlarmGroup* group = groupWindow())
            group->close();
        docking_.Undock();
    });
}

void FrmMain::ApplyGroupMode(bool on)
{
    if (on) {
        if (!groupWindow())
            AttachToGroupWindow(*this);
        emit groupViewersClosing();
        full = false;
        LoadRegions();
        ReorganizeCamView(true);
    } else if (frmAlarmGroup* group = groupWindow()) {
        DetachFromGroupWindow(*this);
        group->FormUnload = true;
        group->close();
        setGroupWindow(nullptr);
    }
}

void FrmMain::UnloadViewers()
{
    for (int i = m_FrmCamviewers.size() - 1; i >= 0; --i)
        if (i < m_FrmCamviewers.size())
            if (ShellWindow* w = m_FrmCamviewers.at(i))
                w->Unload();
    for (int i = m_FrmCamviewersB.size() - 1; i >= 0; --i)
        if (i < m_FrmCamviewersB.size())
            if (ShellWindow* w = m_FrmCamviewersB.at(i))
                w->Unload();
}

void FrmMain::TileMouseMove(int i)
{
    if (i == toolTipIndex_ || i < 0 || i >= tileCount())
        return;
    if (toolTipIndex_ >= 0 && toolTipIndex_ < tileCount())
        tiles_[static_cast<std::size_t>(toolTipIndex_)]->setToolTip(QString());
    AlarmControl* tile = tiles_[static_cast<std::size_t>(i)];
    tile->setToolTipDuration(20000);
    tile->setToolTip(tile->Description);
    toolTipIndex_ = i;
}

} // namespace mrv::varneth

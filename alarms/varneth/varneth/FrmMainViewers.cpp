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
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>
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

namespace {

// The largest rectangles of `room` that none of `taken` covers: each one
// taken leaves the parts right of it, left of it, below and above it, in
// that order.
QList<QRect> freeRooms(const QRect& room, const QList<QRect>& taken)
{
    QList<QRect> rooms{room};
    for (const QRect& t : taken) {
        QList<QRect> cut;
        for (const QRect& r : rooms) {
            if (!r.intersects(t)) {
                cut << r;
                continue;
            }
            for (const QRect& part : {QRect(QPoint(t.right() + 1, r.top()), r.bottomRight()),
                                      QRect(r.topLeft(), QPoint(t.left() - 1, r.bottom())),
                                      QRect(QPoint(r.left(), t.bottom() + 1), r.bottomRight()),
                                      QRect(r.topLeft(), QPoint(r.right(), t.top() - 1))})
                if (part.isValid())
                    cut << part;
        }
        // A room inside another is no choice of its own.
        rooms.clear();
        for (qsizetype i = 0; i < cut.size(); ++i) {
            bool inside = false;
            for (qsizetype j = 0; j < cut.size() && !inside; ++j)
                inside = j != i && cut[j].contains(cut[i]) && (cut[j] != cut[i] || j < i);
            if (!inside)
                rooms << cut[i];
        }
    }
    return rooms;
}

// How far apart two rectangles are, across and down (0 where they touch).
int apart(const QRect& a, const QRect& b)
{
    return std::max({0, a.left() - b.right(), b.left() - a.right()}) +
           std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
}

// Where the console last put a window of its own (its frame's rectangle),
// until the window system reports the window there: a window placed
// meanwhile must not take the same room.
constexpr char kPlacedAt[] = "mrvPlacedAt";
constexpr char kPlacedSize[] = "mrvPlacedSize";
constexpr char kPlacedSeen[] = "mrvPlacedSeen";
// The frame the place was reckoned with (left, top, right, bottom).
constexpr char kPlacedFrame[] = "mrvPlacedFrame";

QMargins frameOf(const QWidget* v)
{
    const QRect outer = v->frameGeometry(), inner = v->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QRect placedFrame(const QWidget* w)
{
    return w->property(kPlacedSeen).toBool() ? w->frameGeometry() : w->property(kPlacedAt).toRect();
}

// A window opened on its own takes the size of its picture when the
// picture comes (the camera's stream), or again once its frame is known:
// standing where the console put it, it is placed again at that size. A
// size or place the operator gave it stays.
class PlaceAgainWhenResized : public QObject {
public:
    PlaceAgainWhenResized(ShellWindow* window, std::function<void(ShellWindow*)> place)
        : QObject(window), window_(window), place_(std::move(place))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        const QRect placed = window_->property(kPlacedAt).toRect();
        // The frame becomes known some time after the window manager framed
        // the window, without an event of its own: looked at as the window
        // is painted, too.
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize && event->type() != QEvent::Paint)
            return false;
        // Reckoned with a frame that turns out other (the window manager had
        // framed none of the console's windows yet): placed again with its own.
        const QMargins frame = frameOf(window_);
        const QRect reckoned = window_->property(kPlacedFrame).toRect();
        if (!frame.isNull() && !window_->property(kPlacedSeen).toBool() &&
            frame != QMargins(reckoned.x(), reckoned.y(), reckoned.width(), reckoned.height())) {
            window_->setProperty(kPlacedFrame, QRect(frame.left(), frame.top(), frame.right(), frame.bottom()));
            QTimer::singleShot(0, this, [this] { place_(window_); });
            return false;
        }
        if (event->type() == QEvent::Move && window_->frameGeometry().topLeft() == placed.topLeft())
            window_->setProperty(kPlacedSeen, true);
        if (event->type() != QEvent::Resize || window_->size() == window_->property(kPlacedSize).toSize())
            return false;
        const bool where = !window_->property(kPlacedSeen).toBool() || window_->frameGeometry().topLeft() == placed.topLeft();
        // The size the window gives itself is known once its resizing is
        // over.
        if (where)
            QTimer::singleShot(0, this, [this] {
                if (window_->atClientSizeGiven() && window_->size() != window_->property(kPlacedSize).toSize())
                    place_(window_);
            });
        return false;
    }

private:
    ShellWindow* window_;
    std::function<void(ShellWindow*)> place_;
};

} // namespace

QRect FrmMain::FreeViewerPlace(const QRect& workArea, const QRect& list, QSize size, const QList<QRect>& taken)
{
    if (workArea.isEmpty() || size.isEmpty())
        return QRect(workArea.topLeft(), size);
    const auto fit = [&size](const QRect& room) {
        return room.isEmpty() ? 0.0
                              : std::min({1.0, double(room.width()) / size.width(), double(room.height()) / size.height()});
    };
    const auto scaled = [&size](double scale) {
        return QSize(std::max(1, int(size.width() * scale + 1e-6)), std::max(1, int(size.height() * scale + 1e-6)));
    };
    const QRect shown = list.intersected(workArea);
    // Near the list, or the work area's top left without one.
    const QRect anchor = shown.isEmpty() ? QRect(workArea.topLeft(), QSize(1, 1)) : shown;
    // The fittest room clear of `around`, the one nearest the list of those
    // that are as good; none where the window would be smaller than half,
    // not worth seeing.
    const auto fittest = [&](const QList<QRect>& around, double* scale) {
        QRect best;
        *scale = 0;
        for (const QRect& room : freeRooms(workArea, around)) {
            const double s = fit(room);
            if (s < 0.5 || s < *scale - 1e-9)
                continue;
            if (s > *scale + 1e-9 ||
                apart(QRect(room.topLeft(), scaled(s)), anchor) < apart(QRect(best.topLeft(), scaled(*scale)), anchor)) {
                *scale = s;
                best = room;
            }
        }
        return best;
    };
    QList<QRect> around = taken;
    if (!shown.isEmpty())
        around.prepend(shown);
    double scale = 0;
    if (const QRect room = fittest(around, &scale); !room.isEmpty())
        return QRect(room.topLeft(), scaled(scale));
    // No room left: over the windows open, in the room beside the list
    // where there is one, else over the list, whole.
    QRect region = shown.isEmpty() ? QRect() : fittest({shown}, &scale);
    if (region.isEmpty()) {
        region = workArea;
        scale = fit(workArea);
    }
    const QSize cascaded = scaled(scale);
    // The k-th place steps right and down at once, each way starting over
    // where its room ends: the places differ for as many windows as the
    // least common multiple of the two counts of steps.
    const int across = std::max(0, region.width() - cascaded.width()) / kCascadeStep + 1;
    const int down = std::max(0, region.height() - cascaded.height()) / kCascadeStep + 1;
    const int places = std::min(std::lcm(across, down), 4 * kMaxWindows);
    const auto place = [&](int k) {
        return region.topLeft() + QPoint(k % across, k % down) * kCascadeStep;
    };
    const auto corner = [&taken](const QPoint& p) {
        return std::any_of(taken.begin(), taken.end(), [&p](const QRect& t) { return t.topLeft() == p; });
    };
    int k = 0;
    while (k < places && corner(place(k)))
        ++k;
    if (k == places)
        k = static_cast<int>(taken.size() % places);
    return QRect(place(k), cascaded);
}

void FrmMain::PlaceFreeViewer(ShellWindow* w) const
{
    QScreen* display = screen() ? screen() : QApplication::primaryScreen();
    if (!w || !display)
        return;
    // The frame the window manager puts round the viewer, once it has; till
    // then the list window's, or the one last seen.
    for (const QWidget* v : {static_cast<const QWidget*>(w), static_cast<const QWidget*>(this)})
        if (v->frameGeometry() != v->geometry()) {
            frameSeen_ = frameOf(v);
            break;
        }
    QList<QRect> taken;
    for (int i = 0; i < m_FrmCamviewers.size(); ++i)
        if (const ShellWindow* open = m_FrmCamviewers.at(i); open && open != w && open->isVisible())
            taken << (open->property(kPlacedAt).isValid() ? placedFrame(open) : open->frameGeometry());
    const QSize client = w->size();
    const QSize outer = client.grownBy(frameSeen_);
    const QRect list = isVisible() && !parentWidget() ? frameGeometry() : QRect();
    const QRect place = FreeViewerPlace(display->availableGeometry(), list, outer, taken);
    QSize given = client;
    if (place.size() != outer) {
        double scale = double(place.width()) / outer.width();
        given = (client.toSizeF() * scale).toSize();
        // A camera's picture keeps its proportions; the strip above it and
        // the line below keep their height, so that the picture gives up a
        // little more for the window to stay inside its place.
        if (auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(w)) {
            const int picture = cam->PictureArea().height();
            const int chrome = client.height() - picture;
            if (picture > 0)
                scale = std::min(scale, double(place.height() - frameSeen_.top() - frameSeen_.bottom() - chrome) / picture);
            scale = std::max(scale, 0.01);
            given = QSize(std::max(1, int(client.width() * scale)), std::max(1, int(picture * scale)) + chrome);
        }
    }
    w->setProperty(kPlacedAt, QRect(place.topLeft(), given.grownBy(frameSeen_)));
    w->setProperty(kPlacedSize, given);
    w->setProperty(kPlacedSeen, false);
    w->setProperty(kPlacedFrame, QRect(frameSeen_.left(), frameSeen_.top(), frameSeen_.right(), frameSeen_.bottom()));
    // Given as the window's own size, so that the window still fits itself
    // to its picture's size when that comes.
    if (given != client)
        w->resizeClient(given);
    // Its inside goes where the frame seen puts the frame (placed again
    // once its own frame turns out other), given to the window itself: the
    // window system reports the move later, and a window that only its
    // native window had moved still read its old place until then, so that
    // fitting itself into the work area meanwhile (as it does when its frame
    // becomes known) threw it back where it was shown, over the first one.
    w->setGeometry(QRect(place.topLeft() + QPoint(frameSeen_.left(), frameSeen_.top()), w->size()));
    if (!w->property("mrvPlaceAgain").toBool()) {
        w->setProperty("mrvPlaceAgain", true);
        QPointer<const FrmMain> self(this);
        new PlaceAgainWhenResized(w, [self](ShellWindow* window) {
            if (self)
                self->PlaceFreeViewer(window);
        });
    }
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
                // The configured resolution is only what the camera was
                // asked for, and may fill the screen: until the stream says
                // its picture's size the window keeps its own small one, as
                // the console's to change, and that size fits it.
                if (cam->imageSize().isEmpty())
                    cam->resizeClient(cam->size());
                else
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

/*
 * Takes raw alarm messages through a journal and a queue to a column of tiles, and takes each tile
 * away again with an acknowledgement. DrainMailslot queues, Timer1Tick parses the front message
 * and picks its index, NewControl builds or refreshes the tile, and RemoveAlarm clears up tile,
 * windows and sound. tiles_ and entries_ run in parallel by index, with a spare entry at the end,
 * so what shifts one must shift the other. At least one tile is kept: hidden and without a window,
 * it stands for an empty list. Timers, tile signals and resizes drive all this from the event
 * loop.
 */
#include "varneth/FrmMain.h"

#include "mrvwindows/WindowLoop.h"

#include "varneth/AlarmLog.h"
#include "varneth/mdl_Log.h"
#include "varneth/mdl_main.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"

#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QLocale>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QSoundEffect>
#include <QUrl>

#include <chrono>

namespace mrv::varneth {
namespace {

// A plain picture: a coloured disc with a letter, one per sensor kind.
QPixmap picture(int size, QColor fill, const QString& letter, QColor ink = Qt::white)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    p.setPen(ink);
    QFont f = p.font();
    // The letter scales with the picture in whole pixels: 32 gives 96 / 5 = 19, 16 gives 48 / 5 =
    // 9.
    f.setPixelSize(size * 3 / 5);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, letter);
    return pm;
}

} // namespace

const QList<QPixmap>& FrmMain::ImgList()
{
    // Built at the first call rather than at program load, because a QPixmap needs the running
    // QGuiApplication. The rows are reached by position, so their order has to stay as the list
    // below names it.
    static const QList<QPixmap> list = [] {
        // Push button, bell, burglar, motion, device off, blue bell, blue bell
        // off, fire, tap, smoke, thermometer, ghost, dome, loudspeaker,
        // hammer, circuit board.
        const struct {
            QColor fill;
            const char* letter;
        } rows[] = {{QColor(230, 200, 0), "B"},  {QColor(200, 0, 0), "A"},   {QColor(60, 60, 60), "I"},
                    {QColor(0, 130, 0), "M"},    {QColor(160, 0, 0), "X"},   {QColor(0, 60, 200), "A"},
                    {QColor(0, 40, 150), "X"},   {QColor(230, 90, 0), "F"},  {QColor(0, 150, 200), "W"},
                    {QColor(120, 120, 120), "S"}, {QColor(200, 0, 120), "T"}, {QColor(150, 150, 220), "G"},
                    {QColor(40, 40, 40), "C"},   {QColor(100, 60, 160), "L"}, {QColor(120, 80, 40), "H"},
                    {QColor(0, 110, 60), "D"}};
        QList<QPixmap> out;
        for (const auto& r : rows)
            out << picture(32, r.fill, QString::fromLatin1(r.letter));
        return out;
    }();
    return list;
}

const QList<QPixmap>& FrmMain::CloseList()
{
    static const QList<QPixmap> list = {picture(16, QColor(170, 70, 70), QStringLiteral("x"), QColor(200, 200, 200)),
                                        picture(16, QColor(255, 0, 0), QStringLiteral("x"), Qt::white)};
    return list;
}

FrmMain::FrmMain(QWidget* parent)
    : QWidget(parent, ListWindowFlags())
{
    setWindowTitle(mdl_main::Text(70));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window asks for no close button, but a window manager may draw
    // one anyway: closeEvent asks before that close ends the console.
    setProperty("mrvHandlesClose", true);
    // Read before the window's own palette changes, so the background is the Dark colour of the
    // palette in force until then.
    const QColor workspace = palette().color(QPalette::Dark);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, workspace);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(296, 260);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    pic_ = new QWidget(this);
    pic_->setAutoFillBackground(true);
    sb_ = new QScrollBar(Qt::Vertical, pic_);
    sb_->setSingleStep(5);
    sb_->setPageStep(10);
    sb_->hide();
    connect(sb_, &QScrollBar::valueChanged, this, &FrmMain::onScroll);

    // The first tile exists from the start but stays hidden. Timer1Tick and NewControl use
    // tiles_.front() without a check, and the first alarm takes over this tile instead of making
    // another.
    AlarmControl* first = makeTile();
    first->setGeometry(2, 24, kTileWidth, kTileHeight);
    first->hide();

    timer1_.setInterval(std::chrono::milliseconds(500));
    connect(&timer1_, &QTimer::timeout, this, &FrmMain::Timer1Tick);
    tmFlash_.setInterval(std::chrono::milliseconds(500));
    connect(&tmFlash_, &QTimer::timeout, this, &FrmMain::flashTick);
    // Works as a single shot: whenever it has been started, it ends the sound after 10 seconds and
    // stops itself.
    tmrSound_.setInterval(std::chrono::milliseconds(10000));
    connect(&tmrSound_, &QTimer::timeout, this, [this] {
        StopSound();
        tmrSound_.stop();
    });
    tmrDelAlarAut_.setInterval(std::chrono::milliseconds(1000));
    connect(&tmrDelAlarAut_, &QTimer::timeout, this, &FrmMain::DelAlarAutTick);
    retryReception_.setInterval(std::chrono::milliseconds(2000));
    connect(&retryReception_, &QTimer::timeout, this, [this] {
        QString error;
        // A failed retry returns without a word. ReceptionFailed has already logged the cause and
        // shown its box, and this runs every 2 seconds.
        if (!mdl_main::CreateMailslot(&error))
            return;
        // SetReception stops this retry timer as its first step, so the ticks end here once the
        // mailslot is held.
        SetReception(true);
        // The menu may not have been built yet, as reception can start before Load has run.
        if (m_PUM && m_PUM->LoadMenu(QStringLiteral("MAIN"))) {
            m_PUM->CheckItem(QStringLiteral("Disable"), false);
            m_PUM->StoreMenu(QStringLiteral("MAIN"));
        }
        SetTrayIcon(3);
        mdl_Log::WriteLog(1049, QStringLiteral("the alarm mailslot is free again: reception is on"));
    });
    ConnectViewers();
    if (mdl_main::Mailslot())
        SetReception(true);
}

// As a child the notifier would otherwise go only with the QObject base, after the queue and
// journal its slot uses. The QPointer clears itself, and deleting null does nothing.
FrmMain::~FrmMain() { delete notifier_.data(); }

AlarmControl* FrmMain::makeTile()
{
    auto* tile = new AlarmControl(pic_);
    tile->resize(kTileWidth, kTileHeight);
    // The index is looked up when the signal comes, not when the tile is made, because each
    // removal shifts the tiles below. A tile already taken out of tiles_ but not yet deleted gives
    // -1 and is ignored.
    connect(tile, &AlarmControl::OpenAlarm, this, [this, tile] {
        const int k = indexOf(tile);
        if (k >= 0)
            OpenAlarm(k);
    });
    connect(tile, &AlarmControl::Remove, this, [this, tile] {
        const int k = indexOf(tile);
        if (k >= 0)
            RemoveAlarm(k);
    });
    connect(tile, &AlarmControl::MouseMove, this, [this, tile](int, int, float, float) { TileMouseMove(indexOf(tile)); });
    tiles_.push_back(tile);
    // A new child is stacked above its siblings, so without this the tile would cover the scroll
    // bar.
    sb_->raise();
    return tile;
}

int FrmMain::indexOf(const QObject* tile) const
{
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i] == tile)
            return static_cast<int>(i);
    return -1;
}

// Switching off leaves fifo_ alone: messages already read wait there and go on becoming tiles when
// reception is on again. Switching on may be repeated, as the notifier is then replaced.
bool FrmMain::SetReception(bool on)
{
    retryReception_.stop();
    if (!on) {
        // The notifier goes before the mailslot is closed, so that it never watches a closed
        // descriptor.
        delete notifier_.data();
        timer1_.stop();
        mdl_main::CloseMailslot();
        receptionOn_ = false;
        return true;
    }
    QString error;
    if (!mdl_main::CreateMailslot(&error)) {
        ReceptionFailed(error);
        return false;
    }
    // An earlier notifier may watch the descriptor of an earlier mailslot, and two on the same one
    // would each call DrainMailslot.
    delete notifier_.data();
    notifier_ = new QSocketNotifier(mdl_main::Mailslot()->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FrmMain::DrainMailslot);
    timer1_.start();
    receptionOn_ = true;
    return true;
}

void FrmMain::ReceptionFailed(const QString& cause)
{
    receptionOn_ = false;
    timer1_.stop();
    // The box gives the cause a line of its own; a log line holds one line,
    // where a line break would read as a literal "\n".
    mdl_Log::WriteLog(1049, mdl_main::Text(1203) + QLatin1Char(' ') + cause);
    showReceptionOff();
    // Started before the box is shown, so that the retries do not depend on the operator answering
    // it.
    retryReception_.start();
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, mdl_main::BoxTitle(),
                                    mdl_main::Text(1203) + QLatin1Char('\n') + cause, QMessageBox::Ok);
}

void FrmMain::DrainMailslot()
{
    auto* slot = mdl_main::Mailslot();
    if (!slot)
        return;
    // A timeout of zero only takes what is already there, so the loop ends with the mailslot empty
    // and does not hold up the event loop.
    while (auto message = slot->readMessage(std::chrono::milliseconds(0))) {
        if (!mdl_main::SenderAllowed(message->uid)) {
            mdl_Log::WriteLog(1049, QStringLiteral("an alarm from user %1 (group %2, process %3) was refused")
                                        .arg(message->uid)
                                        .arg(message->gid)
                                        .arg(message->pid));
            continue;
        }
        // Kept before it waits for its tile: the mailslot gives it once.
        QString why;
        // A message that cannot be journalled is still queued and shown; only its survival of a
        // restart is lost. The exchange on journalFailing_ logs the first failure of a run and the
        // first success after it, not every message between.
        if (!journal_.Append(message->bytes, &why)) {
            if (!std::exchange(journalFailing_, true))
                mdl_Log::WriteLog(1049, QStringLiteral("the alarms read cannot be kept for a restart: ") + why);
        } else if (std::exchange(journalFailing_, false)) {
            mdl_Log::WriteLog(1049, QStringLiteral("the alarms read are kept for a restart again"));
        }
        fifo_.push_back({std::move(message->bytes), false});
        if (fifo_.size() > kMaxWaiting) {
            // Parsed only for the log line, and before pop_front, as the bytes go with the queue
            // element. The 257th waiting message pushes out the first.
            const AlarmEntry dropped = ParseAlarmMessage(fifo_.front().bytes).entry;
            mdl_Log::WriteLog(1049, QStringLiteral("an alarm waiting (id %1, %2) was dropped: %3 wait at most")
                                        .arg(dropped.id)
                                        .arg(GeneralDate(dropped.alarmTime))
                                        .arg(kMaxWaiting));
            fifo_.pop_front();
        }
    }
}

int FrmMain::RecoverAlarms()
{
    const QString logDir = QString::fromStdString(mrv::platform::InstallationFolder::logDir().string());
    QString why;
    // The list counts as oldest first: the trimming below cuts from its beginning, so of 300
    // messages the first 44 go.
    std::vector<AlarmJournal::Message> unattended = journal_.TakeUnattended(logDir, &why);
    if (!why.isEmpty())
        mdl_Log::WriteLog(1049, QStringLiteral("the alarms read cannot be kept for a restart: ") + why);
    // The newest ones when there are more than a queue holds.
    if (unattended.size() > kMaxWaiting)
        unattended.erase(unattended.begin(), unattended.end() - static_cast<std::ptrdiff_t>(kMaxWaiting));
    // Walking backwards while pushing to the front keeps the order: for A, B, C it pushes C, then
    // B, then A, and A is taken first, ahead of messages already queued.
    for (auto it = unattended.rbegin(); it != unattended.rend(); ++it)
        fifo_.push_front({std::move(*it), true});
    // The bytes have been moved out by now, but the vector keeps its length, so the count still
    // holds.
    if (!unattended.empty())
        mdl_Log::WriteLog(1049, QStringLiteral("%1 alarms that nobody attended before the console last ended are "
                                               "shown again")
                                 .arg(unattended.size()));
    return static_cast<int>(unattended.size());
}

void FrmMain::KeepUnattended()
{
    // The day's alarm log says which alarms were attended (opened, removed,
    // shown in a cell as they came, or deleted automatically): the journal
    // keeps the others, queued, listed or in a cell alike.
    const QString logDir = QString::fromStdString(mrv::platform::InstallationFolder::logDir().string());
    QString why;
    // Called for what it does to the journal; the messages it returns are not needed at the end.
    journal_.TakeUnattended(logDir, &why);
    if (!why.isEmpty())
        mdl_Log::WriteLog(1049, QStringLiteral("the alarms not attended cannot be kept for the next start: ") + why);
}

void FrmMain::DropOldestAlarm()
{
    // Entry 0 belongs to the top tile. The reference holds only until RemoveAlarm erases the
    // entry, so the log line is written first.
    const AlarmEntry& oldest = entries_.front();
    mdl_Log::WriteLog(1049, QStringLiteral("the oldest alarm (id %1, %2) was dropped: %3 alarms are held at most")
                                .arg(oldest.id)
                                .arg(GeneralDate(oldest.alarmTime))
                                .arg(kMaxAlarms));
    // Nobody attended it: the acknowledgement says so, as for an alarm
    // deleted automatically.
    RemoveAlarm(0, QStringLiteral("AUTO"));
}

void FrmMain::Timer1Tick()
{
    if (!receptionOn_)
        return;
    DrainMailslot();
    if (fifo_.empty())
        return;
    // One message is handled per tick, so ten alarms arriving together take about 5 seconds to
    // appear.
    ParsedMessage parsed = ParseAlarmMessage(fifo_.front().bytes);
    if (fifo_.front().recovered)
        parsed.entry.description = mdl_main::Text(kRecoveredText).arg(parsed.entry.description);
    AlarmControl* first = tiles_.front();
    // isHidden tells whether the tile itself was hidden, even while the whole list window is out
    // of sight, where isVisible would be false for every tile.
    const bool firstFree = first->CVHwnd == 0 && first->isHidden();
    int index = 0;
    bool found = false;
    if (!firstFree) {
        // Only a long message looks for a tile with its camera. A short one gets a tile of its own
        // each time, and tiles with id -1 match nothing.
        const auto tileOf = [&]() -> int {
            if (parsed.isLong)
                for (int k = 0; k < tileCount(); ++k)
                    if (tiles_[static_cast<std::size_t>(k)]->CamID != -1 &&
                        tiles_[static_cast<std::size_t>(k)]->CamID == parsed.entry.id)
                        return k;
            return -1;
        };
        int k = tileOf();
        if (k < 0 && tileCount() >= kMaxAlarms) {
            DropOldestAlarm();
            // The drop has moved the indexes, so the search runs again and tileCount() below is
            // read afresh: with 256 tiles before, the new index is 255.
            k = tileOf();
        }
        found = k >= 0;
        index = found ? k : tileCount();
    }
    entries_.resize(std::max<std::size_t>(entries_.size(), static_cast<std::size_t>(index) + 1));
    // On a repeat the new entry replaces the old one, with its own log position and acknowledged
    // mark, so the repeated alarm is acknowledged for itself.
    entries_[static_cast<std::size_t>(index)] = parsed.entry;
    // The message leaves the queue only once its tile stands.
    if (!NewControl(parsed.isLong ? 1 : 0, index, found))
        return;
    // After a failure the message is still at the front, and the next tick tries it again.
    fifo_.pop_front();
    AfterIntake(index, found);
}

bool FrmMain::NewControl(std::uint8_t ex, int index, bool found)
{
    // For a new alarm t first names the tile to place it under, then the new tile. With 3 tiles
    // and index 3, t is 2, the tile goes below the third, and t becomes 3. On an empty list index
    // 0 gives max(0, -1) = 0, the hidden first tile.
    int t = std::max(0, (ex == 1 && found) ? index : index - 1);
    AlarmControl* first = tiles_.front();
    const bool firstInUse = first->CVHwnd != 0 || !first->isHidden();
    if (firstInUse && !found) {
        const AlarmControl* last = tiles_[static_cast<std::size_t>(t)];
        AlarmControl* tile = makeTile();
        // Placed from the last tile's present position, which already includes the scrolling, so
        // the column stays without gaps.
        tile->move(first->x(), last->y() + last->height());
        t = tileCount() - 1;
    } else if (!found) {
        first->move(0, 0);
    }
    if (t >= static_cast<int>(entries_.size()))
        return false;
    const AlarmEntry& e = entries_[static_cast<std::size_t>(t)];
    AlarmControl* tile = tiles_[static_cast<std::size_t>(t)];
    tile->SetImages(ImgList());
    tile->CloseImgs(CloseList());
    // Set on a refresh too, so a repeated alarm starts its countdown to automatic deletion again.
    tile->TmDelete = autoDelay_;
    if (!found)
        tile->setAlarmState(1);
    tile->DateTime = FromOleDate(e.alarmTime);
    tile->PopUpEx = ex;
    tile->CamID = e.id;
    tile->Description = e.description.trimmed();
    tile->IOPopUp = e.deviceAlarm;
    tile->setSensor(e.sensor);
    if (ex == 1 && !found && isVisible() && e.id >= 0) {
        mrv::brennix::C_Rcd rcd;
        if (rcd.OpenRcd(mrv::brennix::Sql("select nm from ref where cod=?") << e.id, mdl_main::Db()) >= 0 &&
            !rcd.RECEOF())
            tile->RefreshPaint(rcd.Values(0).toString());
        rcd.CloseRcd();
    }
    tile->show();
    tile->Refresh();
    playSound(e);
    // Keeps the spare entry at the end after a tile was added.
    entries_.resize(tiles_.size() + 1);
    // Comes after show(), because LayoutList takes a hidden first tile for an empty list.
    LayoutList();
    tmFlash_.stop();
    tmFlash_.start();
    // Ten ticks of 500 ms make 5 seconds of flashing, counted afresh from the latest alarm.
    flashCountdown_ = 10;
    return true;
}

// An alarm without sound returns early and leaves an earlier alarm's sound playing. Once the
// camera's row is found, the earlier sound stops, even when the row names no file.
void FrmMain::playSound(const AlarmEntry& e)
{
    if (e.flags == 0 || !mdl_main::State().SoundDevice)
        return;
    // A camera without a row keeps its tile; it only has no sound.
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select wv, wvl from ref where cod=?") << e.id, mdl_main::Db()) < 0 ||
        rcd.RECEOF()) {
        rcd.CloseRcd();
        return;
    }
    const QString file = rcd.Values(0).toString();
    const bool loop = rcd.Values(1).toString() == QLatin1String("1");
    rcd.CloseRcd();
    StopSound();
    lastSound_ = file;
    soundLoop_ = loop;
    if (file.isEmpty())
        return;
    if (!sound_)
        sound_ = new QSoundEffect(this);
    sound_->setSource(QUrl::fromLocalFile(file));
    sound_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    sound_->play();
}

void FrmMain::StopSound()
{
    if (sound_)
        sound_->stop();
}

bool FrmMain::WriteAcknowledgement(int k, const QString& user)
{
    if (k < 0 || k >= static_cast<int>(entries_.size()))
        return false;
    AlarmEntry& e = entries_[static_cast<std::size_t>(k)];
    // The first acknowledgement stands: removing an alarm already opened, even as "AUTO", does not
    // overwrite who attended it.
    if (e.acknowledged)
        return true;
    const QString logDir = QString::fromStdString(mrv::platform::InstallationFolder::logDir().string());
    QString error;
    // The file is chosen by the alarm's time, not the present: an alarm of 23:59 acknowledged at
    // 00:01 is written into the earlier day's log.
    if (!WriteAcknowledgementAt(AlarmLogFile(logDir, e.alarmTime), e.logPosition, QDateTime::currentDateTime(),
                                user.isEmpty() ? mrv::login::g_UserName : user, &error)) {
        // Not marked: the next opening or removal tries again.
        mdl_Log::WriteLog(1049, QStringLiteral("WriteAcknowledgement ") + error);
        return false;
    }
    e.acknowledged = true;
    return true;
}

void FrmMain::RemoveAlarm(int i, const QString& user)
{
    if (i < 0 || i >= tileCount() || removing_)
        return;
    // Closing a viewer below can report back and ask for a removal while this one is under way.
    // The flag turns that nested call away, as it would shift the indexes used here.
    removing_ = true;
    AlarmControl* tile = tiles_[static_cast<std::size_t>(i)];
    if (tile->OkClick) {
        mdl_main::WriteUserLog(534, AlarmLogText(tile));
        // Reset because the last remaining tile is reused for the next alarm, which would
        // otherwise log a press nobody made.
        tile->OkClick = false;
    }
    // Its windows go; a free-floating one takes itself out of its list as
    // it reports its closing.
    if (!m_FrmCamviewersB.empty() && tile->CVHwndB != 0 && config_.groupMode) {
        const auto key = static_cast<std::int32_t>(tile->CVHwndB);
        if (mrv::windows::ShellWindow* w = m_FrmCamviewersB.window(key))
            w->Unload();
        m_FrmCamviewersB.remove(key);
        // A cell has become free, so the group window no longer counts as full.
        full = false;
    }
    if (!m_FrmCamviewers.empty() && tile->CVHwnd != 0) {
        const auto key = static_cast<std::int32_t>(tile->CVHwnd);
        if (IsFreeViewer(key))
            m_FrmCamviewers.window(key)->Unload();
        full = false;
    }
    if (mdl_main::State().SoundDevice)
        StopSound();
    // Has to run before the entry is erased. The result is not used: the tile goes even when the
    // log could not be written.
    WriteAcknowledgement(i, user);
    if (tileCount() > 1) {
        const int gap = tile->height();
        for (int j = i + 1; j < tileCount(); ++j) {
            AlarmControl* below = tiles_[static_cast<std::size_t>(j)];
            below->move(below->x(), below->y() - gap);
        }
        // The loop above has already moved the second tile up; this sets it exactly where the
        // removed top tile stood.
        if (i == 0)
            tiles_[1]->move(tile->pos());
        tiles_.erase(tiles_.begin() + i);
        entries_.erase(entries_.begin() + i);
        // The tile may be in its own mouse handler: it goes once that ends.
        tile->hide();
        tile->deleteLater();
    } else {
        // The last tile is emptied instead of deleted. Hidden and with its window handles at 0, it
        // passes the test for a free first tile, and TmDelete -1 takes it out of the countdown.
        tile->hide();
        tile->CVHwnd = 0;
        tile->CVHwndB = 0;
        tile->TmDelete = -1;
        tile->CamID = -2;
        tile->CamNm.clear();
    }
    if (config_.groupMode)
        ReorganizeCamView(false);
    entries_.resize(tiles_.size() + 1);
    LayoutList();
    removing_ = false;
}

void FrmMain::SetAutoDelete(bool on, int seconds)
{
    if (on) {
        autoDelay_ = seconds;
        tmrDelAlarAut_.start();
    } else {
        tmrDelAlarAut_.stop();
    }
}

void FrmMain::DelAlarAutTick()
{
    // Runs from the bottom up, so that a removal shifts only tiles already counted this tick.
    for (int k = tileCount() - 1; k >= 0; --k) {
        if (k >= tileCount())
            continue;
        AlarmControl* tile = tiles_[static_cast<std::size_t>(k)];
        const int t = tile->TmDelete;
        if (t < 0 || tile->isHidden())
            continue;
        // With a delay of 30 the first tick leaves 29, and the 30th reaches 0 and removes the
        // alarm. A negative value means no countdown.
        tile->TmDelete = t - 1;
        if (t - 1 > 0)
            continue;
        // Nobody attended it: the acknowledgement says so.
        RemoveAlarm(k, QStringLiteral("AUTO"));
    }
}

void FrmMain::resizeEvent(QResizeEvent*) { LayoutList(); }

// Shows the scroll bar when the column is higher than the window, and at all times with the dock
// setting on, then greyed out while everything fits. In 260 pixels 4 tiles (252) fit and 5 (315)
// do not. The resizes here can call it again through resizeEvent; the bar's changed state keeps
// that call out of the same branch.
void FrmMain::LayoutList()
{
    pic_->setGeometry(0, 0, width(), height());
    sb_->setGeometry(pic_->width() - kBarWidth, 0, kBarWidth, pic_->height());
    const int column = tileCount() * kTileHeight;
    // "WNDWIDTH" is the outer width: the frame's borders count.
    const int border = std::max(0, frameGeometry().width() - width());
    const bool firstShown = !tiles_.front()->isHidden();
    const bool fitsNot = pic_->height() < column && firstShown;
    if (fitsNot || dock_) {
        if (sb_->isHidden()) {
            // The bar shows first: the resize below lays the list out again.
            sb_->show();
            sb_->setMinimum(0);
            sb_->setValue(0);
            // Docking's event filter answers this property by fixing the window's width, so it is
            // set before the resize: a width still fixed at 227 would not let the window grow to
            // 227 + 17 = 244.
            setProperty("WNDWIDTH", kTileWidth + kBarWidth + border);
            resize(kTileWidth + kBarWidth, height() + 8);
            pic_->setGeometry(0, 0, width(), height());
            sb_->setGeometry(pic_->width() - kBarWidth, 0, kBarWidth, pic_->height());
        }
        sb_->setEnabled(fitsNot);
        // With 5 tiles in 260 pixels the range ends at 315 - 260 = 55. A shrinking range pulls the
        // value down with it, and onScroll then moves the tiles back.
        sb_->setMaximum(std::max(0, column - pic_->height()));
    } else if (!sb_->isHidden()) {
        setProperty("WNDWIDTH", kTileWidth + border);
        // Back to 0 before hiding, so that onScroll returns the tiles to the top; without the bar
        // nobody could scroll them there.
        sb_->setValue(0);
        sb_->hide();
        resize(kTileWidth, height());
    }
}

void FrmMain::onScroll(int value)
{
    // Tiles move by the difference to the last value, so previousScroll_ must match the shift they
    // already carry. Going from 0 to 55 moves each tile up by 55.
    const int step = value - previousScroll_;
    for (AlarmControl* tile : tiles_)
        tile->move(tile->x(), tile->y() - step);
    previousScroll_ = value;
}

void FrmMain::flashTick()
{
    --flashCountdown_;
    flashPhase_ = !flashPhase_;
    // Alerts on every second tick only, five times in a full countdown of ten.
    if (flashPhase_)
        QApplication::alert(this, 500);
    if (flashCountdown_ <= 0)
        tmFlash_.stop();
}

// spontaneous() is true only for a close sent by the window system, so a close() from the
// console's own code asks nothing, and neither does one that comes once closing_ is set.
void FrmMain::closeEvent(QCloseEvent* e)
{
    // The window manager frames the list with a close box of its own: a
    // close from the frame asks first, as the console (and alarm reception
    // with it) otherwise ends only from its tray menu or a stop request.
    if (e->spontaneous() && !closing_ && !mrv::login::MsgYesNo(this, mdl_main::Text(70), mdl_main::Text(1204))) {
        e->ignore();
        return;
    }
    if (mrv::windows::WindowLoop::PutOffProgramEnd(this, e))
        return;
    QueryUnload();
    e->accept();
}

} // namespace mrv::varneth

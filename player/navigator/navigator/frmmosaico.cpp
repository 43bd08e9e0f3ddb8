/*
 * Runs a window that shows one recording as a grid of thumbnail cells and can hand it on to
 * another playback window. A recording comes in by id through LoadRecording or already opened
 * through setRecDSC, and both end in bind, which builds the model on it, fills the panel and shows
 * the first level. Level changes run inside ShowInterval, which locks the window and pumps
 * messages while the model fills. The recording is owned by rec_, and the panel and model built on
 * it are taken down before it is closed or released. CleanUp does the closing work once, whether
 * closeEvent or the destructor gets there first.
 */
#include "navigator/frmmosaico.h"

#include "navigator/MosaicPicture.h"

#include "avi/AviExporter.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/frmprogress.h"
#include "mrvplayer/modTaskbar.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/WindowLoop.h"
#include "mrvwindows/IconTable.h"
#include "playback/PlaybackWindows.h"
#include "playback/frmVideoPlayer.h"

#include "database/CGlobal.h"
#include "database/DateValue.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "files/C_FileSystem.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QToolBar>

namespace mrv::navigator {

using mrv::brennix::C_Rcd;
using mrv::brennix::CRecording;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace session = mrv::player::session;

namespace {

// The static is built on first use and returned by reference, so the setter can replace it. An
// empty function means that no override is set.
std::function<QSize()>& screenSource()
{
    static std::function<QSize()> source;
    return source;
}

QSize screenSize()
{
    if (screenSource())
        return screenSource()();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the grid is still laid out, for 1024 x 768.
    return screen ? screen->size() : QSize(1024, 768);
}

} // namespace

QString frmmosaico::logTime(std::int64_t utc)
{
    const auto dm = mrv::brennix::modTimeFuncs::FileTimeToDate(utc);
    // UTCToLocal works on day numbers, so the shift to local time sits between the two
    // conversions.
    return mrv::userlog::TimeText(mrv::brennix::fromDayNumber(mrv::brennix::modTimeZones::UTCToLocal(dm.date)));
}

namespace {

// Whether a remote server can send frames re-encoded at the player's scale.
bool serverCanReencode()
{
    const auto v = mrv::brennix::CGlobal().Version();
    // Version 60 needs revision 11 or later, while from 61 on the revision does not matter.
    return v > 60 || (v == 60 && mrv::brennix::CGlobal().Revision() > 10);
}

// A reader of recording files pointed where the player reads them: the
// start's server, or here.
template <class Reader> void readThroughStart(Reader& r)
{
    // Both users, a CRecording and a C_FileSystem, get these settings before their first file
    // access, which otherwise would not go to the session's server.
    const auto& st = session::State();
    r.setRemote(st.RemoteMode);
    r.setRemoteHost(st.RemoteHost.toStdString());
    r.setRemotePort(st.RemotePort);
    r.setRemotePassword(st.RemotePassword.toStdString());
}

// The recording's base path: its descriptor name without ".dsc".
QString basePath(const std::string& fileName)
{
    QString name = QString::fromStdString(fileName);
    // The suffix is matched in any case: "cam1.DSC" gives "cam1", and a name without the suffix
    // stays as it is.
    if (name.endsWith(QLatin1String(".dsc"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

} // namespace

void RegisterNavigatorWindow()
{
    mrv::player::setPlaybackWindowMaker(mrv::player::frmPlayerWindow::Kind::Mosaic, [] {
        // The window has no parent or owning pointer; WA_DeleteOnClose frees it. The cast picks
        // the PlaybackWindow base, from which playbackWidget() leads back to the widget.
        auto* w = new frmmosaico;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return static_cast<mrv::player::PlaybackWindow*>(w);
    });
}

void frmmosaico::setScreenSizeSource(std::function<QSize()> source)
{
    screenSource() = std::move(source);
}

frmmosaico::frmmosaico(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmmosaico"));
    setWindowTitle(GetTextOrEnglish(427));
    setFocusPolicy(Qt::StrongFocus);
    // Comes before anything that lays out or measures, since the toolbar and the picture are used
    // by resizeEvent and bind without a null check.
    buildControls();
    // Kept so that ShowInterval can notice when the session's settings have changed since.
    remoteScale_ = session::State().ImageScale;
    remoteQuality_ = session::State().ImageQuality;
    m_SwitchingMode = false;
    createPanel();
    // Paired with PlayerWindowClosed in CleanUp, which is called under the same main window
    // condition.
    session::PlayerWindowOpened(this);
    // Opened for one recording without the main window, the navigator is the
    // program and stays in front.
    if (!session::HasMainWindow())
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    BuildExportMenus();
    // Installed on the application, the filter sees the keys of all widgets; eventFilter narrows
    // them down to this window's own.
    qApp->installEventFilter(this);
    setWindowState(Qt::WindowMaximized);
}

frmmosaico::~frmmosaico()
{
    // After a normal close this returns at once. For a window deleted without closing it frees
    // everything but does not end the program.
    CleanUp(false);
    // m_FileName is a copy, so the entry can name the recording even after it was closed or handed
    // over.
    writeUserLog(5010, m_FileName);
}

void frmmosaico::buildControls()
{
    tlbPlayMode = new QToolBar(this);
    tlbPlayMode->setObjectName(QStringLiteral("tlbPlayMode"));
    tlbPlayMode->setFixedHeight(42);
    tlbPlayMode->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* modes = new QActionGroup(this);
    // Each name serves as icon key, as object name for key() and as the argument of
    // PlayModeKeyClick; the number is the text id.
    const std::pair<const char*, int> keys[] = {{"player", 426}, {"navigator", 427}, {"smartsearch", 428}};
    for (const auto& [name, text] : keys) {
        QAction* a = tlbPlayMode->addAction(mrv::windows::IconTable::icon(QString::fromLatin1(name), QStringLiteral("player")),
                                            GetTextOrEnglish(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        modes->addAction(a);
        // The name is captured by value because the loop variable is gone when the key is clicked.
        connect(a, &QAction::triggered, this, [this, n = QString::fromLatin1(name)] { PlayModeKeyClick(n); });
    }
    // setChecked does not emit triggered, so this marks the mode without running PlayModeKeyClick.
    key(QStringLiteral("navigator"))->setChecked(true);
    picMosaic = new MosaicPicture(this);
    connect(picMosaic, &MosaicPicture::cellPressed, this, [this](int cell, Qt::MouseButton button) {
        SelectCell(cell);
        if (button == Qt::RightButton)
            ShowCellMenu(cell);
    });
    connect(picMosaic, &MosaicPicture::cellDoubleClicked, this, [this](int cell) { ZoomCell(cell); });
}

// Searches by object name and gives null for an unknown one, so a caller that uses the result
// directly must pass a name set in buildControls.
QAction* frmmosaico::key(const QString& name) const
{
    for (QAction* a : tlbPlayMode->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void frmmosaico::writeUserLog(std::int32_t id, const QString& text) const
{
    mrv::userlog::gbl_funcs::WriteUserLog(id, text);
}

QString frmmosaico::ExpiryText(const QVariant& cadtime)
{
    if (cadtime.isNull())
        return {};
    const double v = cadtime.toDouble();
    if (v == 0)
        return {};
    // A stored -45000.5 is the UTC day number 45000.5 and is shifted to local time; a stored
    // 45000.5 is taken as local already.
    const double local = v < 0 ? mrv::brennix::modTimeZones::UTCToLocal(-v) : v;
    const QDateTime dt = mrv::brennix::fromDayNumber(local);
    return QLocale().toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           dt.time().toString(QStringLiteral("HH:mm:ss"));
}

// ---- binding ---------------------------------------------------------------

bool frmmosaico::readRow(QString* file, QString* brand, QString* model, QVariant* cadtime, QString* wm)
{
    C_Rcd rcd;
    // The row is looked up by RecID, so that must be set first. The join needs the camera's row as
    // well: without it the result is empty and counts as a failure. Members and outputs are
    // assigned only after a successful read, so a failure leaves them as they were.
    if (rcd.OpenRcd(Sql("select recs.nmx, ref.nm, ref.brnd, ref.mdl, recs.rectype, recs.cadtime, recs.\"file\", "
                        "recs.wm, ref.cod from ref, recs where recs.camid = ref.cod and recs.id = ?")
                        << RecID,
                    session::Db()) != 0 ||
        rcd.RECEOF())
        return false;
    m_Nmx = rcd.Values(0).toString().trimmed();
    m_CameraName = rcd.Values(1).toString().trimmed();
    *brand = rcd.Values(2).toString().trimmed();
    *model = rcd.Values(3).toString().trimmed();
    m_RecType = static_cast<std::uint8_t>(rcd.Values(4).toInt());
    *cadtime = rcd.Values(5);
    *file = rcd.Values(6).toString().trimmed();
    *wm = rcd.Values(7).isNull() ? QString() : rcd.Values(7).toString().trimmed();
    m_CameraCode = static_cast<std::int16_t>(rcd.Values(8).toInt());
    // Stored paths may use either separator.
    const qsizetype cut = std::max(file->lastIndexOf(QLatin1Char('\\')), file->lastIndexOf(QLatin1Char('/')));
    // With no separator both searches give -1, so the cut starts at 0 and the whole name is kept.
    m_FileName = file->mid(cut + 1);
    rcd.CloseRcd();
    return true;
}

void frmmosaico::loadFailed()
{
    // Over the window the recording was opened from while this one never
    // showed.
    mrv::login::messageBoxes().show(isVisible() ? this : QApplication::activeWindow(), QMessageBox::Warning,
                                    windowTitle(), GetTextOrEnglish(1028), QMessageBox::Ok);
    // Closes only after the box has been answered, so the message still has its window while it
    // shows.
    closeFromCode();
}

void frmmosaico::closeFromCode()
{
    close();
}

bool frmmosaico::LoadRecording(std::int32_t recId)
{
    remoteScale_ = session::State().ImageScale;
    remoteQuality_ = session::State().ImageQuality;
    // Set before readRow, whose query uses it.
    RecID = recId;
    // Loaded into a local first: on failure it is dropped and rec_ is not touched.
    auto rec = std::make_unique<CRecording>();
    readThroughStart(*rec);
    QString file, brand, model, wm;
    QVariant cadtime;
    // The order matters: the row supplies the path, and an empty path is never passed to
    // LoadRecording.
    if (!readRow(&file, &brand, &model, &cadtime, &wm) || file.isEmpty() ||
        rec->LoadRecording(file.toStdString()) != 0) {
        loadFailed();
        return false;
    }
    // A recording without frames closes the window without a message, unlike a failed load.
    if (rec->TotalFrames() <= 0) {
        closeFromCode();
        return false;
    }
    // bind reads rec_, so the ownership moves before the call.
    rec_ = std::move(rec);
    return bind(brand, model, cadtime, wm);
}

void frmmosaico::setRecDSC(std::unique_ptr<CRecording> rec)
{
    if (!rec)
        return;
    // Taken over before the row is read, so that CleanUp closes the recording even when the lookup
    // fails. The caller sets RecID beforehand through setRecID.
    rec_ = std::move(rec);
    QString file, brand, model, wm;
    QVariant cadtime;
    if (!readRow(&file, &brand, &model, &cadtime, &wm)) {
        loadFailed();
        return;
    }
    if (rec_->TotalFrames() <= 0) {
        // A recording handed over is logged as opened even when it has no
        // frames to show, so that the closing entry has its opening.
        writeOpened();
        closeFromCode();
        return;
    }
    remoteScale_ = session::State().ImageScale;
    remoteQuality_ = session::State().ImageQuality;
    bind(brand, model, cadtime, wm);
}

void frmmosaico::writeOpened() const
{
    // The fields are separated by tabs: file, camera, type, start, end. They come from readRow and
    // rec_, so both must be in place.
    writeUserLog(5009, m_FileName + QLatin1Char('\t') + m_CameraName + QLatin1Char('\t') +
                           session::RecTypeName(static_cast<std::int16_t>(m_RecType)) + QLatin1Char('\t') +
                           mrv::userlog::RecordingStartText(rec_->StartTimeUTC()) + QLatin1Char('\t') +
                           mrv::userlog::RecordingEndText(rec_->EndTimeUTC()));
}

bool frmmosaico::bind(const QString& brand, const QString& model, const QVariant& cadtime, const QString& wm)
{
    // Whether the recording has sound is asked of its files, wherever the
    // window was opened from: an export needs to know either way.
    mrv::brennix::C_FileSystem fs;
    readThroughStart(fs);
    // For "cam1.dsc" the file looked for is "cam1.ads", on the same server the recording is read
    // from.
    m_HasAudio = fs.ExistFile((basePath(rec_->FileName()) + QStringLiteral(".ads")).toStdString());

    model_ = std::make_unique<NavigatorModel>(*rec_);
    // The remote settings go in before the decoder is set up, and the aspect flag is read from the
    // model's reader after that.
    model_->setRemoteRead(remoteScale_, remoteQuality_, serverCanReencode());
    model_->InitThumbDecoder();
    m_InvertAspectRatio = model_->Reader().InvertAspectRatio();
    // The size of the window's borders and title bar: a frame of 1936 x 1119 around a client area
    // of 1920 x 1080 gives 16 x 39.
    const QSize frame = frameGeometry().size() - size();
    // The layout depends on the aspect flag, so it follows the line that reads it; the grid must
    // be known before the first level is filled.
    model_->setGrid(LayoutCells(screenSize(), frame, tlbPlayMode->height(), panelWidth(), m_InvertAspectRatio));
    picMosaic->setModel(model_.get());
    CadTimeText = ExpiryText(cadtime);
    // Only the exact text "1" turns this on; a null column arrives as an empty string and leaves
    // it off.
    WatermarkOn = wm == QLatin1String("1");
    fillPanel(brand, model);
    // The result is not used: if the first level fails, ShowInterval has already told the user and
    // the window stays bound.
    ShowInterval([this] { return model_->Bind(); });
    setPanelBackEnabled(false);
    // The events go with the recording into an export's text track.
    events_.LoadRecordingEvents(*rec_, RecID, session::Db());
    writeOpened();
    return true;
}

std::unique_ptr<CRecording> frmmosaico::takeRecording()
{
    // Tells CleanUp that the recording now belongs to another window: it is then not closed, and
    // the program does not end with this window.
    m_SwitchingMode = true;
    // The panel's player shows the recording: it goes first.
    deletePanel();
    model_.reset();
    picMosaic->setModel(nullptr);
    // Leaves rec_ null, which the play-mode keys, the exports and CheckWm test before they start.
    return std::move(rec_);
}

// ---- levels ----------------------------------------------------------------

bool frmmosaico::ShowInterval(const std::function<bool()>& fill)
{
    if (!model_)
        return false;
    // A change of the remote read settings sets the decoder up again.
    if (remoteScale_ != session::State().ImageScale || remoteQuality_ != session::State().ImageQuality) {
        remoteScale_ = session::State().ImageScale;
        remoteQuality_ = session::State().ImageQuality;
        model_->setRemoteRead(remoteScale_, remoteQuality_, serverCanReencode());
    }
    // While messages are pumped below, busy_ makes closeEvent refuse and the disabled window makes
    // cellKey return false, so no second level can start inside the first.
    busy_ = true;
    setEnabled(false);
    picMosaic->hide();
    auto progress = std::make_unique<mrv::player::frmprogress>(this);
    progress->setMsg(GetTextOrEnglish(2027) + QStringLiteral("..."));
    progress->SetVal(0);
    progress->show();
    // Closing the player while the level fills ends the fill first.
    mrv::windows::WindowLoop loop(this);
    loop.pump();
    mrv::player::frmprogress* bar = progress.get();
    // A false from pump asks the fill to stop. The callback refers to the loop and progress window
    // of this call, so it is removed from the model as soon as the fill returns.
    model_->setProgress([bar, &loop](int value) {
        bar->SetVal(value);
        return loop.pump();
    });
    const bool ok = fill();
    model_->setProgress({});
    // A fill ended by the user closing the window is not an error and shows no box.
    if (!ok && !loop.stopRequested())
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                        GetTextOrEnglish(26104).arg(model_->FailedFrame()), QMessageBox::Ok);
    setEnabled(true);
    picMosaic->show();
    picMosaic->update();
    progress.reset();
    busy_ = false;
    // Only after success, since a failed fill may have left no cell worth following.
    if (ok)
        followSelection();
    return ok;
}

void frmmosaico::followSelection()
{
    if (!model_)
        return;
    const int k = model_->SelectedCell();
    // A negative index means that nothing is selected; a selected cell that is not visible does
    // not move the panel's player either.
    if (k >= 0 && model_->Cells()[static_cast<std::size_t>(k)].visible)
        panelGotoFrame(model_->Cells()[static_cast<std::size_t>(k)].frame);
}

void frmmosaico::SelectCell(int k)
{
    if (!model_)
        return;
    model_->SelectCell(k);
    picMosaic->update();
    followSelection();
}

bool frmmosaico::ZoomCell(int k)
{
    if (!model_)
        return false;
    // Checked before the cell is used as an index and before anything is logged, so a cell that
    // cannot be zoomed leaves no trace.
    const Span span = model_->ZoomSpan(k);
    if (!span.zoomable())
        return false;
    // Read before the zoom, which replaces the cells. The line break in the label becomes a space
    // to keep the log entry on one line.
    QString label = NavigatorModel::CellLabel(model_->Cells()[static_cast<std::size_t>(k)].utc);
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeUserLog(5011, m_FileName + QLatin1Char('\t') + label);
    const bool ok = ShowInterval([this, k] { return model_->Zoom(k); });
    // Asked of the model whatever the outcome, so the button matches the levels it really holds.
    setPanelBackEnabled(model_->BackEnabled());
    return ok;
}

void frmmosaico::Back()
{
    if (!model_)
        return;
    ShowInterval([this] {
        model_->Back();
        // Success is judged by the model's error text, which ShowInterval needs as a bool.
        return model_->Error().isEmpty();
    });
    setPanelBackEnabled(model_->BackEnabled());
}

void frmmosaico::Home()
{
    if (!model_)
        return;
    ShowInterval([this] {
        model_->Home();
        return model_->Error().isEmpty();
    });
}

void frmmosaico::AviIni()
{
    if (!model_)
        return;
    // A mark changes no thumbnail, so a repaint is enough and ShowInterval is not needed.
    model_->AviIni();
    picMosaic->update();
}

void frmmosaico::AviFin()
{
    if (!model_)
        return;
    model_->AviFin();
    picMosaic->update();
}

void frmmosaico::CancelAviMarks()
{
    if (!model_)
        return;
    model_->CancelAviMarks();
    picMosaic->update();
}

// ---- keys, mouse, play modes ----------------------------------------------

bool frmmosaico::cellKey(int key)
{
    // The window is disabled while a level fills or an export runs, and keys caught by the filter
    // must not act then.
    if (!model_ || !isEnabled())
        return false;
    const int cols = model_->grid().cols;
    int delta = 0;
    switch (key) {
    case Qt::Key_Up:
        // One row is one grid width: with 15 columns Up moves by -15 cells and Down by 15.
        delta = -cols;
        break;
    case Qt::Key_Down:
        delta = cols;
        break;
    case Qt::Key_Left:
        delta = -1;
        break;
    case Qt::Key_Right:
        delta = 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (model_->SelectedCell() >= 0)
            ZoomCell(model_->SelectedCell());
        // Enter counts as handled even when nothing is selected, so it does not also press a
        // focused control.
        return true;
    default:
        return false;
    }
    // MoveSelection changes the model only; SelectCell then repaints and lets the panel's player
    // follow. The key is consumed even if the selection stays put.
    if (model_->MoveSelection(delta))
        SelectCell(model_->SelectedCell());
    return true;
}

void frmmosaico::keyPressEvent(QKeyEvent* event)
{
    if (!cellKey(event->key()))
        QWidget::keyPressEvent(event);
}

bool frmmosaico::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own events are left to keyPressEvent, so a key is not handled twice.
    // isWidgetType must come before the cast, and the window() test keeps out dialogs and other
    // windows.
    if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && cellKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void frmmosaico::PlayModeKeyClick(const QString& name)
{
    // The click has already checked the pressed key in the exclusive group, so without a recording
    // the navigator key is checked again.
    if (name == QLatin1String("navigator") || !rec_) {
        key(QStringLiteral("navigator"))->setChecked(true);
        return;
    }
    if (name == QLatin1String("player")) {
        auto* player = new mrv::player::frmVideoPlayer;
        player->setAttribute(Qt::WA_DeleteOnClose);
        player->setRecID(RecID);
        // Taking the recording can close the new window, and WA_DeleteOnClose then deletes it; the
        // guarded pointer shows whether it is still there.
        QPointer<QWidget> alive(player);
        player->setRecDSC(takeRecording());
        if (alive)
            player->show();
    } else if (name == QLatin1String("smartsearch")) {
        mrv::player::PlaybackWindow* window = mrv::player::NewPlaybackWindow(mrv::player::frmPlayerWindow::Kind::SmartSearch);
        // The id goes in before the recording, the order that setRecDSC of this class relies on
        // too.
        window->setRecID(RecID);
        QPointer<QWidget> alive(window->playbackWidget());
        window->setRecDSC(takeRecording());
        if (alive)
            alive->show();
    } else {
        return;
    }
    // By now rec_ is empty and m_SwitchingMode is set, so closing leaves the recording to its new
    // window.
    closeFromCode();
}

void frmmosaico::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int tb = tlbPlayMode->height();
    tlbPlayMode->setGeometry(0, 0, width(), tb);
    picMosaic->setGeometry(0, tb, width(), std::max(0, height() - tb));
    // Maximised beside the suite's own taskbar, the window ends above it.
    if (mrv::player::modTaskbar::IsMaximized(this)) {
        mrv::player::modTaskbar::FindSuiteTaskbar();
        const auto& bar = mrv::player::modTaskbar::TaskbarInfo();
        // resize() brings another resizeEvent, and the comparison with height() ends that chain.
        // With the bar's top at 1040 and y() at -4 the height becomes 1048; it is never set below
        // 100.
        if (bar.present && std::abs(frameGeometry().left()) <= 9 && bar.top + 4 - y() != height())
            resize(width(), std::max(100, bar.top + 4 - y()));
    }
    layoutPanel();
}

// ---- synchronisation -------------------------------------------------------

void frmmosaico::GoToDate(std::int64_t localFileTime)
{
    panelGoToDate(localFileTime, false);
}

void frmmosaico::GoToDateUTC(std::int64_t utcFileTime)
{
    panelGoToDate(utcFileTime, true);
}

// ---- closing ---------------------------------------------------------------

void frmmosaico::closeEvent(QCloseEvent* event)
{
    // A level being filled or an export running ends first; a question of
    // the export keeps the window.
    if (mrv::windows::WindowLoop::PutOffClose(this, event))
        return;
    // Catches work without a WindowLoop in this class, such as CheckWm, which only sets busy_.
    if (busy_) {
        event->ignore();
        return;
    }
    CleanUp(true);
    event->accept();
}

void frmmosaico::CleanUp(bool closing)
{
    // closeEvent and the destructor both come here, and the second call must not close or report
    // anything again.
    if (cleanedUp_)
        return;
    cleanedUp_ = true;
    // The panel and its player show the recording: they go before it.
    deletePanel();
    model_.reset();
    if (picMosaic)
        picMosaic->setModel(nullptr);
    if (!m_SwitchingMode && rec_)
        rec_->CloseRecording();
    // With a main window the program goes on and only the list entry is removed. Without one the
    // program ends, but only on a real close, not on a mode switch or from the destructor.
    if (session::HasMainWindow())
        session::PlayerWindowClosed(this);
    else if (!m_SwitchingMode && closing)
        session::ExitApp();
}

} // namespace mrv::navigator

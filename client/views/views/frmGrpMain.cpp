/*
 * Plays the views of a salvo in turn inside one window. Start reads the salvo's row and view ids,
 * embeds the first view and starts the timer; when a tick is due, ShowNextView puts up the next
 * view and then removes the one before. The toolbar strip reports its keys to keyClicked, which
 * pauses the turn, goes to full screen or passes on the docking state. Closing and destruction
 * both end in Unloaded, which does its work once.
 */
#include "views/frmGrpMain.h"

#include "views/frmVr.h"

#include "mrvlang/mdl_ml.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace mrv::client {

using mrv::lang::mdl_ml::GetTextOrEnglish;

frmGrpMain::frmGrpMain(QWidget* parent)
    : ShellWindow(GetTextOrEnglish(20004), parent),
      strip_(this, [this](const QString& key, bool down) { keyClicked(key, down); }, [this] { SetFullScreen(false); })
{
    writeUserLog = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setMouseTracking(true);
    picContainer = new QWidget(this);
    picContainer->setMouseTracking(true);
    tmGrp = new ViewTimer(this);
    connect(tmGrp, &ViewTimer::Timer, this, [this] {
        // A tick need not change the view: StepDue decides from the step's minutes and those left.
        if (StepDue(m_StepMinutes, m_MinutesLeft))
            ShowNextView();
    });
    connect(strip_.Cmd, &QPushButton::clicked, this, [this] { Cmd_Click(); });
    // The salvo's own turn runs from "rotate"; a view's "play" is not its.
    button(QStringLiteral("rotate"))->setChecked(true);
    button(QStringLiteral("play"))->setVisible(false);
    if (QMdiArea* area = dockArea()) {
        // Half the area's width at 4:3, so a viewport 1000 wide gives 500 × 375. An area without a
        // width yet leaves the size alone.
        const int w = area->viewport()->width() / 2;
        if (w > 0)
            resizeFrame(QSize(w, static_cast<int>(std::nearbyint(w * 0.75))));
    }
    Arrange();
}

// Covers a window destroyed without having been closed; after a close this does nothing.
frmGrpMain::~frmGrpMain() { Unloaded(); }

frmVr* frmGrpMain::shownView() const { return m_ShownView.data(); }

// The window's own connection goes before the one shared by the view windows. The result may be
// null, and Start then shows nothing.
mrv::brennix::C_DBConnection* frmGrpMain::connection() const
{
    if (db_)
        return db_;
    return frmVr::Hooks().connection ? frmVr::Hooks().connection() : nullptr;
}

QAction* frmGrpMain::button(const QString& key) const { return strip_.button(key); }

bool frmGrpMain::Tlb_ButtonClick(const QString& key)
{
    QAction* a = button(key);
    return a && a->isVisible() && strip_.click(key);
}

void frmGrpMain::logSalvo(std::int32_t id, const QString& prefix)
{
    if (!writeUserLog)
        return;
    // "<prefix> Open\tSalvo\t<name>", the salvo label after its prefix.
    QString text = GetTextOrEnglish(317).remove(QLatin1Char('&'));
    if (!prefix.isEmpty())
        text = prefix + QLatin1Char(' ') + text + QStringLiteral("\tSalvo\t") + m_Nm;
    else
        text += QStringLiteral(" Salvo\t") + m_Nm;
    writeUserLog(id, text);
}

void frmGrpMain::showEvent(QShowEvent* event)
{
    ShellWindow::showEvent(event);
    // The salvo starts once its window is up, as the openers only set
    // CodGrp and show it.
    if (!started)
        QTimer::singleShot(0, this, [this] { Start(); });
}

void frmGrpMain::Start()
{
    if (started)
        return;
    // Set before the connection is checked, so a window without a database does not try again at
    // its next showing. It also stops a second queued call when the window was shown twice.
    started = true;
    mrv::brennix::C_DBConnection* db = connection();
    if (!db)
        return;
    using mrv::brennix::C_Rcd;
    using mrv::brennix::Sql;
    C_Rcd row;
    if (row.OpenRcd(Sql("select nm,tm,rs from grpvr where cod=?") << static_cast<int>(CodGrp), *db, 3) == 0 &&
        !row.RECEOF()) {
        m_Nm = row.Values(0).toString();
        m_Tm = row.Values(1).toString();
        setWindowTitle(m_Nm);
    }
    row.CloseRcd();
    // Written after the row is read, because the entry contains the salvo's name.
    logSalvo(5075, {});
    // No column keeps the order of a salvo's views: by view id, so the
    // ring is the same at every opening.
    C_Rcd views;
    if (views.OpenRcd(Sql("select codgrp,codvr from objgrpvr where codgrp=? order by codvr")
                          << static_cast<int>(CodGrp),
                      *db, 3) == 0)
        for (; !views.RECEOF(); views.MoveNext())
            m_Views << static_cast<std::int16_t>(views.Values(1).toInt());
    views.CloseRcd();
    // The first view appears at once, and the timer is switched on only after it is up.
    ShowNextView();
    const CycleTime cycle = CycleTimeOf(m_Tm);
    tmGrp->setInterval(cycle.intervalMs);
    m_StepMinutes = cycle.stepMinutes;
    m_MinutesLeft = m_StepMinutes;
    // For an empty salvo ShowNextView has just stopped the turn, and it must stay off.
    if (!m_Views.isEmpty())
        tmGrp->setEnabled(true);
}

// m_ViewIdx is the view to show next, one past the current one. With three views it goes 1, 2, 3,
// and the 3 wraps to 0 at the next step. A salvo of one view loads that view anew at each step.
void frmGrpMain::ShowNextView()
{
    picContainer->setEnabled(false);
    if (m_ViewIdx >= m_Views.size())
        m_ViewIdx = 0;
    if (m_Views.isEmpty()) {
        stopTurn();
        return;
    }
    // Embedded: no frame of its own, never docked in the main window's area
    // (docking it first would lift the area's other windows over the salvo).
    auto* v = new frmVr(picContainer, frmVr::Embedded::Yes);
    // The new view takes over the docking state, and it gets its settings and its id before Start
    // is called.
    v->button(QStringLiteral("fix"))->setChecked(ChkTopSt());
    v->setIsSalvo(true);
    if (db_)
        v->setDBConn(db_);
    v->setUserName(userName_);
    v->writeUserLog = writeUserLog;
    v->Cod = m_Views[m_ViewIdx];
    v->Start();
    // Kept aside so that the old view goes only after the new one is placed and shown; otherwise
    // the window would be empty while the new one loads.
    QPointer<frmVr> previous = m_ShownView;
    m_ShownView = v;
    Arrange();
    v->show();
    strip_.picToolbar->raise();
    ++m_ViewIdx;
    unload(previous);
}

void frmGrpMain::unload(frmVr* view)
{
    // Closed (its user-log entry, its cameras stopped) and gone now, not at
    // the next turn of the event loop: the salvo owns its views.
    if (!view)
        return;
    // close() may already destroy the view. The guarded pointer is then null, and the delete does
    // nothing instead of freeing it twice.
    QPointer<frmVr> v = view;
    v->close();
    delete v.data();
}

void frmGrpMain::stopTurn()
{
    unload(m_ShownView);
    m_ShownView = nullptr;
    tmGrp->setEnabled(false);
}

void frmGrpMain::keyClicked(const QString& key, bool down)
{
    if (key == QLatin1String("fix")) {
        // The shown view has a "fix" key of its own, which is kept in step; later views get the
        // state in ShowNextView.
        if (m_ShownView)
            m_ShownView->button(QStringLiteral("fix"))->setChecked(down);
        setChkTopSt(down);
    } else if (key == QLatin1String("fullscreen")) {
        // This key only enters full screen; the way back is the strip's second callback, set in
        // the constructor.
        SetFullScreen(true);
        logSalvo(5077, GetTextOrEnglish(434));
    } else if (key == QLatin1String("rotate")) {
        // Pressed again, the turn starts a fresh interval.
        tmGrp->setEnabled(down);
        m_MinutesLeft = m_StepMinutes;
        logSalvo(down ? 5083 : 5084, GetTextOrEnglish(5100));
    }
}

void frmGrpMain::Cmd_Click() { strip_.toggle(ChkTopSt()); }

void frmGrpMain::SetFullScreen(bool on)
{
    // The base class goes first, since Arrange below asks FullScreen() whether to leave room for
    // the strip.
    ShellWindow::SetFullScreen(on);
    strip_.picToolbar->hide();
    strip_.Cmd->setVisible(!on);
    strip_.imgCloseFS->setVisible(on);
    Arrange();
}

void frmGrpMain::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    Arrange();
}

void frmGrpMain::mouseMoveEvent(QMouseEvent* event)
{
    // ShowNextView leaves the container disabled; a mouse move that reaches this window enables it
    // again.
    picContainer->setEnabled(true);
    ShellWindow::mouseMoveEvent(event);
}

// Places the container, strip and view, then restores their stacking, with a visible toolbar on
// top. If the strip is 10 high, a window of 800 × 600 gives the view 800 × 590 below it, or the
// full area in full screen. The height is kept from going negative in a very low window.
void frmGrpMain::Arrange()
{
    picContainer->setGeometry(rect());
    strip_.place(width());
    strip_.Cmd->raise();
    if (m_ShownView) {
        const int top = FullScreen() ? 0 : strip_.Cmd->height();
        m_ShownView->setGeometry(0, top, width(), std::max(0, height() - top));
    }
    strip_.imgCloseFS->raise();
    if (strip_.picToolbar->isVisible())
        strip_.picToolbar->raise();
}

void frmGrpMain::closeEvent(QCloseEvent* event)
{
    Unloaded();
    ShellWindow::closeEvent(event);
}

void frmGrpMain::Unloaded()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // Stopped before the view is removed, so that no tick embeds another one during closing.
    tmGrp->setEnabled(false);
    unload(m_ShownView);
    // A window that was never started writes no closing entry.
    if (started)
        logSalvo(5076, {});
}

} // namespace mrv::client

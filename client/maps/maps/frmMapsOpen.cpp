// What the map window opens: the pop-up menu of an icon, the access
// password an object may ask for, and the windows of the objects.
#include "maps/frmMaps.h"

#include "maps/frmAddMapToMap.h"
#include "maps/frmAddObjsToMap.h"

#include "cameramanager/CamMngCommands.h"
#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvprivs/frmprivs.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace mrv::client {

using mrv::lang::mdl_ml::GetText;
using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace m = mrv::client::maps;
namespace {

// Wrong access passwords per user and object: how many in a row and when
// the next try is taken. Each wrong answer doubles the wait.
struct Delay {
    // Counts wrong answers in a row; a right answer removes the whole entry, so the next mistake
    // waits one second again.
    int failures = 0;
    std::chrono::steady_clock::time_point next{};
};
// One table for the whole process, shared by the map windows, so closing a window and opening
// another does not shorten a wait. It is held in memory only.
QHash<QString, Delay>& delays()
{
    static QHash<QString, Delay> table;
    return table;
}
// The zero character marks where the user name ends and the tag begins. Each pair has its own
// entry: ann failing on C1 does not wait on C2.
QString delayKey(const QString& user, const QString& tag) { return user + QChar(0) + tag; }
constexpr std::chrono::milliseconds kFirstDelay{1000};
constexpr std::chrono::milliseconds kLongestDelay{300000};

} // namespace

// Returned by reference so that a caller can replace the clock, as a test does to let waits pass
// at once; Clock()() gives the time. The steady clock does not follow changes of the system time,
// so those neither end nor lengthen a wait.
std::function<std::chrono::steady_clock::time_point()>& frmMaps::Clock()
{
    static std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    return clock;
}

void frmMaps::ResetPasswordDelays() { delays().clear(); }

// Gives what is left of the wait, and zero rather than a negative time once it is over. constFind
// adds no entry, as operator[] would.
std::chrono::milliseconds frmMaps::PasswordDelay(const QString& user, const QString& tag)
{
    const auto it = delays().constFind(delayKey(user, tag));
    if (it == delays().constEnd())
        return std::chrono::milliseconds(0);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->next - Clock()());
    return std::max(left, std::chrono::milliseconds(0));
}

// ---------------------------------------------------------------------------
// Pop-up menu, opening objects

void frmMaps::BuildPopupMenu()
{
    m_PUM = new PopupMenu(this);
    m_PUM->setImageList({mrv::windows::IconTable::icon(QStringLiteral("map"))});
    m_PUM->setOwner(this);
    m_PUM->Clear();
    // PopupMenuClick recognises the command by this key, so the two strings must stay the same.
    m_PUM->AddItem(GetTextOrEnglish(536), QString(), 0, 0, 0, false, true, QStringLiteral("OpenInNewWindow"));
    m_PUM->StoreMenu(QStringLiteral("MAP"));
    connect(m_PUM, &PopupMenu::Click, this, [this](int item) { PopupMenuClick(item); });
}

void frmMaps::PopupMenuClick(int item)
{
    if (item == 0)
        return;
    if (m_PUM->ItemKey(item).section(QLatin1Char('#'), 0, 0) == QLatin1String("OpenInNewWindow"))
        OpenMapInNewWindow();
}

void frmMaps::OpenMapInNewWindow()
{
    QChar letter;
    int id = 0;
    if (!m::ParseTag(iconTag(PopupIcon), letter, id) || letter != QLatin1Char('M'))
        return;
    frmMaps* w = Hooks().newMapWindow ? Hooks().newMapWindow() : new frmMaps;
    if (!w)
        return;
    // The same condition as floatsOpened(). Passing the cleared setting on makes windows opened
    // from the new one float as well.
    if (FullScreen() || !ChkTopSt())
        w->setChkTopSt(false);
    w->LoadMap(static_cast<std::int16_t>(id));
    w->Show();
}

// Decides whether the current user may open the object, asking for a password when the object's
// row has one in rs. Without logins, and for root, nothing is checked. An unknown kind, no
// connection, a failed query or a missing row refuses; a row with an empty rs opens without a
// question.
bool frmMaps::accessGranted(QChar letter, int id, const QString& name)
{
    const m::MapUser user = m::MapUser::Current();
    if (!user.loginsOn || user.isRoot())
        return true;
    const m::MapKind* kind = m::KindOfLetter(letter);
    mrv::brennix::C_DBConnection* c = db();
    if (!kind || !c)
        return false;
    mrv::brennix::C_Rcd r;
    if (r.OpenRcd(mrv::brennix::Sql(QStringLiteral("select rs,nm from %1 where cod=?").arg(QLatin1String(kind->table)))
                      << id,
                  *c, 3) != 0 ||
        r.RECEOF())
        return false;
    const QString rs = r.Values(0).toString();
    const QString nm = r.Values(1).toString();
    r.CloseRcd();
    if (rs.isEmpty())
        return true;
    const QString tag = m::Tag(letter, id);
    const QString key = delayKey(user.name, tag);
    // A try before the wait of the last wrong answer is over is not taken.
    if (delays().contains(key) && Clock()() < delays()[key].next)
        return false;
    QWidget* over = letter == QLatin1Char('S') ? nullptr : this;
    const QString typed = Hooks().askPassword ? Hooks().askPassword(nm, over) : QString();
    if (mrv::client::cammng::SamePassword(typed, rs)) {
        BadPasswordCount = 0;
        delays().remove(key);
        // The view window does not ask again what was answered here.
        if (letter == QLatin1Char('G'))
            mrv::client::cammng::AddUnlocked(mrv::client::cammng::UnlockKey(letter, id, rs));
        return true;
    }
    Delay& d = delays()[key];
    ++d.failures;
    // Failure 1 waits 1000 ms, failure 2 waits 2000 and failure 9 waits 256000; failure 10 would
    // give 512000 and is cut to 300000. Limiting the shift to 20 keeps the product in range
    // however many failures follow.
    auto wait = kFirstDelay * (1LL << std::min(d.failures - 1, 20));
    wait = std::min<std::chrono::milliseconds>(wait, kLongestDelay);
    d.next = Clock()() + wait;
    // The count stops at 2, so the third wrong answer and each later one are logged. Unlike the
    // wait it is not kept per object: two mistakes on C1 and one on G2 log the third.
    if (BadPasswordCount < 2)
        ++BadPasswordCount;
    else
        log(5107, m::KindWord(letter) + QLatin1Char('\t') + name + QLatin1Char('\t') + logTail());
    return false;
}

bool frmMaps::floatsOpened() const { return FullScreen() || !ChkTopSt(); }

// Does nothing unless opened windows float. Otherwise it centres the window over this one, at 800
// x 600 if viewSize is set and at its own size if not. An opener 1000 wide at left 100 puts an 800
// wide window at 100 + 200 / 2 = 200.
void frmMaps::placeOpened(mrv::windows::ShellWindow* w, bool viewSize)
{
    if (!w || !floatsOpened())
        return;
    w->setChkTopSt(false);
    const QRect me = outerRect();
    const QSize size = viewSize ? QSize(800, 600) : w->outerRect().size();
    w->SetWindowPos(me.left() + (me.width() - size.width()) / 2, me.top() + (me.height() - size.height()) / 2,
                    size.width(), size.height());
    w->BringToTop();
}

void frmMaps::OpenObject(const QString& tag, const QString& name)
{
    QChar letter;
    int id = 0;
    if (!m::ParseTag(tag, letter, id))
        return;
    try {
        if (letter != QLatin1Char('M') && !accessGranted(letter, id, name))
            return;
        const auto code = static_cast<std::int16_t>(id);
        mrv::windows::ShellWindow* opened = nullptr;
        switch (letter.unicode()) {
        case 'C':
            // A 0 from this hook ends the opening; any other result, or no hook, goes on to the
            // ordinary viewer.
            if (Hooks().showPopupCamViewer && Hooks().showPopupCamViewer(code, 2) == 0)
                return;
            opened = Hooks().showCamViewer ? Hooks().showCamViewer(code) : nullptr;
            placeOpened(opened, false);
            break;
        case 'G':
            opened = Hooks().openView ? Hooks().openView(code) : nullptr;
            placeOpened(opened, true);
            break;
        case 'S':
            opened = Hooks().openSalvo ? Hooks().openSalvo(code) : nullptr;
            placeOpened(opened, true);
            break;
        case 'I':
            opened = Hooks().showDevViewer ? Hooks().showDevViewer(code) : nullptr;
            placeOpened(opened, false);
            break;
        case 'M': {
            // Forward entries go; the history and the buttons move only once
            // the map is shown.
            const QList<std::int16_t> history = MapHistory;
            const std::int16_t pos = HistoryPos;
            // With history 0, 1, 2 at position 1, opening map 3 cuts the list to 0, 1 and appends,
            // giving 0, 1, 3 at position 2.
            MapHistory = MapHistory.mid(0, HistoryPos + 1);
            MapHistory << code;
            HistoryPos = static_cast<std::int16_t>(MapHistory.size() - 1);
            LoadMap(code);
            // Cod shows whether LoadMap took the map. If it did not, list and position go back
            // together, so a refused map leaves no history entry.
            if (Cod != code) {
                MapHistory = history;
                HistoryPos = pos;
            }
            return;
        }
        default: return;
        }
        if (opened)
            opened->Show();
    } catch (const std::exception&) {
    }
}


} // namespace mrv::client

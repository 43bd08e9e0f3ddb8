// Per-object privileges on the site, as the administrator gives them and a
// second operator meets them, with keys and clicks only: user login is on,
// and the user "anna" may see every camera and recording. Root opens the
// privileges tab of a camera's properties in the operator client, and of a
// recording's properties in the player, sees each privilege with its
// caption, takes the right to see the object from anna and confirms with
// OK; the privilege row holds the change, and anna, logged in next, finds
// the object no longer listed. Every window passes the site's checks.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include "mrvlang/mdl_ml.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QHash>
#include <QRegularExpression>
#include <QTransform>

using namespace mrv::displaytest;

namespace {

const QString kUser = QStringLiteral("anna");
const QByteArray kUserPassword = "Anna-passw0rd!!";
// Listing (bit 22), seeing recordings (6) and those of each type (7 to 10),
// opening them (29) and the live view (28); not bit 0, which makes views,
// salvos and cameras.
constexpr int kRights = (1 << 6) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 22) | (1 << 28) | (1 << 29);
// The right to see the object: a camera's (bit 22) and a recording's (bit 6).
constexpr int kSeeCamera = 1 << 22, kSeeRecording = 1 << 6;

// Places in caldrix's main window, where the camera manager docks at its
// first start: the first item of its list; the properties among a
// camera's menu items that can be chosen.
const QPoint kFirstCamera(293, 165);
constexpr int kProperties = 5;

QString text(int number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }
std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// The rows of `area` with ink, in groups apart by at least `gap` rows
// without: the lines of a list, from the top down.
QList<QRect> inkRows(const QImage& picture, const QRect& area, int gap = 2)
{
    const QTransform swap(0, 1, 1, 0, 0, 0);
    QList<QRect> rows;
    for (const QRect& r : inkGroups(picture.transformed(swap), swap.mapRect(area), gap))
        rows << swap.mapRect(r);
    return rows;
}

// The buttons along a dialog's bottom edge, from left to right.
QList<QRect> bottomButtons(const QImage& dialog)
{
    return inkGroups(dialog, QRect(0, dialog.height() - 34, dialog.width(), 30));
}

// The check boxes of a list's rows, from the top down: squares outlined in
// one colour, 10 to 20 pixels a side, whose corners the style rounds off;
// those of the column that holds the most of them (a page shows one list of
// boxes).
QList<QRect> rowBoxes(const QImage& p)
{
    const auto at = [&](int x, int y) { return p.pixel(x, y) & 0xFFFFFF; };
    QList<QRect> boxes;
    for (int y = 0; y + 1 < p.height(); ++y)
        for (int x = 1; x + 1 < p.width(); ++x) {
            const QRgb c = at(x, y);
            if (c == 0xFFFFFF || at(x - 1, y) == c)
                continue;
            int right = x;
            while (right + 1 < p.width() && at(right + 1, y) == c)
                ++right;
            const int inner = right - x + 1, bottom = y + inner + 1;
            if (inner < 8 || inner > 18 || right + 1 >= p.width() || bottom >= p.height()) {
                x = right;
                continue;
            }
            bool outlined = true;
            for (int i = 1; i <= inner && outlined; ++i)
                outlined = at(x - 1, y + i) == c && at(right + 1, y + i) == c && at(x - 1 + i, bottom) == c;
            if (outlined)
                boxes << QRect(QPoint(x - 1, y), QPoint(right + 1, bottom));
            x = right;
        }
    QHash<int, int> columns;
    for (const QRect& b : boxes)
        ++columns[b.left()];
    int column = -1;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        if (column < 0 || it.value() > columns.value(column))
            column = it.key();
    QList<QRect> out;
    for (const QRect& b : boxes)
        if (b.left() == column)
            out << b;
    return out;
}

// Whether a row's box shows a tick: dark pixels inside its outline.
bool ticked(const QImage& p, const QRect& box)
{
    const QRect inside = box.adjusted(2, 2, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(p.pixel(x, y)) < 100)
                return true;
    return false;
}

// A row of a list of ticks: its box and its caption, the ink that starts
// right of the box on the box's rows (null where the row has none).
struct TickRow {
    QRect box;
    QRect caption;
};
QList<TickRow> tickRows(const QImage& p)
{
    QList<TickRow> rows;
    for (const QRect& box : rowBoxes(p)) {
        TickRow row{box, {}};
        const QRect band(box.right() + 1, box.top() + 1, p.width() - box.right() - 1, box.height() - 2);
        const QList<QRect> ink = inkGroups(p, band, 8);
        if (!ink.isEmpty() && ink.first().left() - box.right() <= box.width())
            row.caption = ink.first();
        rows << row;
    }
    return rows;
}

bool clickCentre(const XDisplay& x, const QString& window, const QRect& r)
{
    return x.click(window, r.center().x(), r.center().y());
}

struct Screen {
    QSize size;
    std::string name() const { return std::to_string(size.width()) + "x" + std::to_string(size.height()); }
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name(); }

// A program the operator started, logged in as a suite user, and its main
// window.
struct Program {
    QProcess* process = nullptr;
    QString main;
    qint64 pid() const { return process ? process->processId() : 0; }
};

class PrivilegesSite : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        if (!Site::possible())
            GTEST_SKIP() << "the site makes system users: it needs root";
        site = std::make_unique<Site>(QString(mrv::test::built("bin")), GetParam().size);
        ASSERT_TRUE(site->error().isEmpty()) << site->error().toStdString();
        // Dock comes before Gate by name.
        dock = site->addCamera(QStringLiteral("Dock"));
        ASSERT_FALSE(dock.isEmpty()) << site->error().toStdString();
        gate = site->addCamera(QStringLiteral("Gate"));
        ASSERT_FALSE(gate.isEmpty()) << site->error().toStdString();
        ASSERT_TRUE(admin({"user", "passwd", "root", "-"}, QByteArray(TestInstallation::kRootPassword) + '\n'));
        ASSERT_TRUE(admin({"user", "passwd", kUser, "-"}, kUserPassword + '\n'));
        ASSERT_TRUE(admin({"user", "login", "on"}));
        ASSERT_TRUE(admin({"user", "rights", kUser, QString::number(kRights)}));
    }

    void TearDown() override
    {
        if (site) {
            EXPECT_EQ(joined(site->finish()), "");
        }
    }

    bool admin(const QStringList& arguments, const QByteArray& input = {}) const
    {
        const ToolRun r = site->mrvtool(arguments, input);
        EXPECT_EQ(r.exitCode, 0) << arguments.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.exitCode == 0;
    }

    // The first row of `sql` as mrvtool prints it, its heading left out.
    QString row(const QString& sql) const
    {
        const ToolRun r = site->mrvtool({"db", "query", sql});
        EXPECT_EQ(r.exitCode, 0) << sql.toStdString() << ": " << r.err.toStdString();
        return QString::fromUtf8(r.out).section(QLatin1Char('\n'), 1, 1).trimmed();
    }

    void keep(const QImage& picture, const QString& name) const
    {
        saveScreenshot(picture, QStringLiteral("privileges-site-%1-").arg(GetParam().size.width()) + name);
    }

    // `program` started by the operator, logged in through its login box
    // as `user`; its main window titled `mainTitle`.
    Program start(const QString& program, const QString& mainTitle, const QString& user, const QString& password)
    {
        Program p;
        XDisplay& x = site->display();
        p.process = site->startDesktop(program);
        if (!p.process) {
            ADD_FAILURE() << site->error().toStdString();
            return p;
        }
        const QString login = x.waitForWindow(QStringLiteral("^Login$"), p.pid());
        if (login.isEmpty()) {
            ADD_FAILURE() << "user login is on, and no login box asks; " << joined(site->faults());
            return p;
        }
        EXPECT_EQ(joined(windowProblems(x, login)), "");
        if (!logIn(x, login, user, password)) {
            ADD_FAILURE() << "the login box took no keys";
            return p;
        }
        p.main = x.waitForWindow(mainTitle, p.pid());
        if (p.main.isEmpty())
            ADD_FAILURE() << user.toStdString() << "'s login let them in to no main window; " << joined(site->faults());
        else
            EXPECT_EQ(joined(windowProblems(x, p.main)), "");
        return p;
    }

    // Closed with its close box as the operator closes it, the question a
    // program asks first answered with its first button (Yes).
    void close(const Program& p)
    {
        XDisplay& x = site->display();
        ASSERT_TRUE(x.clickCloseBox(p.main));
        const QString ask = waitFor(
            [&] {
                const QStringList windows = x.windowsOf(p.pid());
                if (!windows.contains(p.main))
                    return QStringLiteral("ended");
                for (const QString& w : windows)
                    if (w != p.main && x.windowTypes(w).contains(QLatin1String("DIALOG")))
                        return w;
                return QString();
            },
            [](const QString& w) { return !w.isEmpty(); });
        ASSERT_FALSE(ask.isEmpty()) << "the close box neither ended the program nor asked";
        if (ask != QLatin1String("ended")) {
            EXPECT_EQ(joined(windowProblems(x, ask)), "");
            const QList<QRect> buttons = waitFor(
                [&] {
                    const QImage q = x.picture(ask);
                    return inkGroups(q, QRect(0, q.height() - 40, q.width(), 35));
                },
                [](const QList<QRect>& b) { return b.size() >= 2; });
            ASSERT_GE(buttons.size(), 2) << "the question on closing has not Yes and No";
            ASSERT_TRUE(clickCentre(x, ask, buttons[0]));
        }
        ASSERT_TRUE(site->waitForEnd(p.process)) << joined(site->faults());
    }

    // The privileges tab of the properties window `props`, chosen with a
    // click on it: the tabs' captions as the window names them, and their
    // ink along the middle of the tab strip (the last of the ink there: the
    // camera window's side picture stands left of its tabs).
    void chooseThePrivilegesTab(const QString& props)
    {
        XDisplay& x = site->display();
        const QStringList tabs = waitFor([&] { return tabTexts(x, props); }, [](const QStringList& t) { return !t.isEmpty(); });
        const qsizetype privileges = tabs.indexOf(text(151));
        ASSERT_GE(privileges, 0) << "no privileges tab among " << joined(tabs);
        if (tabs.size() == 1)
            return; // the one page shows
        const QList<QRect> captions = waitFor(
            [&] {
                QList<QRect> out;
                for (const QRect& r : inkGroups(x.picture(props), QRect(0, 24, x.picture(props).width(), 4)))
                    if (r.width() >= 20)
                        out << r;
                return out;
            },
            [&](const QList<QRect>& c) { return c.size() >= tabs.size(); });
        ASSERT_GE(captions.size(), tabs.size());
        ASSERT_TRUE(clickCentre(x, props, captions[captions.size() - tabs.size() + privileges]));
    }

    // On the privileges page shown in `props`: every privilege of the list
    // right of the users' a row with its box and its caption (`nodes` of
    // them), the first user (anna, before root by name) selected; her first
    // privilege, the right to see the object, ticked, chosen with a click on
    // its caption and unticked with the space key, then OK.
    void takeTheRightToSee(const QString& props, int nodes, const QString& shots)
    {
        XDisplay& x = site->display();
        const QImage shown = waitFor([&] { return x.picture(props); },
                                     [&](const QImage& p) { return tickRows(p).size() >= nodes; });
        const QList<TickRow> rows = tickRows(shown);
        keep(shown, shots + QStringLiteral("-privileges-tab"));
        EXPECT_EQ(joined(windowProblems(x, props)), "");
        ASSERT_EQ(rows.size(), nodes) << "the privileges' list shows another number of rows";
        QStringList bare;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].caption.isNull())
                bare << QString::number(i + 1);
        ASSERT_EQ(bare.join(' ').toStdString(), "") << "privileges without a caption (rows from 1)";
        ASSERT_TRUE(ticked(shown, rows[0].box)) << "anna may not see the object to begin with";
        ASSERT_TRUE(clickCentre(x, props, rows[0].caption));
        ASSERT_TRUE(x.keys(props, {QStringLiteral("space")}));
        const QImage unticked = waitFor([&] { return x.picture(props); },
                                        [&](const QImage& p) { return !p.isNull() && !ticked(p, rows[0].box); });
        keep(unticked, shots + QStringLiteral("-privileges-unticked"));
        ASSERT_FALSE(ticked(unticked, rows[0].box)) << "the space key left the right to see ticked";
        const QList<QRect> ends = bottomButtons(unticked);
        ASSERT_GE(ends.size(), 2) << "OK and Cancel";
        ASSERT_TRUE(clickCentre(x, props, ends[ends.size() - 2]));
    }

    // After OK: the properties window (titled `propsTitle`) closed, anna's
    // privilege row (`rowSql`) kept without `seeBit`, root's program closed,
    // and `program` started again as anna; empty with a failure when a
    // step failed.
    Program keptFromAnna(const Program& root, const QString& propsTitle, const QString& rowSql, int seeBit,
                         const QString& program, const QString& mainTitle)
    {
        if (!site->display().waitForNoWindow(propsTitle, root.pid())) {
            ADD_FAILURE() << "OK left the properties open";
            return {};
        }
        const QString priv = row(rowSql);
        EXPECT_FALSE(priv.isEmpty()) << "no privilege row of anna's: " << rowSql.toStdString();
        EXPECT_EQ(priv.toInt() & seeBit, 0) << priv.toStdString();
        close(root);
        if (::testing::Test::HasFatalFailure())
            return {};
        return start(program, mainTitle, kUser, QString::fromLatin1(kUserPassword));
    }

    std::unique_ptr<Site> site;
    QString dock, gate;
};

TEST_P(PrivilegesSite, ACameraKeptFromAUserOnItsPrivilegesTabIsNoLongerListedForThem)
{
    XDisplay& x = site->display();
    const Program root = start(QStringLiteral("caldrix"), QStringLiteral("^Caldrix v"), QStringLiteral("root"),
                               QString::fromLatin1(TestInstallation::kRootPassword));
    ASSERT_FALSE(root.main.isEmpty());
    // The cameras by name: Dock first; its properties from its menu.
    QStringList problems;
    ASSERT_TRUE(chooseFromMenu(x, root.pid(), root.main, kFirstCamera, 3, kProperties, &problems));
    EXPECT_EQ(joined(problems), "");
    const QString props = x.waitForWindow(QStringLiteral("^Dock$"), root.pid());
    ASSERT_FALSE(props.isEmpty()) << "the first camera's properties did not open";
    EXPECT_EQ(joined(windowProblems(x, props)), "");
    ASSERT_NO_FATAL_FAILURE(chooseThePrivilegesTab(props));
    // See, Delete, Open, presets, outputs, audio, activations, settings,
    // snapshots, play back, import and delete recordings, export, lock.
    ASSERT_NO_FATAL_FAILURE(takeTheRightToSee(props, 13, QStringLiteral("camera")));
    const Program anna =
        keptFromAnna(root, QStringLiteral("^Dock$"),
                     QStringLiteral("select priv from objpriv where idObj=%1 and ObjType=1 and usr='anna'").arg(dock),
                     kSeeCamera, QStringLiteral("caldrix"), QStringLiteral("^Caldrix v"));
    ASSERT_FALSE(anna.main.isEmpty());
    // Anna's cameras by name: Gate first, its viewer docked over the
    // manager.
    ASSERT_TRUE(x.doubleClick(anna.main, kFirstCamera.x(), kFirstCamera.y()));
    const QString first = waitFor(
        [&] {
            const DockedWindows docked = dockedWindows(x, anna.main);
            for (const DockedWindow& d : docked.windows)
                if (d.title == QLatin1String("Gate") || d.title == QLatin1String("Dock"))
                    return d.title;
            return QString();
        },
        [](const QString& t) { return !t.isEmpty(); });
    keep(x.screenPicture(), QStringLiteral("anna-cameras"));
    EXPECT_EQ(first.toStdString(), "Gate") << "the first camera anna's list shows";
    EXPECT_EQ(joined(windowProblems(x, anna.main)), "");
}

// The player's list, as the operator sees it once it shows `rows` recordings
// (the lines of its rows' texts right of their pictures); the last picture
// taken when it shows none.
struct PlayerList {
    QPoint firstRow;
    QRect area;
    QList<QRect> lines(const QImage& p) const
    {
        QList<QRect> out;
        for (const QRect& r : inkRows(p, area))
            if (r.height() >= 6)
                out << r;
        return out;
    }
};

PlayerList playerList(const XDisplay& x, const QString& main)
{
    if (!x.waitForStates(main, {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, {}))
        ADD_FAILURE() << "the player's window is not maximised";
    const ToolbarKeys keys = toolbarKeys(x.pictureWithToolbar(main, 11));
    EXPECT_EQ(keys.keys.size(), 11);
    // Under the list's header; its lines right of the type pictures, above
    // the time line.
    const QImage p = x.picture(main);
    const QPoint first(200, keys.band.bottom() + 1 + 30);
    return {first, QRect(320, first.y() - 12, 480, p.height() - 130 - first.y())};
}

TEST_P(PrivilegesSite, ARecordingKeptFromAUserOnItsPrivilegesTabIsNoLongerListedForThem)
{
    // Two recordings of Dock, imported as the administrator imports them.
    const QString folder = site->folder() + QStringLiteral("/recordings");
    ASSERT_TRUE(site->makeServiceFolder(folder));
    for (const char* name : {"first", "second"}) {
        const QString clip = site->folder() + QStringLiteral("/%1.h264").arg(QLatin1String(name));
        QProcess ffmpeg;
        const ToolRun drawn = runToEnd(ffmpeg, QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t",
                                        "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f",
                                        "h264", clip});
        ASSERT_EQ(drawn.exitCode, 0) << drawn.err.toStdString();
        const QString base = folder + QLatin1Char('/') + QLatin1String(name);
        ASSERT_TRUE(admin({"rec", "write", base, "--from", clip, "--format", "h264", "--fps", "10"}));
        ASSERT_TRUE(admin({"import", base + QStringLiteral(".dsc"), "--camera", dock}));
    }

    XDisplay& x = site->display();
    const Program root = start(QStringLiteral("tessaro"), QStringLiteral("^Recording player"), QStringLiteral("root"),
                               QString::fromLatin1(TestInstallation::kRootPassword));
    ASSERT_FALSE(root.main.isEmpty());
    const PlayerList list = playerList(x, root.main);
    const QImage both = waitFor([&] { return x.picture(root.main); },
                                [&](const QImage& p) { return list.lines(p).size() == 2; });
    keep(both, QStringLiteral("root-recordings"));
    ASSERT_EQ(list.lines(both).size(), 2) << "root's list does not show both recordings";
    // The first row's menu: lock, unlock, expiry, then its properties.
    QStringList problems;
    ASSERT_TRUE(chooseFromMenu(x, root.pid(), root.main, list.firstRow, 3, 4, &problems));
    EXPECT_EQ(joined(problems), "");
    const QString title = QStringLiteral("^%1$").arg(QRegularExpression::escape(text(366)));
    const QString props = x.waitForWindow(title, root.pid());
    ASSERT_FALSE(props.isEmpty()) << "the recording's properties did not open";
    EXPECT_EQ(joined(windowProblems(x, props)), "");
    ASSERT_NO_FATAL_FAILURE(chooseThePrivilegesTab(props));
    // See, Delete, Protect and unprotect, Export.
    ASSERT_NO_FATAL_FAILURE(takeTheRightToSee(props, 4, QStringLiteral("recording")));
    const Program anna =
        keptFromAnna(root, title, QStringLiteral("select priv from objpriv where ObjType=6 and usr='anna'"),
                     kSeeRecording, QStringLiteral("tessaro"), QStringLiteral("^Recording player"));
    ASSERT_FALSE(anna.main.isEmpty());
    // Her list shows the other recording alone.
    const QImage hers = waitFor([&] { return x.picture(anna.main); },
                                [&](const QImage& p) { return !list.lines(p).isEmpty(); });
    keep(hers, QStringLiteral("anna-recordings"));
    EXPECT_EQ(list.lines(hers).size(), 1) << "anna's list";
    EXPECT_EQ(joined(windowProblems(x, anna.main)), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, PrivilegesSite, ::testing::Values(Screen{QSize(1280, 800)}, Screen{QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return info.param.name(); });

} // namespace

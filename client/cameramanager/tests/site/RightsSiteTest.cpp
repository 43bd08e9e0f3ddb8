// A second operator with fewer rights on the site, with keys and clicks
// only: user login is on, and the administrator has made the user "anna"
// with mrvtool, her rights word without the right to make views or salvos,
// one camera and one view kept from her by their own privilege rows. She
// logs in through the login box; the camera manager lists neither the camera
// nor the view, not even through a view or a salvo that holds them (the view
// she may see opens, the camera she may see opens),
// "New view" is refused with the catalogue's words and written to the user
// log, the map shows the camera's icon only for the camera she may see and
// its add-objects list offers
// only the view she may see, and the settings dialog offers
// her only the users tab, where she may change her own password. A camera
// she may list but not watch opens in a viewer that says so in its body.
// Every window passes the site's checks.
#include "MapSiteSteps.h"
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include "mrvlang/mdl_ml.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QFile>
#include <QImage>

using namespace mrv::displaytest;

namespace {

const QString kUser = QStringLiteral("anna");
const QByteArray kUserPassword = "Anna-passw0rd!!";
// Listing (bit 22) and live view (bit 28) of what has no row of its own;
// not bit 0, which makes views, salvos and cameras.
constexpr int kRights = (1 << 22) | (1 << 28);

// Places in the main window's picture, where the camera manager docks at
// its first start: its toolbar's new-item and open keys, the first two rows
// of its groups list ("General", then the views by name), the first item of
// its list.
const QPoint kNewKey(24, 100), kOpenKey(89, 100);
const QPoint kGeneral(43, 167), kFirstView(43, 185), kSecondView(43, 203), kFirstSalvo(43, 221);
const QPoint kFirstCamera(293, 165), kSecondCamera(389, 165);
// "New view" among the new-item menu's items that can be chosen, the
// properties among a camera's.
constexpr int kNewView = 3, kProperties = 5;

QString text(int number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }



QRect dockedRect(const XDisplay& x, const QString& main, const QString& title)
{
    return waitFor(
        [&] {
            for (const DockedWindow& d : dockedWindows(x, main).windows)
                if (d.title == title)
                    return d.rect;
            return QRect();
        },
        [](const QRect& r) { return r.isValid(); });
}

// How many pixels of `area` are not the map's ground.
int ink(const QImage& picture, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += picture.pixel(x, y) != kMapGround.rgb();
    return n;
}

// On the default screen and on the smallest the suite supports.
struct Screen {
    QSize size;
    std::string name() const { return std::to_string(size.width()) + "x" + std::to_string(size.height()); }
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name(); }
class RightsSite : public ::testing::TestWithParam<Screen> {};

TEST_P(RightsSite, ASecondOperatorWithFewerRightsSeesOnlyWhatTheyMay)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(QString(mrv::test::built("bin")), GetParam().size);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    const auto keep = [&](const QImage& picture, const QString& name) {
        saveScreenshot(picture, QStringLiteral("rights-site-%1-").arg(GetParam().size.width()) + name);
    };

    // Two cameras, "Dock" kept from anna; the views "Back" (kept from her),
    // "Front" (Gate and Dock in it) and "Side" (Gate alone), and the salvo
    // "Round" of Back and Front.
    const QString dock = site.addCamera(QStringLiteral("Dock"));
    ASSERT_FALSE(dock.isEmpty()) << site.error().toStdString();
    const QString gate = site.addCamera(QStringLiteral("Gate"));
    ASSERT_FALSE(gate.isEmpty()) << site.error().toStdString();
    // "Pier" she may list but not watch.
    const QString pier = site.addCamera(QStringLiteral("Pier"));
    ASSERT_FALSE(pier.isEmpty()) << site.error().toStdString();
    const auto admin = [&](const QStringList& arguments, const QByteArray& input = {}) {
        const ToolRun r = site.mrvtool(arguments, input);
        EXPECT_EQ(r.exitCode, 0) << arguments.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.exitCode == 0;
    };
    ASSERT_TRUE(admin({"user", "passwd", "root", "-"}, QByteArray(TestInstallation::kRootPassword) + '\n'));
    ASSERT_TRUE(admin({"user", "passwd", kUser, "-"}, kUserPassword + '\n'));
    ASSERT_TRUE(admin({"user", "login", "on"}));
    ASSERT_TRUE(admin({"user", "rights", kUser, QString::number(kRights)}));
    // The map "Plant": Dock's icon at 200,100 of its picture, Gate's at
    // 400,200 (in twips), which anna may edit.
    QImage ground(600, 400, QImage::Format_RGB32);
    ground.fill(kMapGround);
    const QString picture = site.home() + QStringLiteral("/Maps/ground.png");
    ASSERT_TRUE(ground.save(picture, "PNG"));
    QFile::setPermissions(picture, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    for (const QString& sql :
         {QStringLiteral("insert into maps (id,filename,nm) values (0,'ground.png','Plant')"),
          QStringLiteral("insert into objmap (mapid,objid,objtype,x,y) values (0,%1,0,3000,1500),(0,%2,0,6000,3000)")
              .arg(dock, gate),
          QStringLiteral("insert into objpriv (idObj,ObjType,usr,priv) values (0,5,'anna',%1)").arg((1 << 22) | 2),
          QStringLiteral("insert into vr (cod,nm,rgn) values (1,'Back',0),(2,'Front',0),(3,'Side',0)"),
          QStringLiteral("insert into vrcam (cvr,ccam,tm,profileid) values (2,%1,0,0),(1,%1,0,0),(3,%1,0,0)").arg(gate),
          QStringLiteral("insert into vrcam (cvr,ccam,tm,profileid) values (2,%1,1,0)").arg(dock),
          QStringLiteral("insert into grpvr (cod,nm) values (1,'Round')"),
          QStringLiteral("insert into objgrpvr (codgrp,codvr) values (1,1),(1,2)"),
          QStringLiteral("insert into objpriv (idObj,ObjType,usr,priv) values (%1,1,'anna',0),(1,3,'anna',0)").arg(dock),
          QStringLiteral("insert into objpriv (idObj,ObjType,usr,priv) values (%1,1,'anna',%2)").arg(pier).arg(1 << 22)})
        ASSERT_TRUE(admin({"db", "exec", sql}));

    QProcess* caldrix = site.startDesktop(QStringLiteral("caldrix"));
    ASSERT_NE(caldrix, nullptr) << site.error().toStdString();
    const qint64 pid = caldrix->processId();
    const QString login = x.waitForWindow(QStringLiteral("^Login$"), pid);
    ASSERT_FALSE(login.isEmpty()) << "user login is on, and no login box asks; " << site.faults().join('\n').toStdString();
    EXPECT_EQ(windowProblems(x, login).join('\n').toStdString(), "");
    ASSERT_TRUE(logIn(x, login, kUser, QString::fromLatin1(kUserPassword)));
    const QString main = x.waitForWindow(QStringLiteral("^Caldrix v"), pid);
    ASSERT_FALSE(main.isEmpty()) << "anna's login let her in to no main window; "
                                 << site.faults().join('\n').toStdString();
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
    keep(x.picture(main), QStringLiteral("manager"));
    // What the window docked as `title` shows: "live" once Gate's colour
    // bars show in it.
    const auto liveIn = [&](const QString& title) -> std::string {
        const QRect docked = dockedRect(x, main, title);
        if (!docked.isValid())
            return "no window " + title.toStdString();
        const bool live =
            waitFor([&] { return showsColourBars(x.picture(main).copy(docked), 1000); }, [](bool b) { return b; });
        return live ? "live" : "no live picture";
    };

    // A refusal: a warning box in the catalogue's words `number`, closed
    // with Return, and its event in the user log; empty when so.
    QStringList menuProblems;
    const auto refused = [&](int number, int event, const QString& name) -> std::string {
        const QString box = x.waitForWindow(QStringLiteral("^%1$").arg(text(901)), pid);
        if (box.isEmpty())
            return "not refused";
        menuProblems += windowProblems(x, box);
        const QString said = messageText(x, box);
        keep(x.picture(box), QStringLiteral("refusal-") + name);
        if (!x.keys(box, {QStringLiteral("Return")}) || !x.waitForNoWindow(QStringLiteral("^%1$").arg(text(901)), pid))
            return "the box did not close";
        if (said != text(number))
            return "the box says \"" + said.toStdString() + "\"";
        // The program writes it once the box has returned.
        const bool logged = waitFor(
            [&] {
                return QString::fromUtf8(site.mrvtool({"userlog", "dump"}).out)
                    .contains(QStringLiteral("entry=%1\t").arg(event));
            },
            [](bool b) { return b; });
        return logged ? "" : "no event " + std::to_string(event);
    };

    // "New view" is refused; no window opens.
    ASSERT_TRUE(chooseFromMenu(x, pid, main, kNewKey, 1, kNewView, &menuProblems, true));
    EXPECT_EQ(refused(1003, 1003, QStringLiteral("new-view")), "");
    for (const QString& w : x.windowsOf(pid))
        EXPECT_NE(x.title(w), text(167)) << "a refused New view opened its window";

    // So are the properties of the camera she may see (the fifth item of
    // its menu that can be chosen, after the stream, profile, copy and
    // delete items).
    ASSERT_TRUE(chooseFromMenu(x, pid, main, kFirstCamera, 3, kProperties, &menuProblems));
    EXPECT_EQ(refused(1001, 1001, QStringLiteral("properties")), "");
    for (const QString& w : x.windowsOf(pid))
        EXPECT_NE(x.title(w), QStringLiteral("Gate")) << "refused properties opened their window";
    EXPECT_EQ(menuProblems.join('\n').toStdString(), "");

    // A view that holds Dock lists Gate alone, as Side does: beside the
    // first item of Front's camera list, entered from the salvo Round
    // (where Back is not listed, so Front comes first), nothing is shown.
    // Dock, by name before Gate, would come first with Gate beside it.
    const QRect beside(kFirstCamera.x() + 45, kFirstCamera.y() - 20, 250, 50);
    const auto blankBeside = [&](const QImage& picture) {
        const QImage area = picture.copy(beside);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (area.pixel(x, y) != area.pixel(0, 0))
                    return false;
        return true;
    };
    // General lists the devices beside Gate: the test sees a second item.
    EXPECT_FALSE(blankBeside(x.picture(main))) << "no second item under General";
    ASSERT_TRUE(x.click(main, kSecondView.x(), kSecondView.y()));
    EXPECT_TRUE(waitFor([&] { return blankBeside(x.picture(main)); }, [](bool b) { return b; })) << "Side";
    ASSERT_TRUE(x.click(main, kFirstSalvo.x(), kFirstSalvo.y()));
    keep(x.picture(main), QStringLiteral("salvo"));
    ASSERT_TRUE(x.doubleClick(main, kFirstCamera.x(), kFirstCamera.y()));
    const bool alone = waitFor([&] { return blankBeside(x.picture(main)); }, [](bool b) { return b; });
    keep(x.picture(main), QStringLiteral("front-from-salvo"));
    EXPECT_TRUE(alone) << "Front, entered from the salvo, lists more than Gate";

    // The views by name: Back is not listed, so Front comes first.
    ASSERT_TRUE(x.click(main, kFirstView.x(), kFirstView.y()));
    ASSERT_TRUE(x.click(main, kOpenKey.x(), kOpenKey.y()));
    EXPECT_EQ(liveIn(QStringLiteral("Front")), "live") << "the first view listed";
    keep(x.screenPicture(), QStringLiteral("view"));
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    // The cameras by name (the I/O devices after them): Dock is not
    // listed, so Gate comes first. Its viewer docks over the manager.
    ASSERT_TRUE(x.click(main, kGeneral.x(), kGeneral.y()));
    ASSERT_TRUE(x.doubleClick(main, kFirstCamera.x(), kFirstCamera.y()));
    EXPECT_EQ(liveIn(QStringLiteral("Gate")), "live") << "the first camera listed";
    keep(x.screenPicture(), QStringLiteral("camera"));
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    // Cameras, arrange, close all, recordings, scheduler, settings, maps, about.
    const ToolbarKeys keys = toolbarKeys(x.pictureWithToolbar(main, 8));
    ASSERT_EQ(keys.keys.size(), 8);

    // The map shows Gate's icon, not Dock's.
    ASSERT_TRUE(x.click(main, keys.keys[6].center().x(), keys.keys[6].center().y()));
    const QRect box = waitFor([&] { return mapGround(x.picture(main)); },
                              [](const QRect& b) { return b.width() >= 590; });
    ASSERT_GE(box.width(), 590) << "the maps key showed no map";
    const QImage map = x.picture(main);
    keep(x.screenPicture(), QStringLiteral("map"));
    const auto icon = [&](QPoint at) { return ink(map, QRect(box.topLeft() + at, QSize(32, 32))); };
    EXPECT_GT(icon(QPoint(400, 200)), 0) << "Gate's icon is not on the map";
    EXPECT_EQ(icon(QPoint(200, 100)), 0) << "Dock's icon is on the map";
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    // She may edit this map: of the objects not on it the add-objects list
    // offers the views first, by name; Back is not among them, so the first
    // box ticked places Front.
    const QString add = openAddObjects(x, main, box, pid);
    ASSERT_FALSE(add.isEmpty()) << "the map's add key opened no dialog";
    EXPECT_EQ(windowProblems(x, add).join('\n').toStdString(), "");
    ASSERT_TRUE(x.click(add, 21, 41)); // the first box
    keep(x.picture(add), QStringLiteral("add-objects"));
    ASSERT_TRUE(x.click(add, 184, 367)); // OK
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Add objects$"), pid));
    EXPECT_EQ(QString::fromUtf8(site.mrvtool({"db", "query", "select group_concat(v.nm) from objmap o join vr v on "
                                                             "v.cod=o.objid where o.mapid=0 and o.objtype=1"})
                                    .out)
                  .section('\n', 1, 1),
              "Front");
    const QPoint edit = mapEditKey(box);
    ASSERT_TRUE(x.click(main, edit.x(), edit.y())); // edit mode off

    // The settings offer only the users tab, with her own password.
    const QPoint settingsKey = keys.keys[5].center();
    ASSERT_TRUE(x.click(main, settingsKey.x(), settingsKey.y()));
    const QString settings = x.waitForWindow(QStringLiteral("^%1$").arg(text(181)), pid);
    ASSERT_FALSE(settings.isEmpty()) << "the settings key opened no dialog";
    EXPECT_EQ(windowProblems(x, settings).join('\n').toStdString(), "");
    EXPECT_EQ(waitFor([&] { return tabTexts(x, settings); }, [](const QStringList& t) { return !t.isEmpty(); }),
              QStringList{text(163)});
    keep(x.picture(settings), QStringLiteral("settings"));
    ASSERT_TRUE(x.keys(settings, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^%1$").arg(text(181)), pid));

    // Pier's viewer, titled with the camera's name, says in its own body why
    // it shows no picture, at a size that holds the words rather than the
    // camera's picture size, and hides what lies behind it (the viewer's
    // body is black).
    ASSERT_TRUE(x.click(main, kGeneral.x(), kGeneral.y()));
    ASSERT_TRUE(x.doubleClick(main, kSecondCamera.x(), kSecondCamera.y()));
    const QRect noLive = dockedRect(x, main, QStringLiteral("Pier"));
    ASSERT_TRUE(noLive.isValid()) << "Pier's viewer did not open";
    keep(x.screenPicture(), QStringLiteral("no-live"));
    EXPECT_LE(noLive.width(), 400) << "the viewer takes the camera's picture size";
    EXPECT_LE(noLive.height(), 360) << "the viewer takes the camera's picture size";
    const QImage shown = x.picture(main).copy(noLive);
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 40;
    EXPECT_GT(dark, shown.width() * shown.height() / 2) << "the body shows what lies behind it";
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    EXPECT_EQ(site.finish().join('\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, RightsSite, ::testing::Values(Screen{QSize(1280, 800)}, Screen{QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return info.param.name(); });

} // namespace

// The settings dialog on the site, as the operator uses it with keys and
// clicks only: a setting changed on each tab that offers one to change (the
// shaped PTZ pad on the general tab, user login with root's password on the
// users tab, where recordings open on the maintenance tab, an archive
// location on the archiving tab; every control of the joystick tab stays
// disabled without a game controller, and the site has none), stored by OK;
// after the program is closed and started again (now asking for a login)
// the dialog shows each of them as it was left. Every window passes the
// site's checks, on a large and on a small screen.
//
// The places to click are found in the dialog's picture, not fixed: its
// tabs (the captions' ink), its check boxes and framed fields (text boxes,
// drop-down lists) by the style's frames, so that the scenario does not
// depend on the dialog's width or the screen's size.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QImage>

#include <algorithm>

using namespace mrv::displaytest;

namespace {

const QString kDialog = QStringLiteral("^Settings$");
const QString kRootPassword = QString::fromLatin1(TestInstallation::kRootPassword);

constexpr QRgb kWhite = 0xFFFFFF;
// The style's frame of a drop-down list or a push button, and of a check
// box.
constexpr QRgb kFieldFrame = 0xABABAB;
constexpr QRgb kCheckFrame = 0xBCBCBC;

QRgb rgb(const QImage& p, int x, int y) { return p.pixel(x, y) & 0xFFFFFF; }

// The white insides of the picture's frames, from the top down: rows of
// white with the same ends one under the other, at least six of them (the
// style shades a frame's first inner row and column).
QList<QRect> whiteAreas(const QImage& p)
{
    QList<QRect> open, out;
    for (int y = 0; y < p.height(); ++y) {
        QList<QRect> next;
        for (int x = 0; x < p.width(); ++x) {
            if (rgb(p, x, y) != kWhite)
                continue;
            const int left = x;
            while (x + 1 < p.width() && rgb(p, x + 1, y) == kWhite)
                ++x;
            if (x - left + 1 < 8)
                continue;
            QRect area(left, y, x - left + 1, 1);
            for (const QRect& o : open)
                if (o.left() == left && o.right() == x)
                    area.setTop(o.top());
            next << area;
        }
        for (const QRect& o : open) {
            const bool goesOn = std::any_of(next.cbegin(), next.cend(), [&](const QRect& n) {
                return n.left() == o.left() && n.right() == o.right();
            });
            if (!goesOn && o.height() >= 6)
                out << o;
        }
        open = next;
    }
    for (const QRect& o : open)
        if (o.height() >= 6)
            out << o;
    std::sort(out.begin(), out.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return out;
}

// The check boxes that can be ticked: small white squares in the check
// box's frame.
QList<QRect> checkBoxes(const QImage& p)
{
    QList<QRect> out;
    for (const QRect& r : whiteAreas(p))
        if (r.width() >= 9 && r.width() <= 16 && r.height() >= 9 && r.height() <= 16 &&
            rgb(p, r.left() - 1, r.center().y()) == kCheckFrame)
            out << r;
    return out;
}

// The text boxes that can be typed into: white insides of a text's height,
// whatever colour the focus gives their frames.
QList<QRect> textBoxes(const QImage& p)
{
    QList<QRect> out;
    for (const QRect& r : whiteAreas(p))
        if (r.width() >= 40 && r.height() >= 10 && r.height() <= 30)
            out << r;
    return out;
}

// The drop-down lists and push buttons, from the top down: a top edge of
// the style's frame over a face that starts near white, closed by the next
// edge of the same extent below.
QList<QRect> faces(const QImage& p)
{
    QList<QRect> out;
    for (int y = 0; y + 1 < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            if (rgb(p, x, y) != kFieldFrame || (x > 0 && rgb(p, x - 1, y) == kFieldFrame))
                continue;
            int right = x;
            while (right + 1 < p.width() && rgb(p, right + 1, y) == kFieldFrame)
                ++right;
            const int below = qRed(p.pixel((x + right) / 2, y + 1));
            if (right - x >= 30 && below >= 0xF5 && below < 0xFF)
                for (int b = y + 2; b < p.height() && b < y + 40; ++b)
                    if (rgb(p, x, b) == kFieldFrame && rgb(p, right, b) == kFieldFrame &&
                        rgb(p, (x + right) / 2, b) == kFieldFrame) {
                        out << QRect(QPoint(x, y), QPoint(right, b));
                        break;
                    }
            x = right;
        }
    return out;
}

// The tabs' captions, left to right.
QList<QRect> tabs(const QImage& p)
{
    QList<QRect> out;
    for (const QRect& g : inkGroups(p, QRect(0, 16, p.width(), 14)))
        if (g.width() >= 8)
            out << g;
    return out;
}

// What a changed control shows: its tab and the part of the picture that
// shows its value and nothing that moves with the focus or the pointer.
struct Shown {
    const char* name;
    int tab;
    QRect value;
};

struct ScreenCase {
    const char* name;
    QSize screen;
};

class SettingsSite : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SettingsSite, ASettingChangedOnEachTabIsKeptAfterTheProgramStartsAgain)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    const ScreenCase& screen = GetParam();
    const QString shot = QStringLiteral("settings-site-%1-").arg(QLatin1String(screen.name));
    Site site(QString(mrv::test::built("bin")), screen.screen);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    const QString archive = site.folder() + QStringLiteral("/archive");
    ASSERT_TRUE(site.makeServiceFolder(archive));
    // OK brings the publishing service into line through the service tool:
    // the administrator installed it with the suite.
    ASSERT_TRUE(site.installService(QStringLiteral("lindqvar"))) << site.error().toStdString();

    QProcess* caldrix = site.startDesktop(QStringLiteral("caldrix"));
    ASSERT_NE(caldrix, nullptr) << site.error().toStdString();
    QString main = x.waitForWindow(QStringLiteral("^Caldrix v"), caldrix->processId());
    ASSERT_FALSE(main.isEmpty()) << site.faults().join('\n').toStdString();
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
    // Cameras, arrange, close all, recordings, scheduler, settings, maps, about.
    const ToolbarKeys keys = toolbarKeys(x.pictureWithToolbar(main, 8));
    ASSERT_EQ(keys.keys.size(), 8);
    const QPoint settingsKey = keys.keys[5].center();
    // General, users, maintenance, archiving, joystick.
    QList<QPoint> tab;
    const auto open = [&] {
        if (!x.click(main, settingsKey.x(), settingsKey.y()))
            return QString();
        const QString dialog = x.waitForWindow(kDialog, caldrix->processId());
        if (dialog.isEmpty())
            return dialog;
        EXPECT_EQ(windowProblems(x, dialog).join('\n').toStdString(), "");
        const QList<QRect> found = waitFor([&] { return tabs(x.picture(dialog)); },
                                           [](const QList<QRect>& t) { return t.size() == 5; });
        EXPECT_EQ(found.size(), 5) << "the dialog's tabs are not apart";
        tab.clear();
        for (const QRect& t : found)
            tab << t.center();
        return dialog;
    };
    // The dialog's picture once `t` shows: the shown tab stands higher than
    // the others (the first frame row in its middle column).
    const auto frameTop = [](const QImage& p, QPoint at) {
        for (int y = 0; y < at.y(); ++y)
            if (rgb(p, at.x(), y) == kFieldFrame)
                return y;
        return at.y();
    };
    const auto showTab = [&](const QString& dialog, int t) {
        EXPECT_TRUE(t < tab.size() && x.click(dialog, tab[t].x(), tab[t].y()));
        return waitFor([&] { return x.picture(dialog); },
                       [&](const QImage& p) {
                           if (p.isNull())
                               return false;
                           for (int other = 0; other < tab.size(); ++other)
                               if (other != t && frameTop(p, tab[other]) <= frameTop(p, tab[t]))
                                   return false;
                           return true;
                       });
    };
    const auto click = [&](const QString& dialog, QPoint at) { return x.click(dialog, at.x(), at.y()); };
    // A message box's buttons, in its bottom rows, once it is painted.
    const auto buttonsOf = [&](const QString& box) {
        return waitFor(
            [&] {
                const QImage p = x.picture(box);
                return inkGroups(p, QRect(0, p.height() - 40, p.width(), 35));
            },
            [](const QList<QRect>& b) { return !b.isEmpty(); });
    };

    QString dialog = open();
    ASSERT_FALSE(dialog.isEmpty()) << "the settings key opened no dialog";
    ASSERT_EQ(tab.size(), 5);

    // General: the second check box, under "Publishing on".
    QImage picture = showTab(dialog, 0);
    const QList<QRect> generalBoxes = checkBoxes(picture);
    ASSERT_GE(generalBoxes.size(), 2);
    const QRect ptzPad = generalBoxes[1].adjusted(-1, -1, 1, 1);
    const QImage ptzBefore = picture.copy(ptzPad);
    ASSERT_TRUE(click(dialog, ptzPad.center()));

    // Users: the first check box, then the two boxes for root's password
    // that it enables (the first text boxes from the top).
    picture = showTab(dialog, 1);
    const QList<QRect> userBoxes = checkBoxes(picture);
    ASSERT_FALSE(userBoxes.isEmpty());
    const QRect userLogin = userBoxes[0].adjusted(-1, -1, 1, 1);
    const QImage loginBefore = picture.copy(userLogin);
    const qsizetype typable = textBoxes(picture).size();
    ASSERT_TRUE(click(dialog, userLogin.center()));
    const QList<QRect> rootBoxes = waitFor([&] { return textBoxes(x.picture(dialog)); },
                                           [&](const QList<QRect>& f) { return f.size() >= typable + 2; });
    ASSERT_GE(rootBoxes.size(), typable + 2) << "user login enabled no password boxes";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(click(dialog, rootBoxes[i].center()));
        ASSERT_TRUE(x.type(dialog, kRootPassword));
    }

    // Maintenance: "Open recordings in", the first drop-down list from the
    // top; its second entry.
    picture = showTab(dialog, 2);
    QList<QRect> lists = faces(picture);
    // The shown tab's frame is no list.
    lists.removeIf([&](const QRect& f) { return f.top() < tab[2].y(); });
    ASSERT_FALSE(lists.isEmpty());
    // Inside its frame, which the focus colours.
    const QRect openMode = lists[0].adjusted(3, 3, -3, -3);
    const QImage openBefore = picture.copy(openMode);
    ASSERT_TRUE(click(dialog, lists[0].center()));
    // The keys go to the list's entries once they show (a Return without
    // them would be the dialog's OK).
    ASSERT_FALSE(waitForPopupMenu(x, caldrix->processId()).isEmpty()) << "the list shows no entries";
    ASSERT_EQ(x.tool(QStringLiteral("xdotool"), {"key", "--delay", "150", "Down", "Return"}).exitCode, 0);

    // Archiving: a name and a folder (the first two text boxes), then the
    // add key, the first of the keys over the list's header; the new
    // location is the list's first row.
    picture = showTab(dialog, 3);
    const QList<QRect> archiveBoxes = textBoxes(picture);
    ASSERT_GE(archiveBoxes.size(), 2);
    QList<QRect> large;
    for (const QRect& f : whiteAreas(picture))
        if (f.height() > 60)
            large << f; // the list's rows
    ASSERT_FALSE(large.isEmpty()) << "no list on the archiving tab";
    const QRect list = large.last();
    const QRect firstRow(list.left(), list.top(), list.width(), 16);
    const QImage archiveBefore = picture.copy(firstRow);
    ASSERT_TRUE(click(dialog, archiveBoxes[0].center()));
    ASSERT_TRUE(x.type(dialog, QStringLiteral("Vault")));
    ASSERT_TRUE(click(dialog, archiveBoxes[1].center()));
    ASSERT_TRUE(x.type(dialog, archive));
    QList<QRect> listKeys;
    for (const QRect& g : inkGroups(picture, QRect(0, list.top() - 50, picture.width() / 3, 30)))
        if (g.width() >= 8)
            listKeys << g;
    ASSERT_FALSE(listKeys.isEmpty()) << "no keys over the list";
    ASSERT_TRUE(click(dialog, listKeys[0].center()));

    const Shown shown[] = {
        {"ptz-pad", 0, ptzPad},
        {"user-login", 1, userLogin},
        {"open-recordings", 2, openMode},
        {"archive", 3, firstRow},
    };
    const QImage before[] = {ptzBefore, loginBefore, openBefore, archiveBefore};
    QList<QImage> changed;
    for (const Shown& s : shown) {
        const QImage p = showTab(dialog, s.tab);
        saveScreenshot(p, shot + QStringLiteral("changed-") + QLatin1String(s.name));
        changed << p.copy(s.value);
        EXPECT_NE(changed.last(), before[changed.size() - 1]) << s.name << ": the change does not show";
    }

    // OK stores and closes the dialog. The publishing section was left as
    // it was, so no service tool runs and nothing follows the dialog: no
    // rights are asked for and no failure of a service the site does not
    // have is shown (checked once the close question has come, below).
    // Under the archive list's bottom edge.
    const QList<QRect> buttons =
        inkGroups(picture, QRect(picture.width() / 2, picture.height() - 40, picture.width() / 2, 35));
    ASSERT_EQ(buttons.size(), 2) << "OK and Cancel are not apart";
    ASSERT_TRUE(click(dialog, buttons[0].center()));
    ASSERT_TRUE(waitFor([&] { return x.picture(dialog).isNull(); }, [](bool gone) { return gone; }))
        << "OK did not close the dialog" << site.faults().join('\n').toStdString();
    saveScreenshot(x.screenPicture(), shot + QStringLiteral("ok"));
    const auto query = [&](const QString& sql) {
        return QString::fromUtf8(site.mrvtool({"db", "query", sql}).out).section(QLatin1Char('\n'), 1, 1).trimmed();
    };
    EXPECT_EQ(query("select val from prms where nm='CPTZ'"), "1");
    EXPECT_EQ(query("select val from prms where nm='USRS'"), "1");
    EXPECT_EQ(query("select val from prms where nm='recopenmode'"), "1");
    EXPECT_EQ(query("select path from archlocations where nm='Vault'"), archive);

    // Closed as the operator closes it, and started again: it asks for a
    // login now; root's password lets root in.
    // Its close box; the program asks first, in a box titled as its main window: Yes, the
    // first of its buttons.
    ASSERT_TRUE(x.clickCloseBox(main));
    const QString ask = waitFor(
        [&] {
            for (const QString& w : x.windowsOf(caldrix->processId()))
                if (w != main && x.title(w).startsWith(QLatin1String("Caldrix v")))
                    return w;
            return QString();
        },
        [](const QString& w) { return !w.isEmpty(); });
    if (ask.isEmpty())
        saveScreenshot(x.screenPicture(), shot + QStringLiteral("not-closing"));
    ASSERT_FALSE(ask.isEmpty()) << "closing the main window asks nothing";
    for (const QString& w : x.windowsOf(caldrix->processId()))
        EXPECT_NE(x.title(w), QStringLiteral("Settings")) << "a message followed an OK that changed no publishing";
    EXPECT_EQ(windowProblems(x, ask).join('\n').toStdString(), "");
    saveScreenshot(x.picture(ask), shot + QStringLiteral("close"));
    const QList<QRect> yesNo = buttonsOf(ask);
    ASSERT_EQ(yesNo.size(), 2) << "the question has not Yes and No";
    ASSERT_TRUE(click(ask, yesNo[0].center()));
    ASSERT_TRUE(site.waitForEnd(caldrix)) << site.faults().join('\n').toStdString();
    caldrix = site.startDesktop(QStringLiteral("caldrix"));
    ASSERT_NE(caldrix, nullptr) << site.error().toStdString();
    const QString login = x.waitForWindow(QStringLiteral("^Login$"), caldrix->processId());
    ASSERT_FALSE(login.isEmpty()) << "user login is on, and no login box asks";
    EXPECT_EQ(windowProblems(x, login).join('\n').toStdString(), "");
    ASSERT_TRUE(x.type(login, QStringLiteral("root")));
    ASSERT_TRUE(x.keys(login, {QStringLiteral("Tab")}));
    ASSERT_TRUE(x.type(login, kRootPassword));
    ASSERT_TRUE(x.keys(login, {QStringLiteral("Return")}));
    main = x.waitForWindow(QStringLiteral("^Caldrix v"), caldrix->processId());
    ASSERT_FALSE(main.isEmpty()) << site.faults().join('\n').toStdString();

    dialog = open();
    ASSERT_FALSE(dialog.isEmpty()) << "the settings key opened no dialog";
    for (size_t i = 0; i < std::size(shown); ++i) {
        const QImage p = showTab(dialog, shown[i].tab);
        saveScreenshot(p, shot + QStringLiteral("kept-") + QLatin1String(shown[i].name));
        EXPECT_EQ(p.copy(shown[i].value), changed[static_cast<qsizetype>(i)])
            << shown[i].name << ": not shown as it was left";
    }
    // Nothing to change without a game controller.
    saveScreenshot(showTab(dialog, 4), shot + QStringLiteral("joystick"));
    ASSERT_TRUE(x.keys(dialog, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForNoWindow(kDialog, caldrix->processId()));
    EXPECT_EQ(site.finish().join('\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsSite,
                         ::testing::Values(ScreenCase{"1280", QSize(1280, 800)}, ScreenCase{"1024", QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

} // namespace

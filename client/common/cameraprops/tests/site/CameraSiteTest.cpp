// Cameras on the site, as the operator adds and uses them: caldrix started
// as the operator on the site's display, driven by keys and clicks only,
// against the scripted camera (HTTP on loopback) that answers the make's
// detection, its snapshot and its MJPEG stream:
// - a camera added with the new-camera wizard from the camera manager shows
//   its live picture, and its row holds what was typed and detected;
// - a camera's properties, opened from its menu in the manager, store a
//   value changed on each of their pages;
// - a PTZ camera's viewer opens its pad beside it and its list of positions
//   under its key, and the camera is moved from both.
// Every window and menu passes the site's checks; the programs report
// nothing.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include "TestPeer.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <optional>

using namespace mrv::displaytest;

namespace {

const char* const kModel = "AXIS M1065-L Network Camera";
const QColor kStill(30, 200, 30);

QByteArray jpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 95);
    return bytes;
}

// Seven bars as a test pattern has them.
QImage colourBars()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    QPainter p(&picture);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    for (int i = 0; i < 7; ++i)
        p.fillRect(i * 320 / 7, 0, 320 / 7 + 1, 240, bars[i]);
    return picture;
}

// An AXIS camera as the wizard's detection, test picture and the viewer ask
// it: its model and MAC address, a still green snapshot, colour bars as its
// MJPEG stream.
void answerAsAxis(mrv::falloway::test::Peer& camera)
{
    const std::string model = std::string("root.Brand.ProdFullName=") + kModel + "\r\n";
    camera.route("/axis-cgi/admin/getparam.cgi?root.BRAND.PRODFULLNAME", 200, model);
    camera.route("/axis-cgi/admin/param.cgi?action=list&group=root.BRAND.PRODFULLNAME", 200, model);
    camera.route("/axis-cgi/admin/getparam.cgi?root.Network.MacAddress", 200,
                 "root.Network.MacAddress=00:40:8c:12:34:56\r\n");
    camera.route("/axis-cgi/admin/param.cgi?action=list&group=root.Network.eth0.MACAddress", 200,
                 "root.Network.eth0.MACAddress=00:40:8c:12:34:56\r\n");
    QImage still(320, 240, QImage::Format_RGB32);
    still.fill(kStill);
    camera.route("*", 200, {}, QJsonObject{{"body_b64", QString::fromLatin1(jpeg(still).toBase64())},
                                          {"headers", QJsonObject{{"Content-Type", "image/jpeg"}}}});
    camera.route("/axis-cgi/mjpg/video.cgi", 200, {},
                 QJsonObject{{"body_b64", QString::fromLatin1(jpeg(colourBars()).toBase64())},
                             {"endless", true},
                             {"any_query", true}});
}

// Whether the picture shows the camera's still: a good part of it near its
// green (a JPEG's colours wander a little).
bool showsStill(const QImage& picture)
{
    int near = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QColor c = picture.pixelColor(x, y);
            near += std::abs(c.red() - kStill.red()) < 24 && std::abs(c.green() - kStill.green()) < 24
                && std::abs(c.blue() - kStill.blue()) < 24;
        }
    return near >= 3000;
}

// The operator's client on the site, its main window shown and checked.
struct Client {
    QProcess* process = nullptr;
    QString main;
    qint64 pid() const { return process->processId(); }
};

std::optional<Client> startClient(Site& site)
{
    Client c;
    c.process = site.startDesktop(QStringLiteral("caldrix"));
    if (!c.process) {
        ADD_FAILURE() << site.error().toStdString();
        return std::nullopt;
    }
    c.main = site.display().waitForWindow(QStringLiteral("^Caldrix v"), c.pid());
    if (c.main.isEmpty()) {
        ADD_FAILURE() << "no main window; " << site.faults().join('\n').toStdString();
        return std::nullopt;
    }
    EXPECT_EQ(windowProblems(site.display(), c.main).join('\n').toStdString(), "");
    return c;
}

// The camera manager docked in the main window and its toolbar's keys (new,
// delete, open, open all, view mode), in the main window's coordinates.
struct Manager {
    QRect rect;
    QList<QRect> keys;
    QRect band; // the toolbar's rows
};

std::optional<Manager> cameraManager(const XDisplay& x, const QString& main)
{
    const DockedWindows docked =
        waitFor([&] { return dockedWindows(x, main); }, [](const DockedWindows& d) { return !d.windows.isEmpty(); });
    for (const DockedWindow& d : docked.windows) {
        if (d.title != QLatin1String("Cameras"))
            continue;
        // Below the docked window's title bar and inside its border.
        const QPoint origin = d.rect.topLeft() + QPoint(4, 30);
        const ToolbarKeys keys = waitFor([&] { return toolbarKeys(x.picture(main).copy(QRect(origin, d.rect.bottomRight() - QPoint(4, 4)))); },
                                         [](const ToolbarKeys& k) { return k.keys.size() == 5; });
        Manager m{d.rect, {}, keys.band.translated(origin)};
        for (const QRect& k : keys.keys)
            m.keys << k.translated(origin);
        if (m.keys.size() == 5)
            return m;
        ADD_FAILURE() << "the camera manager shows " << m.keys.size() << " toolbar keys";
        return std::nullopt;
    }
    ADD_FAILURE() << "no camera manager docked in the main window";
    return std::nullopt;
}

// The columns of `area` in which `colour` shows, in groups apart by 6 or
// more columns without it.
QList<QRect> colourColumns(const QImage& picture, const QRect& area, QRgb colour)
{
    QList<QRect> groups;
    int start = -1, last = -10;
    int top = area.bottom(), bottom = area.top();
    const auto close = [&] {
        if (start >= 0)
            groups << QRect(QPoint(start, top), QPoint(last, bottom));
        top = area.bottom();
        bottom = area.top();
    };
    for (int x = area.left(); x <= area.right(); ++x) {
        bool found = false;
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (picture.pixel(x, y) == colour) {
                found = true;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (!found)
            continue;
        if (x - last > 6) {
            const int t = top, b = bottom;
            close();
            top = t;
            bottom = b;
            start = x;
        }
        last = x;
    }
    close();
    return groups;
}

// The camera list's selected item (its caption drawn in the selection
// colour of the caption bar over the lists), in the main window's
// coordinates: the selection right of the groups list's.
std::optional<QPoint> selectedCamera(const QImage& shown, const Manager& m)
{
    // Left of the bar's caption, which is centred.
    const QPoint inBar(m.rect.left() + 12, m.band.bottom() + 6);
    if (!shown.rect().contains(inBar))
        return std::nullopt;
    const QRgb selection = shown.pixel(inBar);
    // Below the caption bar.
    int below = inBar.y();
    while (below < m.rect.bottom() && shown.pixel(inBar.x(), below) == selection)
        ++below;
    const QList<QRect> selected =
        colourColumns(shown, QRect(QPoint(m.rect.left() + 4, below + 2), m.rect.bottomRight() - QPoint(4, 4)), selection);
    if (selected.size() < 2)
        return std::nullopt;
    return selected[1].center();
}

// The buttons along a dialog's bottom edge, from left to right.
QList<QRect> bottomButtons(const QImage& dialog)
{
    return inkGroups(dialog, QRect(0, dialog.height() - 34, dialog.width(), 30));
}

// The captions of the camera window's tabs, from left to right: the ink
// along the middle of the tab strip, after the side picture.
QList<QRect> tabCaptions(const QImage& window)
{
    QList<QRect> out;
    const QList<QRect> groups = inkGroups(window, QRect(0, 24, window.width(), 4));
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].width() >= 20)
            out << groups[i];
    return out;
}

// The keys of a docked viewer's toolbar (record, pause, stop, positions,
// ..., PTZ pad ...), in the main window's coordinates, once a click on the
// strip under its title has slid the toolbar out over the picture.
QList<QRect> viewerKeys(const XDisplay& x, const QString& main, const QRect& viewer)
{
    // Under the title bar and the strip, inside the border.
    const QPoint origin = viewer.topLeft() + QPoint(4, 34);
    const ToolbarKeys keys = waitFor(
        [&] { return toolbarKeys(x.picture(main).copy(QRect(origin, QSize(viewer.width() - 8, 60)))); },
        [](const ToolbarKeys& k) { return k.keys.size() >= 9; });
    QList<QRect> out;
    for (const QRect& k : keys.keys)
        out << k.translated(origin);
    return out;
}

// Whether the camera was asked for a path that holds `part`, since the
// requests seen so far (`seen`, which takes the new ones).
// The client started with its camera manager showing the administrator's
// camera selected, where the operator finds it.
struct ClientOnCamera {
    Client client;
    Manager manager;
    QPoint item;
};

std::optional<ClientOnCamera> startClientOnCamera(Site& site)
{
    const std::optional<Client> client = startClient(site);
    if (!client)
        return std::nullopt;
    const std::optional<Manager> manager = cameraManager(site.display(), client->main);
    if (!manager)
        return std::nullopt;
    const std::optional<QPoint> item = waitFor([&] { return selectedCamera(site.display().picture(client->main), *manager); },
                                               [](const std::optional<QPoint>& p) { return p.has_value(); });
    if (!item) {
        ADD_FAILURE() << "the camera manager shows no selected camera";
        return std::nullopt;
    }
    return ClientOnCamera{*client, *manager, *item};
}

bool asked(mrv::falloway::test::Peer& camera, QStringList* seen, const QString& part)
{
    for (const auto& request : camera.takeLog())
        *seen << request.toObject()["path"].toString();
    return std::any_of(seen->cbegin(), seen->cend(), [&](const QString& path) { return path.contains(part); });
}

bool clickCentre(const XDisplay& x, const QString& window, const QRect& r)
{
    return x.click(window, r.center().x(), r.center().y());
}

class CameraSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Site::possible())
            GTEST_SKIP() << "the site makes system users: it needs root";
        mrv::falloway::test::ensureApp();
        site = std::make_unique<Site>(QString(mrv::test::built("bin")), screen);
        ASSERT_TRUE(site->error().isEmpty()) << site->error().toStdString();
        camera = std::make_unique<mrv::falloway::test::Peer>();
    }

    // The administrator's AXIS camera of `model` (mrvtool cam add), answered
    // by the fixture's peer: its code, empty with a failure when refused.
    QString addAxis(const QString& model, const QString& name, const QString& user = {},
                    const QByteArray& password = {}) const
    {
        QStringList add{"cam", "add", "--brand", "AXIS", "--model", model, "--ip", "127.0.0.1",
                        "--port", QString::number(camera->port()), "--name", name};
        if (!user.isEmpty())
            add << "--user" << user << "--password" << "-";
        const ToolRun added = site->mrvtool(add, user.isEmpty() ? QByteArray() : password + '\n');
        const QString cam = QString::fromLocal8Bit(added.out).section(QStringLiteral("code="), 1).section('\n', 0, 0);
        EXPECT_FALSE(cam.isEmpty()) << added.err.toStdString();
        return cam;
    }

    // The rows of `sql` as mrvtool prints them, its heading left out.
    QString rows(const QString& sql) const
    {
        const ToolRun r = site->mrvtool({"db", "query", sql});
        EXPECT_EQ(r.exitCode, 0) << sql.toStdString() << ": " << r.err.toStdString();
        return QString::fromUtf8(r.out).section(QLatin1Char('\n'), 1).trimmed();
    }

    // The viewer of the administrator's PTZ camera "Dome" opened from the
    // manager, its live picture shown, and its pad opened with the pad key
    // beside it; the pad empty with a failure when a step failed.
    struct PadOnViewer {
        Client client;
        QRect viewer;     // in the main window's coordinates
        QPoint toScreen;  // from those to the screen's
        QList<QRect> keys; // the viewer's toolbar keys
        QString pad;
    };
    PadOnViewer openPad() const
    {
        PadOnViewer p;
        XDisplay& x = site->display();
        const std::optional<ClientOnCamera> started = startClientOnCamera(*site);
        if (!started)
            return p;
        p.client = started->client;
        const QString& main = p.client.main;
        if (!x.doubleClick(main, started->item.x(), started->item.y())
            || !waitFor([&] { return showsColourBars(x.picture(main)); }, [](bool b) { return b; })) {
            ADD_FAILURE() << "the camera's viewer shows no live picture";
            return p;
        }
        for (const DockedWindow& d : dockedWindows(x, main).windows)
            if (d.title == QLatin1String("Dome"))
                p.viewer = d.rect;
        if (!p.viewer.isValid()) {
            ADD_FAILURE() << "the viewer is not docked";
            return p;
        }
        // A click on the strip under its title slides its toolbar out.
        const QPoint strip = p.viewer.topLeft() + QPoint(40, 27);
        if (!x.click(main, strip.x(), strip.y()))
            return p;
        p.toScreen = x.pointer() - strip;
        p.keys = viewerKeys(x, main, p.viewer);
        if (p.keys.size() < 9) {
            ADD_FAILURE() << "the viewer's toolbar did not slide out";
            return p;
        }
        // The pad key opens the pad beside the viewer, at its top-right corner.
        if (!clickCentre(x, main, p.keys[5]))
            return p;
        p.pad = x.waitForWindow(QStringLiteral("^Dome$"), p.client.pid());
        if (p.pad.isEmpty()) {
            ADD_FAILURE() << "the pad key opened no pad";
            return p;
        }
        // Where the work area has no room beside the viewer, the pad stands
        // against the area's right edge, its frame inside.
        QPoint expected = p.viewer.translated(p.toScreen).topRight();
        const QRect area = x.workArea();
        const QPoint padAt = waitFor([&] { return x.outerRect(p.pad).topLeft(); }, [&](const QPoint& at) {
            expected.setX(std::min(expected.x(), area.right() + 1 - x.outerRect(p.pad).width()));
            return (at - expected).manhattanLength() <= 2;
        });
        EXPECT_LE((padAt - expected).manhattanLength(), 2)
            << "the pad stands at " << padAt.x() << "," << padAt.y() << ", not beside the viewer at "
            << expected.x() << "," << expected.y();
        EXPECT_EQ(windowProblems(x, p.pad).join('\n').toStdString(), "");
        return p;
    }

    QSize screen{1280, 800};
    std::unique_ptr<Site> site;
    std::unique_ptr<mrv::falloway::test::Peer> camera;
};

// On the default screen and on the smallest the suite supports.
class CameraSiteOnScreens : public CameraSite, public ::testing::WithParamInterface<QSize> {
protected:
    CameraSiteOnScreens() { screen = GetParam(); }
};

TEST_F(CameraSite, TheOperatorAddsACameraWithTheWizardAndSeesItsLivePicture)
{
    answerAsAxis(*camera);
    XDisplay& x = site->display();
    const std::optional<Client> client = startClient(*site);
    ASSERT_TRUE(client);
    const QString& main = client->main;
    const std::optional<Manager> manager = cameraManager(x, main);
    ASSERT_TRUE(manager);

    // The manager's New key drops its menu; its first item is the camera.
    ASSERT_TRUE(clickCentre(x, main, manager->keys[0]));
    const QPoint keyOnScreen = x.pointer();
    const QString menu = waitForPopupMenu(x, client->pid());
    ASSERT_FALSE(menu.isEmpty()) << "the New key dropped no menu";
    const QRect key = manager->keys[0].translated(keyOnScreen - manager->keys[0].center());
    EXPECT_EQ(dropDownProblems(x, menu, key).join('\n').toStdString(), "");
    const QRect items = x.outerRect(menu);
    ASSERT_TRUE(x.clickAt(items.x() + 30, items.y() + 12));

    const QString wizard = x.waitForWindow(QStringLiteral("^New camera$"), client->pid());
    ASSERT_FALSE(wizard.isEmpty()) << "no wizard named for a new camera";
    EXPECT_EQ(windowProblems(x, wizard).join('\n').toStdString(), "");
    // The address box has the focus; a box taken with Tab is typed over.
    ASSERT_TRUE(x.type(wizard, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(x.keys(wizard, {QStringLiteral("Tab")}));
    ASSERT_TRUE(x.type(wizard, QString::number(camera->port())));
    // RTSP port, user and password as they are; Detect.
    ASSERT_TRUE(x.keys(wizard, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                                QStringLiteral("Tab"), QStringLiteral("space")}));
    const bool still = waitFor([&] { return showsStill(x.picture(wizard)); }, [](bool b) { return b; });
    saveScreenshot(x.picture(wizard), QStringLiteral("site-camera-wizard-detected"));
    ASSERT_TRUE(still) << "no test picture from the camera";

    // Back, Next, Finish, Cancel: Next shows the camera's pages.
    const QImage detected = x.picture(wizard);
    const QList<QRect> buttons = bottomButtons(detected);
    ASSERT_EQ(buttons.size(), 4);
    ASSERT_TRUE(clickCentre(x, wizard, buttons[1]));
    const QList<QRect> tabs =
        waitFor([&] { return tabCaptions(x.picture(wizard)); }, [](const QList<QRect>& t) { return t.size() >= 4; });
    ASSERT_GE(tabs.size(), 4) << "no property pages after Next";
    EXPECT_EQ(windowProblems(x, wizard).join('\n').toStdString(), "");

    // General: the camera's name (its box right of the caption, the page's
    // first), typed over.
    ASSERT_TRUE(x.click(wizard, tabs[0].left() + 300, 100));
    ASSERT_TRUE(x.keys(wizard, {QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(x.type(wizard, QStringLiteral("Gate")));
    // Connection, looked at; Finish (Finish, Cancel).
    ASSERT_TRUE(clickCentre(x, wizard, tabs[1]));
    const QImage pages = waitFor([&] { return x.picture(wizard); },
                                 [](const QImage& p) { return bottomButtons(p).size() == 2; });
    saveScreenshot(pages, QStringLiteral("site-camera-wizard-connection"));
    const QList<QRect> ends = bottomButtons(pages);
    ASSERT_EQ(ends.size(), 2);
    ASSERT_TRUE(clickCentre(x, wizard, ends[0]));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^New camera$"), client->pid())) << "the wizard stays open";

    // The port as its column keeps it: 16 bits with a sign.
    EXPECT_EQ(rows(QStringLiteral("select nm,ip,port,brnd,mdl from ref where cod>=0")).toStdString(),
              QStringLiteral("Gate\t127.0.0.1\t%1\tAXIS\t%2")
                  .arg(static_cast<std::int16_t>(camera->port()))
                  .arg(kModel)
                  .toStdString());

    // The manager lists the camera, selected; a double click on it opens its
    // viewer with the camera's live picture.
    const std::optional<QPoint> item = waitFor([&] { return selectedCamera(x.picture(main), *manager); },
                                               [](const std::optional<QPoint>& p) { return p.has_value(); });
    ASSERT_TRUE(item) << "the camera manager shows no selected camera";
    ASSERT_TRUE(x.doubleClick(main, item->x(), item->y()));
    const bool live = waitFor([&] { return showsColourBars(x.picture(main)); }, [](bool b) { return b; });
    saveScreenshot(x.screenPicture(), QStringLiteral("site-camera-live"));
    ASSERT_TRUE(live) << "the camera's viewer shows no live picture";
    bool streamed = false;
    for (const auto& request : camera->takeLog())
        streamed = streamed || request.toObject()["path"].toString().startsWith("/axis-cgi/mjpg/video.cgi");
    EXPECT_TRUE(streamed) << "the picture did not come from the camera's stream";
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    EXPECT_EQ(site->finish().join('\n').toStdString(), "");
}

TEST_F(CameraSite, TheOperatorChangesAValueOnEveryPageOfACamerasPropertiesAndItIsStored)
{
    answerAsAxis(*camera);
    const QString cam = addAxis(QString::fromLatin1(kModel), QStringLiteral("Gate"));
    ASSERT_FALSE(cam.isEmpty());
    const QString row = QStringLiteral("select nm,nmx,al,rtspport,rtm,imageproc from ref where cod=%1").arg(cam);
    const QString before = rows(row);
    XDisplay& x = site->display();
    const std::optional<ClientOnCamera> started = startClientOnCamera(*site);
    ASSERT_TRUE(started);
    const Client* client = &started->client;
    const QString& main = client->main;
    const QPoint* item = &started->item;
    // The camera's menu at the pointer: its fifth item that can be chosen
    // (after the stream, profile, copy and delete items) is the properties.
    QStringList problems;
    ASSERT_TRUE(chooseFromMenu(x, client->pid(), main, *item, 3, 5, &problems));
    EXPECT_EQ(problems.join('\n').toStdString(), "");
    const QString props = x.waitForWindow(QStringLiteral("^Gate$"), client->pid());
    ASSERT_FALSE(props.isEmpty()) << "no properties window";
    EXPECT_EQ(windowProblems(x, props).join('\n').toStdString(), "");
    const QList<QRect> tabs =
        waitFor([&] { return tabCaptions(x.picture(props)); }, [](const QList<QRect>& t) { return t.size() == 4; });
    ASSERT_EQ(tabs.size(), 4) << "General, Connection, Recordings, DSP";

    // General: a description, and the camera raises the alarm.
    ASSERT_TRUE(x.click(props, 530, 138));
    ASSERT_TRUE(x.type(props, QStringLiteral("Front gate")));
    ASSERT_TRUE(x.click(props, 240, 176));
    // Connection: the RTSP port, typed over.
    ASSERT_TRUE(clickCentre(x, props, tabs[1]));
    ASSERT_TRUE(x.click(props, 748, 119));
    ASSERT_TRUE(x.keys(props, {QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(x.type(props, QStringLiteral("8554")));
    saveScreenshot(x.picture(props), QStringLiteral("site-camera-props-connection"));
    // Recordings: kept for seven days.
    ASSERT_TRUE(clickCentre(x, props, tabs[2]));
    ASSERT_TRUE(x.click(props, 154, 190));
    ASSERT_TRUE(x.click(props, 470, 218));
    ASSERT_TRUE(x.keys(props, {QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(x.type(props, QStringLiteral("7")));
    saveScreenshot(x.picture(props), QStringLiteral("site-camera-props-recordings"));
    // DSP: the picture processed.
    ASSERT_TRUE(clickCentre(x, props, tabs[3]));
    ASSERT_TRUE(x.click(props, 505, 106));
    saveScreenshot(x.picture(props), QStringLiteral("site-camera-props-dsp"));
    EXPECT_EQ(windowProblems(x, props).join('\n').toStdString(), "");
    const QList<QRect> ends = bottomButtons(x.picture(props));
    ASSERT_EQ(ends.size(), 2) << "OK and Cancel";
    ASSERT_TRUE(clickCentre(x, props, ends[0]));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Gate$"), client->pid())) << "the properties stay open";

    // Each page's value in the camera's row: the description, the alarm, the
    // RTSP port, 168 hours kept, the picture processed (its settings as they
    // were).
    EXPECT_EQ(rows(row).toStdString(), "Gate\tFront gate\t1\t8554\t168\t0#0#0#0#255#1") << "before: " << before.toStdString();
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
    EXPECT_EQ(site->finish().join('\n').toStdString(), "");
}

TEST_F(CameraSite, TheOperatorMovesAPtzCameraFromItsPadAndItsPositions)
{
    answerAsAxis(*camera);
    // The administrator's PTZ camera, with a position stored for it.
    const QString cam = addAxis(QStringLiteral("AXIS Q6135-LE PTZ Network Camera"), QStringLiteral("Dome"));
    ASSERT_FALSE(cam.isEmpty());
    const QString position = QStringLiteral("insert into refpos (ccam,nm,x,y,z,vr) values (%1,'Door',10,20,3000,0)");
    ASSERT_EQ(site->mrvtool({"db", "exec", position.arg(cam)}).exitCode, 0);

    XDisplay& x = site->display();
    const PadOnViewer opened = openPad();
    ASSERT_FALSE(opened.pad.isEmpty());
    const Client* client = &opened.client;
    const QString& main = client->main;
    const QList<QRect>& keys = opened.keys;
    const QString& pad = opened.pad;
    const QPoint toScreen = opened.toScreen;
    QStringList seen;
    asked(*camera, &seen, {});
    seen.clear();
    saveScreenshot(x.picture(pad), QStringLiteral("site-camera-ptz-pad"));
    // Its arrows (the option right of the pad's), then the arrow up, held
    // down until the camera moves (the camera's pad moves while an arrow is
    // held).
    ASSERT_TRUE(x.click(pad, 113, 93));
    ASSERT_EQ(x.tool("xdotool", {"mousemove", "--sync", "--window", pad, "76", "20", "mousedown", "1"}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return asked(*camera, &seen, QStringLiteral("move=up")); }, [](bool b) { return b; }))
        << "the arrow did not move the camera: " << seen.join(' ').toStdString();
    ASSERT_EQ(x.tool("xdotool", {"mouseup", "1"}).exitCode, 0);
    saveScreenshot(x.picture(pad), QStringLiteral("site-camera-ptz-arrows"));
    // A second press of its key closes it.
    ASSERT_TRUE(clickCentre(x, main, keys[5]));
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Dome$"), client->pid())) << "the pad stays open";

    // The positions key drops the list of the camera's positions; choosing
    // one moves the camera there.
    ASSERT_TRUE(clickCentre(x, main, keys[3]));
    const QString list = waitForPopupMenu(x, client->pid());
    ASSERT_FALSE(list.isEmpty()) << "the positions key showed no list";
    EXPECT_EQ(dropDownProblems(x, list, keys[3].translated(toScreen)).join('\n').toStdString(), "");
    saveScreenshot(x.picture(list), QStringLiteral("site-camera-ptz-positions"));
    const QRect entries = x.outerRect(list);
    ASSERT_TRUE(x.clickAt(entries.x() + entries.width() / 2, entries.y() + 10));
    EXPECT_TRUE(waitFor([&] { return asked(*camera, &seen, QStringLiteral("pan=10&tilt=20&zoom=3000")); },
                        [](bool b) { return b; }))
        << "the position did not move the camera: " << seen.join(' ').toStdString();
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    EXPECT_EQ(site->finish().join('\n').toStdString(), "");
}

// The pad's zoom keys zoom while they are held: a click on either, however
// quick, reaches the camera as the zoom's start and then its stop, the stop
// never in the start's place. The camera wants a login, as AXIS cameras do
// for their PTZ requests, and takes its time over each challenge: a start
// given up for the stop would never reach it with the login. On the default
// and on the smallest screen.
TEST_P(CameraSiteOnScreens, AClickOnAZoomKeyOfThePadStartsTheZoomThenStopsIt)
{
    answerAsAxis(*camera);
    camera->auth("digest", "operator", "Cam-passw0rd", 300);
    ASSERT_FALSE(addAxis(QStringLiteral("AXIS Q6135-LE PTZ Network Camera"), QStringLiteral("Dome"),
                         QStringLiteral("operator"), "Cam-passw0rd")
                     .isEmpty());
    XDisplay& x = site->display();
    const PadOnViewer opened = openPad();
    ASSERT_FALSE(opened.pad.isEmpty());
    const QString& pad = opened.pad;
    // The arrows' view (the option right of the pad's), whose zoom keys
    // stand under the zoom's caption: "−" (wide) left, "+" (tele) right.
    ASSERT_TRUE(x.click(pad, 113, 93));
    saveScreenshot(x.picture(pad), QStringLiteral("site-camera-zoom-%1").arg(screen.width()));
    EXPECT_EQ(windowProblems(x, pad).join('\n').toStdString(), "");
    const struct {
        QPoint key;
        int sign;
    } zooms[] = {{QPoint(106, 152), 1}, {QPoint(46, 152), -1}};
    for (const auto& zoom : zooms) {
        camera->takeLog();
        ASSERT_TRUE(x.click(pad, zoom.key.x(), zoom.key.y()));
        // The zoom requests the camera took (those with the login), by
        // their value, once the stop came.
        QStringList seen;
        QList<int> values;
        const auto zoomValues = [&] {
            for (const auto& request : camera->takeLog()) {
                const QString path = request.toObject()["path"].toString();
                if (!path.contains(QLatin1String("continuouszoommove=")))
                    continue;
                const bool taken = !request.toObject()["authorization"].toString().isEmpty();
                seen << path.section(QStringLiteral("continuouszoommove="), 1) + (taken ? "" : " (refused)");
                if (taken)
                    values << path.section(QStringLiteral("continuouszoommove="), 1).section('&', 0, 0).toInt();
            }
            return values;
        };
        waitFor(zoomValues, [](const QList<int>& v) { return v.contains(0); });
        ASSERT_EQ(values.size(), 2) << "zoom " << zoom.sign << ": " << seen.join(' ').toStdString();
        EXPECT_GT(values[0] * zoom.sign, 0) << seen.join(' ').toStdString();
        EXPECT_EQ(values[1], 0) << seen.join(' ').toStdString();
    }
    EXPECT_EQ(windowProblems(x, opened.client.main).join('\n').toStdString(), "");
    EXPECT_EQ(site->finish().join('\n').toStdString(), "");
}

// The connection page's Test key opens the stream test window inside the
// screen's work area, with the camera's 1920x1080 stream scaled down to it:
// its title bar and close box within reach on a 1024x768 desktop too.
TEST_P(CameraSiteOnScreens, TheStreamTestOfA1080pCameraOpensInsideTheScreen)
{
    answerAsAxis(*camera);
    const QString cam = addAxis(QString::fromLatin1(kModel), QStringLiteral("Gate"));
    ASSERT_FALSE(cam.isEmpty());
    XDisplay& x = site->display();
    const std::optional<ClientOnCamera> started = startClientOnCamera(*site);
    ASSERT_TRUE(started);
    const Client* client = &started->client;
    QStringList problems;
    ASSERT_TRUE(chooseFromMenu(x, client->pid(), client->main, started->item, 3, 5, &problems));
    const QString props = x.waitForWindow(QStringLiteral("^Gate$"), client->pid());
    ASSERT_FALSE(props.isEmpty()) << "no properties window";
    const QList<QRect> tabs =
        waitFor([&] { return tabCaptions(x.picture(props)); }, [](const QList<QRect>& t) { return t.size() == 4; });
    ASSERT_EQ(tabs.size(), 4) << "General, Connection, Recordings, DSP";
    ASSERT_TRUE(clickCentre(x, props, tabs[1]));
    const QImage page = x.picture(props);
    ASSERT_FALSE(page.isNull());
    const QStringList before = x.windowsOf(client->pid());
    // The Test key, at the page's right edge under the profile key (the
    // window is narrower on the smaller screen).
    ASSERT_TRUE(x.click(props, page.width() - 42, 261));
    const QString test = waitFor(
        [&] {
            for (const QString& w : x.windowsOf(client->pid()))
                if (!before.contains(w) && x.title(w) == QLatin1String("Gate"))
                    return w;
            return QString();
        },
        [](const QString& w) { return !w.isEmpty(); });
    ASSERT_FALSE(test.isEmpty()) << "the Test key opened no window";
    // Placed once framed: wait until the frame lies where it stays.
    const QRect area = x.workArea();
    const QRect frame = waitFor([&] { return x.outerRect(test); }, [&](const QRect& r) { return area.contains(r); },
                                std::chrono::seconds(30));
    saveScreenshot(x.screenPicture(), QStringLiteral("site-camera-stream-test-%1").arg(screen.width()));
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                      << " outside " << area.width() << "x" << area.height();
    EXPECT_EQ(windowProblems(x, test).join('\n').toStdString(), "");
    ASSERT_TRUE(x.clickCloseBox(test));
    EXPECT_TRUE(waitFor([&] { return x.windowsOf(client->pid()).contains(test); }, [](bool open) { return !open; }) ==
                false)
        << "the test window stayed open";
    EXPECT_EQ(site->finish().join('\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraSiteOnScreens, ::testing::Values(QSize(1280, 800), QSize(1024, 768)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace

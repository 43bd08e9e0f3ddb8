// The camera manager's commands on a private installation: opening, web
// page addresses, the clipboard, drag records, deletion and new items.
#include "cameramanager/CamMngCommands.h"
#include "cameramanager/frmcammng.h"

#include "desktoptest/DesktopTest.h"

#include "mrvclient/modDragDrop.h"
#include "mrvlogin/UserState.h"
#include "views/frmcamgrpprops.h"

#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "database/Sql.h"

#include <QApplication>
#include <QComboBox>
#include <QMimeData>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace mrv::client::cammng {
namespace {

using mrv::brennix::CGlobal;
using mrv::brennix::Sql;
using mrv::desktoptest::TestHome;

// One viewer call as the hooks below saw it. The defaulted comparison lets a test compare a whole
// list of calls, in order, with a single EXPECT_EQ.
struct Opened {
    char kind; // 'C' viewer, 'P' pop-up viewer, 'D' device viewer
    int code;
    // Stream mode handed to the viewer. 255 goes with the camera's own stream, as on a double
    // click; a stream command passes a smaller value. Device entries store 0.
    int mode;
    // Number of the connection profile, or -1 when the command picked none. Device entries store 0
    // here too, because their hook has no such argument.
    int profile;
    bool operator==(const Opened&) const = default;
};

// An installation at version 70, its connection, and hooks that record
// what the commands asked of the program.
class CamMngCommands : public ::testing::Test {
protected:
    // Builds a fresh installation for each test, then points the hooks at the fixture's lists. The
    // lambdas capture this, so a copy of hooks must not be used after the fixture is gone.
    void SetUp() override
    {
        // The version is global to the process and one test lowers it to 60, so it has to be set
        // again here and not just once.
        CGlobal::setGlobalVersion(70);
        // Unlocked cameras are remembered outside the fixture. Without this a password typed in an
        // earlier test would suppress a question that a later test counts.
        ForgetUnlocked();
        home = std::make_unique<TestHome>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs its
        // commands on a connection that did not open.
        ASSERT_TRUE(home->openConnection(db));
        hooks.writeUserLog = [this](std::int32_t event, const QString& text) { log << Entry{event, text}; };
        // Records which name was asked for and answers with typed. The member is read at the time
        // of the call, so a test can change the answer between two commands.
        hooks.askPassword = [this](const QString& name) {
            asked << name;
            return typed;
        };
        // Keeps the camera, mode and profile and drops the other arguments. The result comes from
        // viewerResult, so a test can play a viewer that fails by setting it to -1.
        hooks.showCamViewer = [this](std::int16_t cam, std::uint8_t mode, std::uint8_t, bool, bool,
                                     std::int16_t profile) {
            opened << Opened{'C', cam, mode, profile};
            return std::int16_t(viewerResult);
        };
        hooks.showDevViewer = [this](std::int16_t dev, bool) {
            opened << Opened{'D', dev, 0, 0};
            return std::int16_t(1);
        };
        hooks.warn = [this](const QString&, const QString& text) { warnings << text; };
        // Stands in for the Yes/No question: the text is kept for comparison and answer decides,
        // Yes unless a test sets it to false.
        hooks.ask = [this](const QString&, const QString& text) {
            questions << text;
            return answer;
        };
        hooks.openUrl = [this](const QUrl& url) {
            urls << url.toString();
            return true;
        };
        hooks.openWindow = [this](Window window, std::int16_t code) {
            windows << std::make_pair(window, code);
            return true;
        };
        hooks.refill = [this] { ++refills; };
    }
    // Checks that the entries still in log can be shown by the user log, passing each as its
    // number, a space and its text. Entries a test has cleared on the way are not covered here.
    void TearDown() override
    {
        for (const Entry& e : log)
            EXPECT_TRUE(mrv::desktoptest::userLogEntryShows(QString::number(e.event) + QLatin1Char(' ') + e.text));
        db.CloseDB();
        ForgetUnlocked();
    }

    // Runs one statement that must succeed; Execute returns 0 then. ASSERT_EQ leaves only this
    // helper, so after a failure the calling test is marked failed but goes on with its next line.
    void exec(const QString& sql) { ASSERT_EQ(db.Execute(Sql(sql)), 0) << sql.toStdString(); }
    // Gives one string per row with the columns joined by a bar and a database null written as
    // NULL, for example "-6|NULL|0" for a device placed in a view.
    QStringList rows(const QString& sql) const { return home->rows(sql); }
    // The event numbers alone, in the order they were logged, for tests where the sequence matters
    // more than the texts.
    QList<int> events() const
    {
        QList<int> ids;
        for (const Entry& e : log)
            ids << e.event;
        return ids;
    }

    // One user log call. The text holds its parts separated by tabs, such as "Camera", "Cam 1",
    // "View", "Yard".
    struct Entry {
        std::int32_t event;
        QString text;
    };

    // Declared before db, so db is destroyed first and the installation outlives the connection
    // opened on it.
    std::unique_ptr<TestHome> home;
    mrv::brennix::C_DBConnection db;
    Hooks hooks;
    QList<Entry> log;
    QStringList asked, warnings, questions, urls;
    QList<Opened> opened;
    QList<std::pair<Window, std::int16_t>> windows;
    QString typed;
    int viewerResult = 1;
    bool answer = true;
    int refills = 0;
    // The default user. The tests expect it to pass the rights checks without any objpriv row and
    // to be asked for no password.
    User root;
    // A user with a rights word of 0 while logins are in use, so what this user may do depends on
    // the objpriv rows a test inserts, and protected cameras ask for their password.
    User operatorUser{QStringLiteral("anna"), 0, true};
};

// ---------------------------------------------------------------------------
// Opening

TEST_F(CamMngCommands, OpenAllTakesEveryCameraAndDeviceAndSkipsOnlyWhatIsRefusedOrGone)
{
    // The first arg fills each %1 with the code and the second fills %2 with the password, so only
    // camera 2 is protected.
    for (int cam : {1, 2, 3})
        exec(QStringLiteral("insert into ref (cod,nm,rs) values (%1,'Cam %1','%2')").arg(cam).arg(cam == 2 ? "pw" : ""));
    exec("insert into netzemb (cod,nm) values (1,'Door')");
    exec("insert into netzemb (cod,nm) values (2,'Gate')");
    // Image 2 is a camera whose model the model database lacks, 27 a model
    // picture like any other; 99 was deleted after the list was filled.
    const QList<ListItem> items{{1, "Cam 1", 2},   {99, "Gone", 4},  {2, "Cam 2", 5}, {7, "View", 1},
                                {3, "Cam 3", 27},  {1, "Door", 51},  {2, "Gate", 167}};
    typed = "PW"; // case counts
    // Of seven items four open: 99 has no row, camera 2 gets the wrong password and item 7 is a
    // view. Code 1 appears twice, as a camera and as a device, so the picture number has to decide
    // which viewer is used.
    EXPECT_EQ(OpenAllItems(db, operatorUser, hooks, items), 4);
    const QList<Opened> expected{{'C', 1, 255, -1}, {'C', 3, 255, -1}, {'D', 1, 0, 0}, {'D', 2, 0, 0}};
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(asked, QStringList{"Cam 2"});
    EXPECT_TRUE(log.isEmpty()); // open-all counts no refusals

    // The right password once: asked again neither by open-all nor a double click.
    opened.clear();
    typed = "pw";
    // Camera 2 is asked for a second time here because the failed attempt above unlocked nothing.
    // This time it opens and stays unlocked.
    EXPECT_EQ(OpenAllItems(db, operatorUser, hooks, {{2, "Cam 2", 5}}), 1);
    std::int16_t fails = 0;
    EXPECT_TRUE(OpenItem(db, operatorUser, hooks, {2, "Cam 2", 5}, fails));
    // Still two questions, one for each OpenAllItems call: the double click in between found the
    // camera unlocked and did not ask.
    EXPECT_EQ(asked.size(), 2);
    // Root and a user without logins are never asked.
    ForgetUnlocked();
    // The unlocked cameras were just forgotten, so the missing question can only come from who the
    // user is, not from the earlier password.
    EXPECT_TRUE(OpenItem(db, root, hooks, {2, "Cam 2", 5}, fails));
    EXPECT_TRUE(OpenItem(db, User{QStringLiteral("anna"), 0, false}, hooks, {2, "Cam 2", 5}, fails));
    EXPECT_EQ(asked.size(), 2);
}

// Runs each key against the same camera and checks three things together: the result, the mode the
// viewer received and the log. The lists are cleared on each turn so that one case cannot hide
// behind another.
TEST_F(CamMngCommands, StreamAndProfileCommandsOpenTheRightModeAndLogOnlyWhatOpened)
{
    struct Case {
        const char* key;
        int mode; // -1: nothing opens
        const char* label;
    };
    // The number after the second # sits in the upper four bits of the mode: H264MC with 1 gives
    // 16 + 6 = 22 and MXPEGMC with 15 gives 240 + 8 = 248. 16 does not fit there and is refused,
    // as are an unknown codec and a key without the number.
    const Case cases[]{
        {"CamVideo#MJPEGUC#0", 0, "MJPEG"},
        {"CamVideo#H264UC#0", 5, "H264 Unicast"},
        {"CamVideo#H264MC#1", 22, "H264 Multicast"},
        {"CamVideo#MPEG4MC#0", 4, "MPEG4 Multicast"},
        {"CamVideo#MXPEGMC#15", 248, "MXPEG Multicast"},
        {"CamVideo#H264UC#16", -1, ""},
        {"CamVideo#H265UC#0", -1, ""},
        {"CamVideo#H264UC", -1, ""},
    };
    exec("insert into ref (cod,nm) values (4,'Lobby')");
    std::int16_t fails = 0;
    for (const Case& c : cases) {
        opened.clear();
        log.clear();
        // The name is passed with spaces around it and expected without them in the log text
        // below.
        const bool ok = OpenCamWithStream(db, root, hooks, {4, " Lobby ", 8}, QString::fromLatin1(c.key), fails);
        EXPECT_EQ(ok, c.mode >= 0) << c.key;
        // A refused key must leave no trace: neither a viewer call nor a log entry.
        if (c.mode < 0) {
            EXPECT_TRUE(opened.isEmpty() && log.isEmpty()) << c.key;
            continue;
        }
        EXPECT_EQ(opened, (QList<Opened>{{'C', 4, c.mode, -1}})) << c.key;
        ASSERT_EQ(log.size(), 1) << c.key;
        EXPECT_EQ(log[0].event, 5062);
        EXPECT_EQ(log[0].text, QString::fromLatin1(c.label) + "\tCamera\tLobby") << c.key;
    }
    // A profile by its position, the camera's own stream and resolution.
    log.clear();
    opened.clear();
    // "0002" is read as profile 2. The name in the log comes from the argument; no profile row
    // exists for camera 4 in this test.
    EXPECT_TRUE(OpenCamWithProfile(db, root, hooks, {4, "Lobby", 8}, "CamProfile#0002", "Night", fails));
    EXPECT_EQ(opened, (QList<Opened>{{'C', 4, 255, 2}}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].event, 5058);
    EXPECT_EQ(log[0].text, "Connection profile\tNight\tCamera\tLobby");
    // A viewer that could not show the camera: nothing logged.
    log.clear();
    viewerResult = -1;
    // The key is a valid one that opened in the table above, so the false result and the empty log
    // come from the viewer's -1 alone.
    EXPECT_FALSE(OpenCamWithStream(db, root, hooks, {4, "Lobby", 8}, "CamVideo#MJPEGUC#0", fails));
    EXPECT_TRUE(log.isEmpty());
}

// The counter of wrong passwords belongs to the caller and is passed by reference, so it runs on
// over cameras and devices as long as the same variable is handed in.
TEST_F(CamMngCommands, WrongPasswordsInARowAreLoggedFromTheThirdAndARightOneStartsAgain)
{
    exec("insert into ref (cod,nm,rs) values (5,'Vault','s3cret')");
    exec("insert into netzemb (cod,nm,rs) values (6,'Safe','d00r')");
    std::int16_t fails = 0;
    const ListItem cam{5, "Vault", 9};
    const ListItem dev{6, "Safe", 51};
    typed = "";
    EXPECT_FALSE(OpenItem(db, operatorUser, hooks, cam, fails));
    EXPECT_FALSE(OpenItem(db, operatorUser, hooks, cam, fails));
    EXPECT_TRUE(log.isEmpty());
    // Two refused cameras and this device make three, which shows that the count is kept per
    // caller and not per object.
    EXPECT_FALSE(OpenItem(db, operatorUser, hooks, dev, fails)); // the third: a device
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].event, 5066);
    EXPECT_EQ(log[0].text, "Net-ZEMB\tSafe");
    typed = "s3cret";
    // The right password does two things: it sets the counter back to 0 and unlocks camera 5,
    // which the next step relies on.
    EXPECT_TRUE(OpenItem(db, operatorUser, hooks, cam, fails));
    EXPECT_EQ(fails, 0);
    // The stream menu asks again although the camera is unlocked.
    typed = "x";
    // The counter starts from 0 again, so of these three attempts only the last is logged. With
    // the device's entry from above, which was not cleared, the log holds two.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(OpenCamWithStream(db, operatorUser, hooks, cam, "CamVideo#MJPEGUC#0", fails));
    EXPECT_EQ(events(), (QList<int>{5066, 5066}));
    // The single call is the one after the right password; none of the refused stream commands
    // reached the viewer.
    EXPECT_EQ(opened.size(), 1);
}

// ---------------------------------------------------------------------------
// Web pages

TEST(PageUrlTest, OnlyAValidAddressWithHostAndPortIsOpenedAndNeverWithCredentials)
{
    struct Case {
        const char* host;
        // Valid from 1 to 65535. The table holds 65535 and 65536 for the upper edge, 0 and -1 for
        // the lower one.
        int port;
        const char* path;
        const char* url; // nullptr: refused
    };
    // Accepted hosts are trimmed and lose their user and password; the port is written even when
    // it is 80. "index.html" gets the missing slash, while an empty path stays empty. Refused are
    // hosts that carry a port, path or query of their own, or characters that no host name has.
    const Case cases[]{
        {"192.168.0.90", 80, "/admin/admin.shtml", "http://192.168.0.90:80/admin/admin.shtml"},
        {"cam.example", 65535, "/", "http://cam.example:65535/"},
        {" cam.example ", 8080, "index.html", "http://cam.example:8080/index.html"},
        {"cam.example", 81, "", "http://cam.example:81"},
        {"root:pass@cam.example", 80, "/admin/", "http://cam.example:80/admin/"},
        {"[::1]", 8000, "/", "http://[::1]:8000/"},
        {"", 80, "/", nullptr},
        {"cam.example", 0, "/", nullptr},
        {"cam.example", -1, "/", nullptr},
        {"cam.example", 65536, "/", nullptr},
        {"cam.example:81", 80, "/", nullptr},
        {"evil.example/x?", 80, "/", nullptr},
        {"ONVIF(1234-5678)", 80, "/", nullptr},
        {"cam example", 80, "/", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = PageUrl(QString::fromLatin1(c.host), c.port, QString::fromLatin1(c.path));
        if (!c.url) {
            // The message is built only when the expectation fails, which means url holds a value,
            // so reading through it is allowed here.
            EXPECT_FALSE(url.has_value()) << c.host << " " << c.port << " -> " << url->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(url.has_value()) << c.host << " " << c.port;
        EXPECT_EQ(url->toString(), QString::fromLatin1(c.url));
        EXPECT_TRUE(url->userInfo().isEmpty());
    }
}

// Follows a page command from the database row to the browser: address and port come from the row,
// the path belongs to the model, and the result is seen in urls.
TEST_F(CamMngCommands, WebPagesOfCamerasAndDevicesUseTheModelsPathAndTheDirectAddress)
{
    // The row holds a user and a password on purpose: the expected address below contains neither.
    exec("insert into ref (cod,nm,brnd,mdl,ip,port,usr,pwd,imageproc) values "
         "(7,'Hall','AXIS','AXIS 211 Network Camera','10.1.2.3',8081,'admin','topsecret','')");
    exec("insert into netzemb (cod,nm,brnd,mdl,ip,port,usr,pwd) values "
         "(3,'Panel','MOXA','ioLogik E1210','10.1.2.4',80,'admin','x')");
    EXPECT_TRUE(OpenPage(db, root, hooks, ObjectKind::Camera, {7, " Hall ", 9}));
    EXPECT_TRUE(OpenPage(db, root, hooks, ObjectKind::Device, {3, "Panel", 51}));
    EXPECT_EQ(urls, (QStringList{"http://10.1.2.3:8081/admin/admin.shtml", "http://10.1.2.4:80/"}));
    EXPECT_EQ(events(), (QList<int>{5062, 5062}));
    EXPECT_EQ(log[0].text, "Web page\tCamera\tHall");
    // A row gone, or a user without the properties right: nothing opened.
    urls.clear();
    log.clear();
    // No row with code 8: the command ends without a warning or a log entry. The single warning
    // and entry checked below belong to the refusal for lack of the right.
    EXPECT_FALSE(OpenPage(db, root, hooks, ObjectKind::Camera, {8, "Gone", 9}));
    exec("insert into objpriv (idObj,ObjType,priv,usr) values (7,1,4194304,'anna')");
    EXPECT_FALSE(OpenPage(db, operatorUser, hooks, ObjectKind::Camera, {7, "Hall", 9}));
    EXPECT_TRUE(urls.isEmpty());
    EXPECT_EQ(warnings, QStringList{"You do not have the rights for this operation."});
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].event, 5067);
    EXPECT_EQ(log[0].text, "Web page");
    // The right in the object's row decides, read when the command runs.
    exec("update objpriv set priv=4194306 where idObj=7");
    // The same User object that was refused above is now let in. The stored value grew by 2, from
    // 4194304 to 4194306, and nothing else changed, so that bit is the right the page needs.
    EXPECT_TRUE(OpenPage(db, operatorUser, hooks, ObjectKind::Camera, {7, "Hall", 9}));
}

// ---------------------------------------------------------------------------
// Clipboard

TEST_F(CamMngCommands, PasteAndCutPlaceCamerasAfterTheLastPositionAndCloseTheSourceGap)
{
    // Four cameras with two profiles each, so that a paste can show whether it carries the profile
    // of the source view or falls back to 0.
    for (int cam : {1, 2, 3, 4}) {
        exec(QStringLiteral("insert into ref (cod,nm) values (%1,'Cam %1')").arg(cam));
        exec(QStringLiteral("insert into cxprofiles (camid,id,nm) values (%1,0,'Default')").arg(cam));
        exec(QStringLiteral("insert into cxprofiles (camid,id,nm) values (%1,1,'Low')").arg(cam));
    }
    exec("insert into netzemb (cod,nm) values (5,'Door')");
    // View 10: cameras 1, 2, 3 at 1, 2, 3 (camera 1 on profile 1); view 20
    // holds camera 4 at 1.
    exec("insert into vrcam (cvr,ccam,tm,profileid) values (10,1,1,1),(10,2,2,0),(10,3,3,0),(20,4,1,0)");
    // A device shares the ccam column with cameras and is stored as -(code + 1), so device 5
    // becomes -6 and device 2 would be -3. It has no position, so tm stays null.
    exec("insert into vrcam (cvr,ccam) values (10,-6)"); // device 5

    Clipboard clip;
    const QList<ListItem> picked{{1, "Cam 1", 9}, {3, "Cam 3", 9}, {5, "Door", 51}};
    // Copies out of view 10; the last argument marks the clipboard as cut, so a later paste also
    // takes the items out of that view.
    ASSERT_TRUE(CopyItems(clip, root, hooks, picked, 10, "Hall", true));
    EXPECT_EQ(clip.count(), 3);
    // Neither the source view nor -1, which stands for "General", is a target for cameras. The
    // call to PasteItems below shows that the command itself refuses too and does not rely on the
    // caller asking first.
    EXPECT_FALSE(clip.canPasteItems(10));
    EXPECT_FALSE(clip.canPasteItems(-1));
    EXPECT_EQ(PasteItems(db, clip, root, hooks, 10, "Hall"), -1); // into the source itself

    ASSERT_EQ(PasteItems(db, clip, root, hooks, 20, "Yard"), 0);
    // View 20 ended at position 1, so cameras 1 and 3 get 2 and 3 in the order they were copied,
    // and camera 1 keeps profile 1. The device comes first in the result because SQLite sorts
    // nulls before numbers.
    EXPECT_EQ(rows("select ccam,tm,profileid from vrcam where cvr=20 order by tm,ccam"),
              (QStringList{"-6|NULL|0", "4|1|0", "1|2|1", "3|3|0"}));
    // Camera 2 closes up to position 1; the device left view 10 too.
    EXPECT_EQ(rows("select ccam,tm from vrcam where cvr=10 order by tm"), QStringList{"2|1"});
    // Each item is logged as a pair, placed in the target (5057) and then taken from the source
    // (5059), before the next item follows.
    EXPECT_EQ(events(), (QList<int>{5057, 5059, 5057, 5059, 5057, 5059}));
    EXPECT_EQ(log[0].text, "Camera\tCam 1\tView\tYard");
    EXPECT_EQ(log[1].text, "Camera\tCam 1\tView\tHall");
    EXPECT_EQ(log[4].text, "Net-ZEMB\tDoor\tView\tYard");

    // The same clipboard once more into view 20: nothing is there twice.
    log.clear();
    // The items are already in view 20 and have left view 10, so there is nothing to insert or
    // remove. That is still a success with result 0, not an error.
    ASSERT_EQ(PasteItems(db, clip, root, hooks, 20, "Yard"), 0);
    EXPECT_EQ(rows("select count(*) from vrcam where cvr=20"), QStringList{"4"});
    EXPECT_TRUE(log.isEmpty());

    // From "General": after the last position, on the default profile; a
    // camera deleted meanwhile is not placed.
    ASSERT_TRUE(CopyItems(clip, root, hooks, {{2, "Cam 2", 9}, {8, "Gone", 9}}, -1, "General", true));
    // The last position was 3, so camera 2 gets 4, with profile 0 since "General" has no placement
    // to copy from. Camera 8 has no row in ref and is passed over without failing the paste.
    ASSERT_EQ(PasteItems(db, clip, root, hooks, 20, "Yard"), 0);
    EXPECT_EQ(rows("select ccam,tm,profileid from vrcam where cvr=20 and tm=4"), QStringList{"2|4|0"});
    EXPECT_EQ(rows("select count(*) from vrcam where ccam=8"), QStringList{"0"});
    EXPECT_EQ(rows("select ccam from vrcam where cvr=10 and ccam=2"), QStringList{"2"}); // cut from General takes nothing out
}

// Two ways for a paste to do nothing: a database error half-way, which must undo what was already
// written, and a missing right, which must stop it before it writes.
TEST_F(CamMngCommands, APasteIsOneTransactionAndNeedsTheEditRight)
{
    for (int cam : {1, 2}) {
        exec(QStringLiteral("insert into ref (cod,nm) values (%1,'Cam %1')").arg(cam));
        exec(QStringLiteral("insert into cxprofiles (camid,id) values (%1,0)").arg(cam));
    }
    exec("insert into vrcam (cvr,ccam,tm) values (10,1,1),(10,2,2)");
    Clipboard clip;
    ASSERT_TRUE(CopyItems(clip, root, hooks, {{1, "Cam 1", 9}, {2, "Cam 2", 9}}, 10, "Hall", true));
    // The second camera's row is refused: the first is not placed either,
    // and nothing leaves the source view.
    exec("create trigger refuse before insert on vrcam when new.ccam=2 begin select raise(abort,'refused'); end");
    // raise(abort) undoes only the statement that fired the trigger. Camera 1 was inserted by an
    // earlier statement, so its absence below shows that the command rolled the whole paste back.
    EXPECT_EQ(PasteItems(db, clip, root, hooks, 20, "Yard"), -1);
    EXPECT_EQ(rows("select count(*) from vrcam where cvr=20"), QStringList{"0"});
    EXPECT_EQ(rows("select ccam,tm from vrcam where cvr=10 order by tm"), (QStringList{"1|1", "2|2"}));
    EXPECT_TRUE(log.isEmpty());
    // Removed so that the empty view checked at the end can only be due to the missing right.
    exec("drop trigger refuse");

    // Without bit 1 of the rights word: refused, told and logged.
    EXPECT_FALSE(CopyItems(clip, operatorUser, hooks, {{1, "Cam 1", 9}}, 10, "Hall", false));
    EXPECT_EQ(PasteItems(db, clip, operatorUser, hooks, 20, "Yard"), -1);
    EXPECT_EQ(events(), (QList<int>{5067, 5067}));
    EXPECT_EQ(log[0].text, "Copy");
    EXPECT_EQ(log[1].text, "Paste");
    EXPECT_EQ(clip.count(), 2); // the refused copy kept the clipboard
    EXPECT_EQ(rows("select count(*) from vrcam where cvr=20"), QStringList{"0"});
}

// With the global version at 60 the commands must use the stream columns in place of profiles. The
// two pastes cover both sources of these values: the camera's own row and its row in a view.
TEST_F(CamMngCommands, BeforeProfilesAPastedCameraCarriesItsStreamSettings)
{
    // A database of version 6.0: views and cameras hold the stream settings.
    CGlobal::setGlobalVersion(60);
    // The columns are not in the schema the fixture creates, so they are added to both tables
    // before anything is inserted.
    for (const char* column : {"qu", "fs", "comp", "stream"}) {
        exec(QStringLiteral("alter table ref add column %1 smallint").arg(column));
        exec(QStringLiteral("alter table vrcam add column %1 smallint").arg(column));
    }
    exec("insert into ref (cod,nm,qu,fs,comp,stream) values (1,'Cam 1',2,25,40,3),(2,'Cam 2',1,10,50,0)");
    // Camera 2 has other values in view 10 (4, 5, 60, 5) than in ref (1, 10, 50, 0), so the result
    // tells which row was read. Camera 7 takes position 1 in the target view.
    exec("insert into vrcam (cvr,ccam,tm,qu,fs,comp,stream) values (10,2,1,4,5,60,5),(20,7,1,0,0,0,0)");
    Clipboard clip;
    ASSERT_TRUE(CopyItems(clip, root, hooks, {{1, "Cam 1", 9}}, -1, "General", false));
    ASSERT_EQ(PasteItems(db, clip, root, hooks, 20, "Yard"), 0);
    ASSERT_TRUE(CopyItems(clip, root, hooks, {{2, "Cam 2", 9}}, 10, "Hall", false));
    ASSERT_EQ(PasteItems(db, clip, root, hooks, 20, "Yard"), 0);
    // Camera 1 came from "General" and carries its ref values to position 2. Camera 2 came from
    // view 10 and carries that view's values to position 3.
    EXPECT_EQ(rows("select ccam,tm,qu,fs,comp,stream from vrcam where cvr=20 order by tm"),
              (QStringList{"7|1|0|0|0|0", "1|2|2|25|40|3", "2|3|4|5|60|5"}));
}

// Covers the right in the object's own row, first for the properties windows and then for the
// dialog that edits a camera's place in a view, where the view's row counts.
TEST_F(CamMngCommands, PropertiesAndTheCameraInViewDialogNeedTheirRight)
{
    exec("insert into ref (cod,nm) values (3,'Cam 3')");
    exec("insert into cxprofiles (camid,id,nm) values (3,0,'Default'),(3,1,'Low')");
    // Camera 3 starts at position 2 of 2 on profile 0, so a choice of profile 1 and position 1
    // changes both columns.
    exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,9,1,0),(1,3,2,0)");
    exec("insert into objpriv (idObj,ObjType,priv,usr) values (3,1,2,'anna'),(1,3,0,'anna'),(12,4,2,'anna')");
    // The properties windows: camera and salvo allowed, the view refused.
    EXPECT_TRUE(OpenProperties(db, operatorUser, hooks, ObjectKind::Camera, 3, "Cam 3"));
    EXPECT_TRUE(OpenProperties(db, operatorUser, hooks, ObjectKind::Salvo, 12, "Tour"));
    EXPECT_FALSE(OpenProperties(db, operatorUser, hooks, ObjectKind::View, 1, "Hall"));
    EXPECT_EQ(windows, (QList<std::pair<Window, std::int16_t>>{{Window::CameraProperties, 3},
                                                               {Window::SalvoProperties, 12}}));
    // An opened window is logged as 5062 with its text, the refused view as 1001 with an empty
    // text.
    EXPECT_EQ(events(), (QList<int>{5062, 5062, 1001}));
    EXPECT_EQ(log[1].text, "Properties\tSalvo\tTour");
    EXPECT_TRUE(log[2].text.isEmpty());

    // The camera in the view: the dialog starts at its position, and only
    // a changed position is written.
    log.clear();
    std::int32_t shownAt = 0, shownMax = 0;
    // What the operator is taken to choose: profile 1 at position 1. Resetting it later plays
    // Cancel.
    std::optional<CamInViewChoice> choice = CamInViewChoice{std::int16_t(1), 1};
    // Replaces the real dialog. It refers to local variables of this test, so it must not be
    // called once the test body has ended.
    hooks.camInViewDialog = [&](std::int16_t, const QString&, std::int32_t position, std::int32_t max,
                                const QString&) {
        shownAt = position;
        shownMax = max;
        return choice;
    };
    // Anna holds camera 3's right but has 0 on view 1, and this command is refused with the same
    // 1001 as the view's properties.
    EXPECT_FALSE(EditCamInView(db, operatorUser, hooks, 1, "Hall", {3, "Cam 3", 9}, 2, "Default", 2));
    EXPECT_EQ(events(), QList<int>{1001});
    log.clear();
    ASSERT_TRUE(EditCamInView(db, root, hooks, 1, "Hall", {3, "Cam 3", 9}, 2, "Default", 2));
    EXPECT_EQ(shownAt, 2);
    EXPECT_EQ(shownMax, 2);
    EXPECT_EQ(rows("select ccam,tm,profileid from vrcam where cvr=1 and ccam=3"), QStringList{"3|1|1"});
    // 5070 and 5074 frame the dialog and appear on Cancel as well; 5071 stands between them only
    // when a choice was made.
    EXPECT_EQ(events(), (QList<int>{5070, 5071, 5074}));
    EXPECT_EQ(log[0].text, "Properties\tCamera\tCam 3\tView\tHall");
    // Cancelled: nothing written, opened and closed logged.
    log.clear();
    choice.reset();
    EXPECT_FALSE(EditCamInView(db, root, hooks, 1, "Hall", {3, "Cam 3", 9}, 1, "Low", 2));
    EXPECT_EQ(rows("select tm,profileid from vrcam where cvr=1 and ccam=3"), QStringList{"1|1"});
    EXPECT_EQ(events(), (QList<int>{5070, 5074}));
}

// Drives the real dialog instead of the hook: what it offers, where it starts and what it returns.
// The choices have to be made from inside its modal loop.
TEST_F(CamMngCommands, TheCameraInViewDialogOffersTheCamerasProfilesAndReturnsTheChoice)
{
    exec("insert into ref (cod,nm) values (3,'Cam 3')");
    // Camera 3 has profiles 0 and 2, so a position in the list is not the same as a profile's
    // code. The profile of camera 4 must not be offered.
    exec("insert into cxprofiles (camid,id,nm) values (3,0,'Default'),(3,2,'Night'),(4,0,'Other')");
    // The operator's part, once the dialog is shown: what it offers, then a
    // choice (or Cancel).
    QStringList offered;
    int startedAt = 0, maximum = 0;
    // Must be called before Ask, which blocks until the dialog closes. A null profile means
    // Cancel.
    const auto operate = [&](const char* profile, int position) {
        // A timer of 0 ms fires as soon as an event loop runs, which here is the dialog's own.
        // profile and position are captured by value because operate has returned by then.
        QTimer::singleShot(0, [&, profile, position] {
            auto* dialog = qobject_cast<mrv::client::frmcamgrpprops*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            offered.clear();
            for (int i = 0; i < dialog->cmbProfile->count(); ++i)
                offered << dialog->cmbProfile->itemText(i);
            // The current text is appended after the entries, so offered holds one more than the
            // box: two profiles and the one selected give three.
            offered << dialog->cmbProfile->currentText();
            startedAt = dialog->udPosition->value();
            maximum = dialog->udPosition->maximum();
            if (!profile) {
                dialog->reject();
                return;
            }
            dialog->cmbProfile->setCurrentIndex(dialog->cmbProfile->findText(profile));
            dialog->udPosition->setValue(position);
            dialog->accept();
        });
    };
    operate("Default", 4);
    auto choice = mrv::client::frmcamgrpprops::Ask(db, nullptr, 3, "Hall", 2, 5, "Night", hooks.writeUserLog);
    EXPECT_EQ(offered, (QStringList{"Default", "Night", "Night"}));
    EXPECT_EQ(startedAt, 2);
    EXPECT_EQ(maximum, 5);
    EXPECT_TRUE(choice.chosen);
    EXPECT_EQ(choice.profileId, 0);
    EXPECT_EQ(choice.position, 4);
    // Changes while it was shown are the dialog's own log lines.
    EXPECT_EQ(events(), (QList<int>{5065, 5065}));
    // The first part names what changed, followed by its new value, the camera and the view. The
    // profile is logged before the position, the order in which operate set them.
    EXPECT_EQ(log[0].text, "Connection profile\tDefault\tCamera\tCam 3\tView\tHall");
    EXPECT_EQ(log[1].text, "Position\t4\tCamera\tCam 3\tView\tHall");

    operate(nullptr, 0);
    choice = mrv::client::frmcamgrpprops::Ask(db, nullptr, 3, "Hall", 9, 5, "Gone", hooks.writeUserLog);
    EXPECT_FALSE(choice.chosen);
    EXPECT_EQ(offered.last(), "Default"); // no profile of that name: the first
    // The caller passed position 9 with a maximum of 5, and the dialog starts at 5.
    EXPECT_EQ(startedAt, 5);
}

// A view belongs to a salvo at most once, so pasting one that is already there must neither add a
// row nor log anything.
TEST_F(CamMngCommands, PastedViewsJoinTheSalvoOnce)
{
    exec("insert into vr (cod,nm) values (1,'North'),(2,'South'),(3,'East')");
    exec("insert into grpvr (cod,nm) values (5,'Tour')");
    exec("insert into objgrpvr (codgrp,codvr) values (5,2)");
    Clipboard clip;
    // A mixed selection: North is new to the salvo, South is already in it, view 4 has no row, and
    // the last item is a camera.
    ASSERT_TRUE(CopyViews(clip, root, hooks, {{1, " North ", 1}, {2, "South", 1}, {4, "Gone", 1}, {9, "Cam", 9}}, -1));
    // Only the views are taken, with the deleted one still among them because copying does not
    // drop it. The camera is left out, so count, which covers cameras and devices, stays 0.
    EXPECT_EQ(clip.viewCount(), 3);
    EXPECT_EQ(clip.count(), 0);
    // View 1 joins, view 2 is there already and view 4 does not exist, so one row and one log
    // entry are added and the result is still 0.
    ASSERT_EQ(PasteViews(db, clip, root, hooks, 5, "Tour"), 0);
    EXPECT_EQ(rows("select codvr from objgrpvr where codgrp=5 order by codvr"), (QStringList{"1", "2"}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].text, "View\tNorth\tSalvo\tTour");
    // Copied out of salvo 5: not offered back into it.
    ASSERT_TRUE(CopyViews(clip, root, hooks, {{1, "North", 1}}, 5));
    EXPECT_FALSE(clip.canPasteViews(5));
    EXPECT_TRUE(clip.canPasteViews(6));
}

// ---------------------------------------------------------------------------
// Drag records

TEST(DragRecordTest, RecordsHaveTheirSizesAndCarryProcessCodeAndName)
{
    mrv::desktoptest::ensureApp();
    // read is the name expected back from the record. It differs from name only where the name is
    // too long for its field.
    struct Case {
        DragKind kind;
        int size;
        std::int16_t code;
        QString name;
        QString read;
    };
    // Longer than the 256 characters a record can hold, so it fills the name field to its last
    // byte and the rest is cut off.
    const QString longName(300, QLatin1Char('x'));
    const Case cases[]{
        {DragKind::Camera, 2320, 7, "Entrance é", "Entrance é"},
        {DragKind::Camera, 2320, -1, longName, longName.left(256)},
        {DragKind::View, 1806, 32767, "Ground floor", "Ground floor"},
    };
    for (const Case& c : cases) {
        const QByteArray record = DragRecord(c.kind, 0x01020304u, c.code, c.name);
        ASSERT_EQ(record.size(), c.size);
        // The record starts with the process number, lowest byte first (0x01020304 becomes 04 03
        // 02 01), followed by the two bytes of the code.
        EXPECT_EQ(record.left(6), QByteArray::fromHex("04030201") + QByteArray(reinterpret_cast<const char*>(&c.code), 2));
        // The name field takes 256 bytes after those 6, so it ends at 262. The remainder, 2058
        // bytes for a camera and 1544 for a view, has to be zero, even after a name that fills its
        // field.
        EXPECT_EQ(record.mid(262), QByteArray(c.size - 262, '\0'));
        const std::optional<DragRecordFields> back = ReadDragRecord(c.kind, record);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->processId, 0x01020304u);
        EXPECT_EQ(back->code, c.code);
        EXPECT_EQ(back->name, c.read);
        // A record of the other kind's size is not taken.
        EXPECT_FALSE(ReadDragRecord(c.kind == DragKind::Camera ? DragKind::View : DragKind::Camera, record));
    }
    // DragData hands over an object that the caller must delete, hence the unique_ptr. The format
    // is checked as a literal here and read back through CameraFormat below, so the two names must
    // agree.
    std::unique_ptr<QMimeData> data(DragData(DragKind::Camera, {12, "Dock", 9}));
    EXPECT_TRUE(data->hasFormat("application/x-morvane;name=MORVANECAMERA"));
    EXPECT_EQ(data->text(), "Dock");
    const auto fields = ReadDragRecord(DragKind::Camera, data->data(modDragDrop::CameraFormat()));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->processId, static_cast<std::uint32_t>(QCoreApplication::applicationPid()));
    EXPECT_EQ(fields->code, 12);
    std::unique_ptr<QMimeData> view(DragData(DragKind::View, {3, "Lobby", 1}));
    EXPECT_EQ(view->data("application/x-morvane;name=MORVANEVR").size(), 1806);
}

// ---------------------------------------------------------------------------
// Deleting

TEST_F(CamMngCommands, DeletingACameraUnderGeneralLeavesNoRowsAndKeepsItsRecordings)
{
    // Each table that holds rows for a camera, with the column that names it. recs and objpriv are
    // missing because their rows are not simply deleted by camera code; they are checked on their
    // own below.
    const char* tables[][2]{{"ref", "cod"},        {"cxprofiles", "camid"}, {"ivprofiles", "camid"},
                            {"vrcam", "ccam"},     {"refpos", "ccam"},      {"refrgns", "ccam"},
                            {"refactvs", "ccam"},  {"progcam", "ccam"},     {"zud", "ccam"},
                            {"vzembin", "camid"}};
    // Camera 3 will be deleted, while camera 4 gets the same rows and shows that no statement
    // reaches further than its own camera.
    for (int cam : {3, 4}) {
        exec(QStringLiteral("insert into ref (cod,nm) values (%1,'Cam %1')").arg(cam));
        exec(QStringLiteral("insert into cxprofiles (camid,id) values (%1,0)").arg(cam));
        exec(QStringLiteral("insert into ivprofiles (camid) values (%1)").arg(cam));
        // Placed in two views, which is why the count for camera 4 below is 2 in vrcam and 1 in
        // the other tables.
        exec(QStringLiteral("insert into vrcam (cvr,ccam,tm) values (1,%1,%1),(2,%1,%1)").arg(cam));
        exec(QStringLiteral("insert into refpos (ccam,nm) values (%1,'p')").arg(cam));
        exec(QStringLiteral("insert into refrgns (ccam) values (%1)").arg(cam));
        exec(QStringLiteral("insert into refactvs (ccam,nm) values (%1,'a')").arg(cam));
        exec(QStringLiteral("insert into progcam (cpr,ccam) values (1,%1)").arg(cam));
        exec(QStringLiteral("insert into zud (ccam) values (%1)").arg(cam));
        exec(QStringLiteral("insert into vzembin (id,camid) values (%1,%1)").arg(cam));
        exec(QStringLiteral("insert into recs (id,camid,file) values (%1,%1,'r%1')").arg(cam));
        exec(QStringLiteral("insert into objpriv (idObj,ObjType,priv,usr) values (%1,1,1,'anna'),(%1,2,1,'anna')")
                 .arg(cam));
    }
    ASSERT_TRUE(DeleteItems(db, root, hooks, "Cameras", {{3, " Cam 3 ", 9}}, -1, "General"));
    // The question shows the name as the list has it, spaces included, whereas the log text below
    // is trimmed.
    EXPECT_EQ(questions, QStringList{"Delete\r\n Cam 3 ?"});
    for (const auto& t : tables) {
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1 where %2=3").arg(t[0], t[1])), QStringList{"0"}) << t[0];
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1 where %2=4").arg(t[0], t[1])),
                  QStringList{t[0] == QLatin1String("vrcam") ? "2" : "1"})
            << t[0];
    }
    // The recording stays with its file and number; only its link to the camera is set to -1.
    EXPECT_EQ(rows("select id,camid,file from recs order by id"), (QStringList{"3|-1|r3", "4|4|r4"}));
    // Only the camera's own privileges go: object 3 of kind 2 is a device.
    EXPECT_EQ(rows("select idObj,ObjType from objpriv order by idObj,ObjType"), (QStringList{"3|2", "4|1", "4|2"}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].event, 5060);
    EXPECT_EQ(log[0].text, "Camera\tCam 3");
    EXPECT_EQ(refills, 1);
}

// Four situations on the same camera and device: a statement that fails, a locked database, a
// missing right and at last a removal that goes through. The rows must survive the first three for
// the last to mean anything.
TEST_F(CamMngCommands, ARemovalThatFailsOrFindsTheDatabaseLockedChangesNothing)
{
    exec("insert into ref (cod,nm) values (3,'Cam 3')");
    exec("insert into refpos (ccam,nm) values (3,'p')");
    exec("insert into vrcam (cvr,ccam,tm) values (1,3,1)");
    exec("insert into netzemb (cod,nm) values (2,'Door')");
    exec("insert into vrcam (cvr,ccam) values (1,-3)");
    // A statement refused half-way: the rows deleted before it come back.
    exec("create trigger keep before delete on refpos begin select raise(abort,'kept'); end");
    // Called directly, without rights check or question, to see the raw result of the transaction.
    // The rows in ref and vrcam must still be there although the deletion in refpos failed.
    EXPECT_EQ(DeleteCameras(db, {3}), -1);
    EXPECT_EQ(rows("select count(*) from ref where cod=3"), QStringList{"1"});
    EXPECT_EQ(rows("select count(*) from vrcam where ccam=3"), QStringList{"1"});
    exec("drop trigger keep");

    // Another program holds the database: nothing is deleted, nothing logged.
    {
        // A second connection under its own name acts as the other program. It lives in an inner
        // block because Qt wants the database and query objects gone before removeDatabase is
        // called.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "cammng-locker");
        other.setDatabaseName(home->dbPath());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        // The question comes before the database is touched, so it is recorded although the
        // removal then fails. With more than one item it does not name any of them.
        EXPECT_FALSE(DeleteItems(db, root, hooks, "Cameras", {{3, "Cam 3", 9}, {2, "Door", 51}}, -1, "General"));
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(questions, QStringList{"Delete the selected items?"});
        lock.exec("ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("cammng-locker");
    EXPECT_EQ(rows("select count(*) from ref where cod=3"), QStringList{"1"});
    EXPECT_EQ(rows("select count(*) from netzemb where cod=2"), QStringList{"1"});

    // A user without the delete right on one of them: nothing is asked.
    questions.clear();
    // The right is there for the camera but not for the device. One missing right refuses the
    // whole selection, so the camera must not be deleted alone.
    exec("insert into objpriv (idObj,ObjType,priv,usr) values (3,1,1,'anna'),(2,2,0,'anna')");
    EXPECT_FALSE(DeleteItems(db, operatorUser, hooks, "Cameras", {{3, "Cam 3", 9}, {2, "Door", 51}}, -1, "General"));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(events(), QList<int>{5067});
    // With it: both go, the device with its view placement.
    log.clear();
    exec("update objpriv set priv=1");
    EXPECT_TRUE(DeleteItems(db, operatorUser, hooks, "Cameras", {{3, "Cam 3", 9}, {2, "Door", 51}}, -1, "General"));
    // Empty also means that the device's row, stored with ccam -3, went along with device 2.
    EXPECT_EQ(rows("select count(*) from vrcam"), QStringList{"0"});
    EXPECT_EQ(events(), (QList<int>{5060, 5060}));
    EXPECT_EQ(log[1].text, "Net-ZEMB:\tDoor");
}

// Here the source is view 1 and not -1, so the command removes placements only and asks for no row
// in ref or netzemb.
TEST_F(CamMngCommands, TakingCamerasOutOfAViewRenumbersOnlyThatView)
{
    exec("insert into vrcam (cvr,ccam,tm) values (1,11,1),(1,12,2),(1,13,3),(1,14,4)");
    // The same cameras at the same positions in view 2. A renumbering that forgot to name the view
    // would show up here.
    exec("insert into vrcam (cvr,ccam,tm) values (2,11,1),(2,12,2),(2,13,3),(2,14,4)");
    exec("insert into vrcam (cvr,ccam) values (1,-6)");
    ASSERT_TRUE(DeleteItems(db, root, hooks, "Hall", {{12, "Cam 12", 9}, {5, "Door", 167}}, 1, "Hall"));
    // With camera 12 gone from position 2, cameras 13 and 14 move from 3 and 4 to 2 and 3. The
    // device had no position, so its removal moves nothing.
    EXPECT_EQ(rows("select ccam,tm from vrcam where cvr=1 order by tm"), (QStringList{"11|1", "13|2", "14|3"}));
    EXPECT_EQ(rows("select ccam,tm from vrcam where cvr=2 order by tm"),
              (QStringList{"11|1", "12|2", "13|3", "14|4"}));
    EXPECT_EQ(events(), (QList<int>{5059, 5059}));
    EXPECT_EQ(log[1].text, "Net-ZEMB\tDoor\tView\tHall");
    // Taken out by another program meanwhile: nothing changes, nothing logged.
    log.clear();
    // Camera 12 is no longer in the view, so no row is affected. The command reports this as false
    // and does not log a removal it did not make.
    EXPECT_FALSE(DeleteItems(db, root, hooks, "Hall", {{12, "Cam 12", 9}}, 1, "Hall"));
    EXPECT_TRUE(log.isEmpty());
    // Answered No: nothing changes and the lists stay.
    answer = false;
    refills = 0;
    EXPECT_FALSE(DeleteItems(db, root, hooks, "Hall", {{13, "Cam 13", 9}}, 1, "Hall"));
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(rows("select count(*) from vrcam where cvr=1"), QStringList{"3"});
}

// Three removals of different reach: a view with its placements and salvo entries, a view taken
// out of a salvo only, and the salvo itself.
TEST_F(CamMngCommands, DeletingViewsAndSalvos)
{
    exec("insert into vr (cod,nm) values (1,'North'),(2,'South')");
    exec("insert into vrcam (cvr,ccam,tm) values (1,11,1),(2,11,1)");
    exec("insert into grpvr (cod,nm) values (5,'Tour')");
    exec("insert into objgrpvr (codgrp,codvr) values (5,1),(5,2)");
    // The row (1,4) belongs to salvo 1, which has the same code as view 1. It must survive both
    // deletions, so the object's kind has to be part of the condition.
    exec("insert into objpriv (idObj,ObjType,priv,usr) values (1,3,1,'anna'),(5,4,1,'anna'),(1,4,1,'anna')");

    ASSERT_TRUE(DeleteViewItem(db, root, hooks, "Views", {1, "North", 1}));
    EXPECT_EQ(rows("select cod from vr"), QStringList{"2"});
    EXPECT_EQ(rows("select cvr from vrcam"), QStringList{"2"});
    EXPECT_EQ(rows("select codvr from objgrpvr"), QStringList{"2"});
    EXPECT_EQ(rows("select idObj,ObjType from objpriv order by idObj"), (QStringList{"1|4", "5|4"}));

    // Only the link between salvo and view goes; view 2 itself is still in vr afterwards.
    ASSERT_TRUE(DeleteViewsFromSalvo(db, root, hooks, "Views", 5, "Tour", {{2, "South", 1}}));
    EXPECT_EQ(rows("select count(*) from objgrpvr"), QStringList{"0"});
    EXPECT_EQ(rows("select cod from vr"), QStringList{"2"});

    ASSERT_TRUE(DeleteSalvoItem(db, root, hooks, "Views", 5, "Tour"));
    EXPECT_EQ(rows("select count(*) from grpvr"), QStringList{"0"});
    EXPECT_EQ(rows("select idObj,ObjType from objpriv"), QStringList{"1|4"});
    // A deleted object is logged as 5060, a view merely taken out of the salvo as 5059.
    EXPECT_EQ(events(), (QList<int>{5060, 5059, 5060}));
    EXPECT_EQ(log[1].text, "View\tSouth\tSalvo\tTour");
    EXPECT_EQ(log[2].text, "Salvo\tTour");
}

// ---------------------------------------------------------------------------
// The window's keys reach the commands

TEST_F(CamMngCommands, TheWindowsKeysCopyPasteDeleteAndOpenThroughTheCommands)
{
    for (int cam : {1, 2}) {
        exec(QStringLiteral("insert into ref (cod,nm,ip,port,imageproc,flags) values (%1,'Cam %1','10.0.0.1',80,'',0)")
                 .arg(cam));
        exec(QStringLiteral("insert into cxprofiles (camid,id,nm) values (%1,0,'##DEFAULT##')").arg(cam));
    }
    exec("insert into vr (cod,nm,rgn,tm) values (7,'Hall',1,0)");
    // The window takes its user from these globals, unlike the commands above that are handed a
    // User. They are saved because later tests in the same process share them.
    const QString savedUser = mrv::login::g_UserName;
    const bool savedUsersOn = mrv::login::g_UsersOn;
    mrv::login::g_UserName = QStringLiteral("root");
    mrv::login::g_UsersOn = false;
    auto& windowHooks = mrv::client::frmcammng::Hooks();
    // Hooks() gives a reference to the program's own set, so a copy is kept to restore it. The
    // hooks put in its place point into this fixture and must not stay behind after it.
    const mrv::client::CamManagerHooks saved = windowHooks;
    windowHooks.commands = hooks;
    {
        // The window lives in an inner block, so it is destroyed before the hooks and the login
        // are put back.
        mrv::client::frmcammng window;
        window.Refresh(db);
        // Does what the operator would with the mouse: picks the entry on the left, fills the list
        // for it and selects the rows with the given name. A null name is used where only the
        // entry matters.
        const auto select = [&](const QString& entry, const QString& camera) {
            for (int i = 0; i < window.lvwgrps->topLevelItemCount(); ++i)
                if (QTreeWidgetItem* e = window.lvwgrps->topLevelItem(i); e->text(0) == entry) {
                    window.lvwgrps->setCurrentItem(e);
                    window.FillCamList(e, false);
                }
            for (int r = 0; r < window.LvwCount(); ++r)
                if (window.LvwItem(r)->text() == camera)
                    window.LvwSelect(r);
        };
        select("General", "Cam 2");
        window.RunCommandKey("CamCopy");
        select("Hall", QString());
        window.RunCommandKey("CamPaste");
        // View 7 was empty, so the pasted camera gets position 1.
        EXPECT_EQ(rows("select cvr,ccam,tm from vrcam"), QStringList{"7|2|1"});
        EXPECT_EQ(window.LvwCount(), 1); // the lists were filled again

        select("General", "Cam 1");
        window.Lvw_DblClick();
        EXPECT_EQ(opened, (QList<Opened>{{'C', 1, 255, -1}}));
        window.RunCommandKey("CamDelete");
        EXPECT_EQ(questions, QStringList{"Delete\r\nCam 1?"});
        EXPECT_EQ(rows("select cod from ref where cod>0"), QStringList{"2"});
        // Only the paste and the deletion are logged; copying and opening by double click add no
        // entry.
        EXPECT_EQ(events(), (QList<int>{5057, 5060}));
    }
    windowHooks = saved;
    mrv::login::g_UserName = savedUser;
    mrv::login::g_UsersOn = savedUsersOn;
}

// A command goes by the rights the database holds when it runs: the user's
// rights word (a right taken away while the program runs counts from the
// next command), and for a paste the right on the view or salvo it changes.
TEST_F(CamMngCommands, CommandsGoByTheRightsHeldNowAndAPasteByItsTargetsRight)
{
    exec("insert into ref (cod,nm,ip,port,imageproc,flags) values (1,'Cam 1','10.0.0.1',80,'',0)");
    exec("insert into cxprofiles (camid,id,nm) values (1,0,'##DEFAULT##')");
    exec("insert into vr (cod,nm,rgn,tm) values (20,'Yard',1,0),(21,'Gate',1,0)");
    exec("insert into grpvr (cod,nm) values (5,'Tour'),(6,'Round')");
    exec("insert into sc (cod,sc,rtm) values ('anna','',1)");
    // The targets come in pairs that differ by 2 in the stored value: view 20 and salvo 6 have
    // that right, view 21 and salvo 5 do not. Camera 1 lacks it as well, which does not stop it
    // from being copied or pasted.
    exec("insert into objpriv (idObj,ObjType,priv,usr) values (20,3,4194306,'anna'),(21,3,4194304,'anna'),"
         "(5,4,4194304,'anna'),(6,4,4194306,'anna'),(1,1,4194304,'anna')");
    const QString savedUser = mrv::login::g_UserName;
    const std::int32_t savedPrivs = mrv::login::g_UserPrivs;
    const bool savedUsersOn = mrv::login::g_UsersOn;
    mrv::login::g_UserName = QStringLiteral("anna");
    mrv::login::g_UserPrivs = 1;
    mrv::login::g_UsersOn = true;

    // Built from the login's name and the rights stored in sc, which were inserted as 1 above.
    User anna = User::Current(db);
    EXPECT_EQ(anna.rights, 1);
    Clipboard clip;
    ASSERT_TRUE(CopyItems(clip, anna, hooks, {{1, "Cam 1", 9}}, -1, "General", false));
    // Anna may edit, since the copy before was allowed, so this refusal comes from view 21's own
    // row. The clipboard keeps its content and the next paste uses it for view 20.
    EXPECT_EQ(PasteItems(db, clip, anna, hooks, 21, "Gate"), -1);
    EXPECT_EQ(rows("select count(*) from vrcam where cvr=21"), QStringList{"0"});
    EXPECT_EQ(warnings.size(), 1);
    ASSERT_EQ(PasteItems(db, clip, anna, hooks, 20, "Yard"), 0);
    EXPECT_EQ(rows("select ccam from vrcam where cvr=20"), QStringList{"1"});
    ASSERT_TRUE(CopyViews(clip, anna, hooks, {{20, "Yard", 1}}, -1));
    EXPECT_EQ(PasteViews(db, clip, anna, hooks, 5, "Tour"), -1);
    EXPECT_EQ(rows("select count(*) from objgrpvr where codgrp=5"), QStringList{"0"});
    ASSERT_EQ(PasteViews(db, clip, anna, hooks, 6, "Round"), 0);
    EXPECT_EQ(rows("select codvr from objgrpvr where codgrp=6"), QStringList{"20"});

    // Taken away while the manager is open: its next copy is refused,
    // whatever the login found.
    exec("update sc set rtm=0 where cod='anna'");
    // g_UserPrivs still holds 1 from the login, so the 0 can only have been read from the
    // database.
    EXPECT_EQ(User::Current(db).rights, 0);
    auto& windowHooks = mrv::client::frmcammng::Hooks();
    const mrv::client::CamManagerHooks saved = windowHooks;
    windowHooks.commands = hooks;
    {
        mrv::client::frmcammng window;
        window.Refresh(db);
        warnings.clear();
        log.clear();
        for (int r = 0; r < window.LvwCount(); ++r)
            if (window.LvwItem(r)->text() == "Cam 1")
                window.LvwSelect(r);
        // The window is not handed the User from above; it has to find out the rights for itself
        // when the key arrives, and the one entry expected is the refusal.
        window.RunCommandKey("CamCopy");
        EXPECT_EQ(events(), QList<int>{5067});
    }
    windowHooks = saved;
    mrv::login::g_UserName = savedUser;
    mrv::login::g_UserPrivs = savedPrivs;
    mrv::login::g_UsersOn = savedUsersOn;
}

// ---------------------------------------------------------------------------
// New items

TEST_F(CamMngCommands, NewItemCommandsNeedTheEditRightAndOpenTheirWindow)
{
    struct Case {
        const char* key;
        Window window;
        // Event logged when the right is missing: 1002 for cameras and devices, 1003 for views and
        // salvos.
        int refusal;
        const char* logText;
    };
    const Case cases[]{
        {"NewCam", Window::NewCamera, 1002, "New camera"},
        {"NewVirtualCam", Window::NewVirtualCamera, 1002, "New virtual camera"},
        {"NewGroup", Window::NewView, 1003, "New view"},
        {"NewSalvo", Window::NewSalvo, 1003, "New salvo"},
        {"NewZEMB", Window::NewDevice, 1002, "New I/O device"},
    };
    // The same name as operatorUser and also with logins in use; only the rights word differs, 1
    // instead of 0, so that value decides between refusal and success.
    const User editor{QStringLiteral("anna"), 1, true};
    for (const Case& c : cases) {
        const std::optional<NewItem> item = NewItemOfKey(QString::fromLatin1(c.key));
        ASSERT_TRUE(item.has_value()) << c.key;
        log.clear();
        windows.clear();
        EXPECT_FALSE(StartNew(*item, operatorUser, hooks)) << c.key;
        EXPECT_TRUE(windows.isEmpty());
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].event, c.refusal) << c.key;
        EXPECT_TRUE(log[0].text.isEmpty());
        for (const User& user : {root, editor}) {
            log.clear();
            windows.clear();
            EXPECT_TRUE(StartNew(*item, user, hooks)) << c.key;
            // Code -1 tells the window that there is no existing object to load.
            EXPECT_EQ(windows, (QList<std::pair<Window, std::int16_t>>{{c.window, -1}})) << c.key;
            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(log[0].event, 5068);
            EXPECT_EQ(log[0].text, QString::fromLatin1(c.logText)) << c.key;
        }
    }
    // An unknown key gives no item at all, so a caller has to test the result before passing it to
    // StartNew.
    EXPECT_FALSE(NewItemOfKey("NewThing").has_value());
}

} // namespace
} // namespace mrv::client::cammng

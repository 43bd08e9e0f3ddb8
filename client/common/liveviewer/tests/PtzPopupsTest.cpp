// The viewer's pick lists (connection profiles, presets): what they list,
// how they open, choose and close; what a profile switch does to the camera
// record; and the naming of the default profiles.
#include "liveviewer/ConnectionProfilePopup.h"
#include "liveviewer/ConnectionProfileSwitch.h"
#include "liveviewer/PresetPopup.h"

#include "desktoptest/DesktopTest.h"

#include "mrvclient/CameraTables.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"

#include "Quillon/C_Cam.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace mrv::client;
using mrv::brennix::C_CxProfile;
using mrv::brennix::C_DBCam;
using mrv::brennix::C_Positions;
using mrv::desktoptest::spinUntil;

namespace {

// The database generation for one test.
struct Generation {
    // The old version is read before the new one is set, and the destructor puts it back. The
    // version is global to the process, so a test that left its own value behind would change what
    // later tests list.
    explicit Generation(std::int16_t v) : old(mrv::brennix::CGlobal::version()) { mrv::brennix::CGlobal::setGlobalVersion(v); }
    ~Generation() { mrv::brennix::CGlobal::setGlobalVersion(old); }
    std::int16_t old;
};

// Profiles are numbered from 1 in the order they are added here. The flags say which of the four
// values a switch takes over, so with the default 0 a profile serves only as a name in a list.
void addProfile(C_DBCam& cam, const QString& name, std::int32_t flags = 0, std::uint8_t stream = 0, std::uint8_t res = 0,
                std::uint8_t fs = 0, std::uint8_t comp = 0)
{
    auto p = std::make_shared<C_CxProfile>();
    p->Nm = name;
    p->Flags = flags;
    p->StreamType = stream;
    p->Resolution = res;
    p->FrameRate = fs;
    p->Compression = comp;
    cam.CxProfilesCll().Add(p);
}

// Each entry becomes "text|number", where the number is what the entry carries as user data. An
// entry without text or data therefore reads "|".
QStringList entries(PopupPickList& popup)
{
    QStringList out;
    for (int i = 0; i < popup.list()->count(); ++i)
        out << popup.list()->item(i)->text() + "|" + popup.list()->item(i)->data(Qt::UserRole).toString();
    return out;
}

// The event is delivered directly and has been handled when this returns, so tests can check the
// result on the next line. The position is relative to w and may lie outside it, which is how
// leaving is played.
void sendMove(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The middle of entry `row` in the list's viewport.
QPoint entryPoint(PopupPickList& popup, int row)
{
    return popup.list()->visualItemRect(popup.list()->item(row)).center();
}

} // namespace

// The expected heights are 17 for each entry plus 4: four entries give 4 * 17 + 4 = 72, three give
// 55. Generation 60 has one entry more, the camera's own settings under number 0; the profiles
// keep their numbers from 1 either way.
TEST(PtzPopups, ProfileListByGeneration)
{
    mrv::desktoptest::ensureApp();
    C_DBCam cam;
    addProfile(cam, "High");
    addProfile(cam, "Low");
    addProfile(cam, "Mobile");
    const QString own = mrv::lang::mdl_ml::GetTextOrEnglish(459);
    struct Case {
        std::int16_t version;
        QStringList listed;
        int height;
    } cases[] = {
        {60, {own + "|0", "High|1", "Low|2", "Mobile|3"}, 72},
        {70, {"High|1", "Low|2", "Mobile|3"}, 55},
    };
    for (const Case& c : cases) {
        Generation g(c.version);
        ConnectionProfilePopup popup;
        popup.DBCam(&cam);
        EXPECT_EQ(entries(popup), c.listed) << c.version;
        EXPECT_EQ(popup.height(), c.height) << c.version;
        popup.DBCam(nullptr); // no record: the list stays
        EXPECT_EQ(popup.list()->count(), c.listed.size());
    }
}

TEST(PtzPopups, ChoosingAnEntryReportsItAndCloses)
{
    mrv::desktoptest::ensureApp();
    // Generation 70 lists no entry for the camera's own settings, so row 2 is the third profile
    // and must report 3.
    Generation g(70);
    C_DBCam cam;
    for (const char* name : {"High", "Low", "Mobile"})
        addProfile(cam, name);
    for (int i = 1; i <= 5; ++i) {
        auto p = std::make_shared<C_Positions>();
        p->Nm = QStringLiteral("Position %1").arg(i);
        cam.positionsCll().Add(p);
    }
    C_DBCam bare;

    auto* profiles = new ConnectionProfilePopup;
    profiles->DBCam(&cam);
    auto* presets = new PresetPopup;
    presets->DBCam(&cam);
    EXPECT_EQ(presets->height(), 89);
    auto* empty = new PresetPopup;
    empty->DBCam(&bare);
    // The pop-up without positions has a height of its own, 19, not the 21 that one entry would
    // give by 17 + 4.
    EXPECT_EQ(empty->height(), 19);
    EXPECT_EQ(entries(*empty), QStringList({"|"}));

    QSignalSpy profileClick(profiles, &ConnectionProfilePopup::CxProfileClick);
    QSignalSpy presetClick(presets, &PresetPopup::PosClick);
    QSignalSpy emptyClick(empty, &PresetPopup::PosClick);
    QString textAtClick;
    // The text is read while the signal is being delivered, so the pop-up must have its chosen
    // text ready before it emits CxProfileClick.
    QObject::connect(profiles, &ConnectionProfilePopup::CxProfileClick, [&] { textAtClick = profiles->chosenText(); });
    const struct {
        PopupPickList* popup;
        int row;
    } clicks[] = {{profiles, 2}, {presets, 2}, {empty, 0}};
    for (const auto& c : clicks) {
        // The spy is made anew for each pop-up, so one unload means that this click closed this
        // pop-up, once. After the click only spies are read, no longer the pop-up.
        QSignalSpy unload(c.popup, &PopupPickList::FrmUnload);
        c.popup->popUpAt({20, 20});
        QWidget* viewport = c.popup->list()->viewport();
        // The entry under the mouse is selected; the click chooses it.
        sendMove(viewport, entryPoint(*c.popup, c.row));
        EXPECT_TRUE(c.popup->mouseIn());
        // The first move inside stops the time-out; from then on a click or leaving closes the
        // pop-up.
        EXPECT_FALSE(c.popup->timing());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, entryPoint(*c.popup, c.row));
        EXPECT_EQ(unload.size(), 1);
    }
    ASSERT_EQ(profileClick.size(), 1);
    EXPECT_EQ(profileClick[0].at(0).toInt(), 3);
    EXPECT_EQ(textAtClick, "Mobile");
    ASSERT_EQ(presetClick.size(), 1);
    EXPECT_EQ(presetClick[0].at(0).toInt(), 3);
    // The placeholder entry closes its pop-up like any other, as the loop has checked, but reports
    // no position.
    EXPECT_EQ(emptyClick.size(), 0);
}

TEST(PtzPopups, CameraPresetsBecomeThePositionsListed)
{
    mrv::desktoptest::ensureApp();
    using mrv::client::modCamPresets::PresetTable;
    C_DBCam cam;
    auto stale = std::make_shared<C_Positions>();
    stale->Nm = QStringLiteral("Stored");
    // This position must be gone after the fill: the camera's table replaces the collection and is
    // not added to it.
    cam.positionsCll().Add(stale);
    FillPositionsFromPresets(cam, PresetTable{{"Door", "P3", true, 3}, {"Yard", "P9", false, 9}});
    ASSERT_EQ(cam.positionsCll().Count(), 2);
    const C_Positions& door = *cam.positionsCll().Item(1);
    EXPECT_EQ(door.Nm, "Door");
    EXPECT_EQ(door.nKey, "P3");
    EXPECT_TRUE(door.vr);
    EXPECT_EQ(door.nPos, 3);
    EXPECT_EQ(cam.positionsCll().Item(2)->Nm, "Yard");
    PresetPopup popup;
    popup.DBCam(&cam);
    EXPECT_EQ(entries(popup), QStringList({"Door|1", "Yard|2"}));

    // A key listed twice ends the list there; those before it stay.
    FillPositionsFromPresets(cam, PresetTable{{"Door", "P3", true, 3},
                                              {"Yard", "P9", false, 9},
                                              {"Again", " P3 ", false, 3},
                                              {"Gate", "P5", false, 5}});
    popup.DBCam(&cam);
    // " P3 " counts as "P3", so spaces around a key make no difference. "Gate" is dropped too,
    // although its own key is new, because it comes after the repeated one.
    EXPECT_EQ(entries(popup), QStringList({"Door|1", "Yard|2"}));

    // "No presets" and an unreadable answer keep the positions there are.
    for (const PresetTable& none : {PresetTable{{" ", "", false, 0}}, PresetTable{}}) {
        FillPositionsFromPresets(cam, none);
        popup.DBCam(&cam);
        EXPECT_EQ(entries(popup), QStringList({"Door|1", "Yard|2"}));
    }
}

TEST(PtzPopups, LeavingOrNeverEnteringCloses)
{
    mrv::desktoptest::ensureApp();
    Generation g(70);
    C_DBCam cam;
    addProfile(cam, "High");

    // Entered, then left without a click.
    auto* left = new ConnectionProfilePopup;
    left->DBCam(&cam);
    QSignalSpy leftClick(left, &ConnectionProfilePopup::CxProfileClick);
    QSignalSpy leftUnload(left, &PopupPickList::FrmUnload);
    left->popUpAt({20, 20});
    sendMove(left->list()->viewport(), entryPoint(*left, 0));
    // Leaving closes the pop-up only once the mouse has been inside, so the next step means
    // nothing unless this holds.
    ASSERT_TRUE(left->mouseIn());
    sendMove(left, {left->width() + 30, left->height() + 30}); // the pop-up holds the mouse
    EXPECT_EQ(leftUnload.size(), 1);
    EXPECT_EQ(leftClick.size(), 0);

    // Moves outside before the mouse ever came keep it open; the time-out
    // closes it.
    auto* never = new PresetPopup;
    never->DBCam(&cam);
    QSignalSpy neverUnload(never, &PopupPickList::FrmUnload);
    never->popUpAt({20, 20});
    // Only x lies outside here; one coordinate beyond the edge is enough to count as outside.
    sendMove(never, {never->width() + 30, 5});
    EXPECT_EQ(neverUnload.size(), 0);
    EXPECT_TRUE(never->timing());
    // The 30 seconds are the longest the test waits, not the pop-up's own time-out; the wait ends
    // as soon as the signal comes.
    EXPECT_TRUE(neverUnload.wait(30000));
}

// The expected addresses are built by the same driver, so these checks cover which values are
// passed on, not how an address is spelled.
TEST(PtzPopups, ProfileSwitchWritesTheRecordOfTheModeAndBuildsTheStream)
{
    mrv::desktoptest::ensureApp();
    mrv::quillon::C_Cam cam;
    cam.setBrand(QStringLiteral("AXIS"));
    cam.setip(QStringLiteral("10.0.0.5"));
    // A switch writes into the record, so each case starts from a fresh one. The local and remote
    // frame rates and compressions differ (12 and 30 against 3 and 70), so that using the wrong
    // set shows up in the address.
    const auto record = [] {
        auto r = std::make_unique<C_DBCam>();
        r->num = 2;
        // The high four bits are the encoder and the low four the kind: 0x25 is encoder 2, kind 5,
        // and 0x13 below is encoder 1, kind 3.
        r->stream = 0x25;
        r->Qu = 1;
        r->fs = 12;
        r->comp = 30;
        r->Rmtstream = 0x25;
        r->RmtQu = 0;
        r->Rmtfs = 3;
        r->Rmtcomp = 70;
        r->Flags = 2; // TV standard 1
        // The two 99s have no flag set, so they must not reach the record or the address.
        addProfile(*r, "MPEG-4 enc 1", mrv::brennix::CPFStreamType | mrv::brennix::CPFResolution, 0x13, 4, 99, 99);
        // 0x31 is there to be ignored, as only the resolution is flagged.
        addProfile(*r, "Resolution only", mrv::brennix::CPFResolution, 0x31, 6);
        addProfile(*r, "H.265", mrv::brennix::CPFStreamType, 0x09);
        addProfile(*r, "MxPEG", mrv::brennix::kCxProfileAllFlags, 0x07, 2, 8, 40);
        addProfile(*r, "MJPEG", mrv::brennix::CPFStreamType, 0x00);
        addProfile(*r, "Unknown kind", mrv::brennix::CPFStreamType, 0x0B);
        return r;
    };
    // The stream running before the switch: encoder 2, kind 5, resolution 1. What a profile does
    // not set is carried over from here.
    const CxProfileStream h264enc2{2, 5, 1, false, {}, {}};

    // Profile 1, local: stream and resolution written, MPEG-4 unicast on
    // channel 16 + num with the local frame rate and compression.
    auto local = record();
    CxProfileStream s = SwitchCxProfile(*local, cam, 1, false, h264enc2);
    EXPECT_EQ(local->stream, 0x13);
    EXPECT_EQ(local->Qu, 4);
    EXPECT_EQ(local->fs, 12);
    EXPECT_EQ(local->Rmtstream, 0x25);
    EXPECT_EQ(s.coder, 1);
    EXPECT_EQ(s.kind, 3);
    EXPECT_EQ(s.resolution, 4);
    EXPECT_TRUE(s.restart);
    EXPECT_EQ(s.mediaType, "auto-sense");
    EXPECT_EQ(s.mediaUrl, cam.MPEG4ConnectionString(18, true, 4, 12, 30, 1));

    // The same in remote mode: the remote fields, the remote frame rate.
    auto remote = record();
    s = SwitchCxProfile(*remote, cam, 1, true, h264enc2);
    EXPECT_EQ(remote->Rmtstream, 0x13);
    EXPECT_EQ(remote->RmtQu, 4);
    EXPECT_EQ(remote->stream, 0x25);
    EXPECT_EQ(remote->Qu, 1);
    // The channel is 16 * encoder + num, here 16 * 1 + 2 = 18.
    EXPECT_EQ(s.mediaUrl, cam.MPEG4ConnectionString(18, true, 4, 3, 70, 1));
    // MJPEG in remote mode: the remote frame rate goes into the address.
    auto mjpeg = record();
    s = SwitchCxProfile(*mjpeg, cam, 5, true, h264enc2);
    EXPECT_EQ(mjpeg->Rmtstream, 0x00);
    EXPECT_EQ(s.mediaType, "mjpeg-unicast");
    // The resolution is the 1 of the running stream, not the record's remote 0, because this
    // profile sets only the stream type.
    EXPECT_EQ(s.mediaUrl, cam.MJPEGConnectionString(2, 1, 3, 70, 1));
    EXPECT_TRUE(s.mediaUrl.contains("fps=3")) << s.mediaUrl.toStdString();

    // Resolution only: encoder and kind stay (H.264 of encoder 2).
    auto resOnly = record();
    s = SwitchCxProfile(*resOnly, cam, 2, false, h264enc2);
    EXPECT_EQ(s.coder, 2);
    EXPECT_EQ(s.kind, 5);
    EXPECT_EQ(s.resolution, 6);
    EXPECT_EQ(resOnly->stream, 0x25);
    // Encoder 2 gives channel 16 * 2 + 2 = 34. Only the 6 comes from the profile; 12 and 30 are
    // the record's local values.
    EXPECT_EQ(s.mediaUrl, cam.H264ConnectionString(34, true, 6, 12, 30, 1, 0, 0));

    // H.265 has its own address; a kind beyond it leaves the running
    // stream alone.
    auto h265 = record();
    s = SwitchCxProfile(*h265, cam, 3, false, h264enc2);
    EXPECT_EQ(s.kind, 9);
    EXPECT_TRUE(s.restart);
    EXPECT_EQ(s.mediaUrl, cam.H265ConnectionString(2, true, 1, 12, 30, 1, 0, 0));
    auto unknown = record();
    s = SwitchCxProfile(*unknown, cam, 6, false, h264enc2);
    // The kind is still reported, 11 from 0x0B, though no address is built; a caller has to go by
    // restart.
    EXPECT_EQ(s.kind, 11);
    EXPECT_FALSE(s.restart);
    EXPECT_TRUE(s.mediaUrl.isEmpty());

    // All four values, MxPEG by channel number only.
    auto mx = record();
    s = SwitchCxProfile(*mx, cam, 4, false, h264enc2);
    EXPECT_EQ(mx->fs, 8);
    EXPECT_EQ(mx->comp, 40);
    EXPECT_EQ(s.kind, 7);
    EXPECT_EQ(s.mediaUrl, cam.MxPEGConnectionString(2, 2, 8, 40, 1));

    // An index beyond the profiles changes nothing.
    auto beyond = record();
    // There are six profiles, so 9 matches none: the record stays as it was and the running
    // stream's kind and resolution come back.
    s = SwitchCxProfile(*beyond, cam, 9, false, h264enc2);
    EXPECT_EQ(beyond->stream, 0x25);
    EXPECT_EQ(s.kind, 5);
    EXPECT_EQ(s.resolution, 1);
}

TEST(PtzPopups, OwnSettingsAreReadAgainAndDefaultProfilesRenamed)
{
    mrv::desktoptest::TestHome home;
    Generation g(70);
    mrv::brennix::C_DBConnection db;
    ASSERT_TRUE(home.openConnection(db));
    C_DBCam cam;
    cam.setDBConn(&db);
    cam.Nm = QStringLiteral("Gate");
    cam.Brand = QStringLiteral("AXIS");
    cam.Qu = 3;
    cam.RmtQu = 1;
    // The row must be stored before the switches below, since index 0 reads the camera's settings
    // back from it.
    ASSERT_EQ(cam.AddCamToDb(), 0) << cam.lastError().toStdString();
    addProfile(cam, "Low", mrv::brennix::CPFResolution, 0, 7);
    mrv::quillon::C_Cam driver;
    driver.setBrand(QStringLiteral("AXIS"));
    // The profile just added is the last one, so the count is its number however many the record
    // held before.
    SwitchCxProfile(cam, driver, static_cast<std::int16_t>(cam.CxProfilesCll().Count()), false, {});
    EXPECT_EQ(cam.Qu, 7);
    // Nothing was written: the camera's own settings come back from the row.
    CxProfileStream s = SwitchCxProfile(cam, driver, 0, false, {});
    EXPECT_EQ(cam.Qu, 3);
    EXPECT_EQ(s.resolution, 3);
    cam.RmtQu = 9;
    s = SwitchCxProfile(cam, driver, 0, true, {});
    // The 9 was set in memory only, so reading the row again must replace it.
    EXPECT_NE(cam.RmtQu, 9);
    EXPECT_EQ(s.resolution, cam.RmtQu);

    // The name goes in as a value: quotes and all.
    const QStringList cameras = home.rows("select cod from ref order by cod");
    home.exec("insert into cxprofiles (camid, nm, id) values (900, '##DEFAULT##', 5)");
    // This row shows that only names equal to the default marker are changed. The new name is also
    // stored without the spaces around it.
    home.exec("insert into cxprofiles (camid, nm, id) values (900, 'Kept', 6)");
    home.exec("insert into ivprofiles (camid, confname, profid, proctype) values (900, '##DEFAULT##', 1, 1)");
    mrv::client::modCxProfiles::RenameDefaultProfiles(db, QStringLiteral("  Camera's own' ; drop table ref; --  "));
    EXPECT_EQ(home.rows("select nm from cxprofiles where camid=900 order by id"),
              QStringList({"Camera's own' ; drop table ref; --", "Kept"}));
    EXPECT_EQ(home.rows("select confname from ivprofiles where camid=900"), QStringList({"Camera's own' ; drop table ref; --"}));
    EXPECT_EQ(home.rows("select cod from ref order by cod"), cameras);
    db.CloseDB();
}

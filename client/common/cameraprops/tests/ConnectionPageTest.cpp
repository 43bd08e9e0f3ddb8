// The connection page bound to cameras of a small model database and to an
// I/O device: what it shows, what it saves, what it logs, and its keys.
#include "PropsHome.h"
#include "PropsModels.h"

#include "cameraprops/frmConnectionProfiles.h"
#include "cameraprops/StreamTypeList.h"
#include "cameraprops/ConnectionPage.h"

#include "camera/C_DBIODevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace mrv::cameraprops::test;
using mrv::client::ConnectionPage;
using mrv::lang::mdl_ml::GetText;

namespace {

// Triple is the usual camera of these tests, Acm serves the ACTI port rule, and Blind gives a
// resolution list with nothing in it.
const std::vector<std::string> kPageModels = {
    tripleEncoderModel(),
    model("ACTI", "Acm", {{H264, "1"}, {CAPS_H264, "7"}, {ENCODERS, "1"}}),
    // No resolution for either standard.
    model("AXIS", "Blind", {{4, "1"}, {5, "1"}, {H264, "1"}}),
};

// The defaults describe an ordinary camera; a case names just the fields it changes. In flags, 1
// is the inversion and 2 is NTSC.
struct PageCamera {
    QString brand = "AXIS";
    QString model = "Triple";
    int flags = 0;
    int stream = 5;
    int qu = 1;
    int rtsp = 554;
    int fs = 12;
};

// Empties both tables before inserting, so a loop can call it again on the same home and still
// find one camera, code 4, with one profile. That profile has id 0 and is the default; its comp of
// 40 is a value the tests expect back unchanged.
std::unique_ptr<mrv::brennix::C_DBCam> pageCamera(PropsHome& home, const PageCamera& c)
{
    home.exec("delete from ref");
    home.exec("delete from cxprofiles");
    home.exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags,rtspport,usr,pwd) "
                  "values (4,'Dock','10.0.0.4',8080,?,?,'',?,?,'admin','s3cret')")
              << c.brand << c.model << c.flags << c.rtsp);
    home.exec(Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (4,0,'##DEFAULT##',?,?,?,40,15)")
              << c.stream << c.qu << c.fs);
    return home.load(4);
}

} // namespace

// Every case compares the same set of fields after saving, so a field the case did not touch is
// checked for damage too.
TEST(ConnectionPage, SavesTheStandardInversionAndPortsAndKeepsWhatItCannotShow)
{
    Models models(kPageModels);
    PropsHome home;
    const struct {
        const char* what;
        PageCamera camera;
        bool ntscShown, invertShown;
        std::function<void(ConnectionPage&)> edit;
        // The two shown flags hold right after binding, before the edit; these values are the
        // record after RefreshData. In the first case flags 7 loses NTSC (2) and the inversion
        // (1), and 7 - 2 - 1 = 4 keeps the bit that has no control on the page.
        int flags, rtsp, port, stream, qu;
    } cases[] = {
        {"PAL and the box cleared", {.flags = 7}, true, true,
         [](ConnectionPage& p) { p.optPAL->setChecked(true); p.chkInvertAR->setChecked(false); }, 4, 554, 8080, 5, 1},
        {"NTSC alone", {.flags = 2}, true, false, {}, 2, 554, 8080, 5, 1},
        {"unchanged page", {.flags = 1}, false, true, {}, 1, 554, 8080, 5, 1},
        {"ACTI without RTSP port", {.brand = "ACTI", .model = "Acm"}, false, false,
         [](ConnectionPage& p) { p.txtRTSP->clear(); }, 0, 6001, 8080, 5, 1},
        {"another brand keeps it", {}, false, false, [](ConnectionPage& p) { p.txtRTSP->setText(" "); }, 0, 554, 8080, 5, 1},
        {"port not a number", {}, false, false, [](ConnectionPage& p) { p.txt_port->setText(" "); }, 0, 554, 80, 5, 1},
        {"H.265 kept", {.stream = 9}, false, false, {}, 0, 554, 8080, 9, 1},
        {"second encoder", {.stream = 21}, false, false, {}, 0, 554, 8080, 21, 1},
        {"index beyond the list kept", {.qu = 7}, false, false, {}, 0, 554, 8080, 5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cam = pageCamera(home, c.camera);
        ConnectionPage page;
        page.setDBCam(cam.get());
        EXPECT_EQ(page.optNTSC->isChecked(), c.ntscShown);
        EXPECT_EQ(page.chkInvertAR->isChecked(), c.invertShown);
        // A case without an edit saves the page just as it was bound.
        if (c.edit)
            c.edit(page);
        ASSERT_EQ(page.RefreshData(), 0);
        EXPECT_EQ(cam->Flags, c.flags);
        // An emptied RTSP box saves 6001 for ACTI, although 554 was stored; for AXIS a blank box
        // leaves 554.
        EXPECT_EQ(cam->RTSPPort, c.rtsp);
        // A port box without a number does not keep the stored 8080 but saves 80.
        EXPECT_EQ(cam->Port, c.port);
        EXPECT_EQ(cam->stream, c.stream);
        // Index 7 lies past the end of the resolution list and must come back as 7, neither cut to
        // the last entry nor reset to 0.
        EXPECT_EQ(cam->Qu, c.qu);
        // No case edits the compression or the login; saving must hand them back as loaded.
        EXPECT_EQ(cam->comp, 40);
        EXPECT_EQ(cam->usr, "admin");
        EXPECT_EQ(cam->Pwd, "s3cret");
    }
    // A code the list lacks is shown by its name.
    auto cam = pageCamera(home, {.stream = 9});
    ConnectionPage page;
    page.setDBCam(cam.get());
    EXPECT_EQ(page.lblStreamType->text(), "H.265 Unicast");
    EXPECT_EQ(page.lblFR->text(), "12 " + GetText(135));
}

// Edits of the text boxes are logged when the box loses the focus, so the test works on an
// exposed, active window and moves the focus from box to box.
TEST(ConnectionPage, BindingLogsNothingAndEditsAreLoggedWithoutThePassword)
{
    Models models(kPageModels);
    PropsHome home;
    // A rate of 30 is allowed under NTSC, which leaves room for PAL to lower it further down.
    auto cam = pageCamera(home, {.flags = 2, .fs = 30});
    ConnectionPage page;
    page.setDBCam(cam.get());
    EXPECT_EQ(page.udFR->value(), 30);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    EXPECT_TRUE(home.log.isEmpty()) << home.log.join('|').toStdString();

    // Only digits, backspace and blank reach the port box.
    page.txt_port->setFocus();
    // Selecting the old 8080 makes the typed keys replace it. Of "8a1 x" the letters are dropped
    // and the blank stays, giving "81 "; saving still reads it as 81.
    page.txt_port->selectAll();
    QTest::keyClicks(page.txt_port, "8a1 x");
    EXPECT_EQ(page.txt_port->text(), "81 ");
    page.txt_pwd->setFocus();
    // The cursor goes behind the stored password without selecting it, so the keys extend it to
    // "s3cretXy".
    page.txt_pwd->end(false);
    QTest::keyClicks(page.txt_pwd, "Xy");
    page.txt_usr->setFocus();
    const QString object = GetText(144) + "\tDock";
    // The password entry has nothing between its two tabs, where the port entry carries the typed
    // value.
    const QString password = QStringLiteral("5061 %1\t\t%2").arg(GetText(105), object);
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return home.log.contains(password); }))
        << home.log.join('|').toStdString();
    EXPECT_TRUE(home.log.contains(QStringLiteral("5061 %1\t81 \t%2").arg(GetText(103), object)));
    // Both the stored password and the typed addition are searched for, in all entries and not
    // just in the one for the password box.
    for (const QString& line : home.log)
        EXPECT_FALSE(line.contains("s3cret") || line.contains("Xy")) << line.toStdString();

    // PAL's lower limit lowers the rate; the resolution stays chosen, named
    // for the standard shown.
    home.log.clear();
    EXPECT_EQ(page.CmbQu->itemText(1), GetText(20205) + " (704x480)");
    // click() acts as the operator does and emits clicked; setChecked would not.
    page.optPAL->click();
    ASSERT_TRUE(page.optPAL->isChecked());
    // Index 1 survives the change of standard while its text goes from 704x480 to 704x576.
    EXPECT_EQ(page.CmbQu->currentIndex(), 1);
    EXPECT_EQ(page.CmbQu->itemText(1), "4CIF (704x576)");
    EXPECT_EQ(page.lblQu->text(), "4CIF (704x576)");
    EXPECT_EQ(page.udFR->value(), 25);
    EXPECT_EQ(page.lblFR->text(), "25 " + GetText(135));
    EXPECT_TRUE(home.log.contains(QStringLiteral("5077 %1:PAL\t%2").arg(GetText(452), object)))
        << home.log.join('|').toStdString();
    // The page lowered the rate itself, yet the change from 30 to 25 is logged like a typed one.
    EXPECT_TRUE(home.log.contains(QStringLiteral("5061 %1\t25\t%2").arg(GetText(130), object)));
    page.chkInvertAR->click();
    EXPECT_TRUE(home.log.contains(QStringLiteral("5077 %1\t%2").arg(GetText(387), object)));
    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(cam->Port, 81);
    EXPECT_EQ(cam->Pwd, "s3cretXy");
    EXPECT_EQ(cam->fs, 25);
    // The flags began as 2: PAL took NTSC away, and the inversion added 1.
    EXPECT_EQ(cam->Flags, 1);
}

TEST(ConnectionPage, TheDefaultProfileComesBackFromTheProfilesEditor)
{
    Models models(kPageModels);
    PropsHome home;
    auto cam = pageCamera(home, {});
    ConnectionPage page;
    page.setDBConn(&home.db);
    page.setDBCam(cam.get());
    page.show();
    int shown = 0;
    // Replaces the modal run of the editor. The page still builds the dialog; the test changes its
    // controls and calls Save where the operator would, so nothing waits for input.
    page.showModal = [&](QDialog& dialog) {
        ++shown;
        auto* editor = qobject_cast<mrv::client::frmConnectionProfiles*>(&dialog);
        // A failed ASSERT leaves just this lambda, not the test; the checks after the click then
        // fail as well.
        ASSERT_NE(editor, nullptr);
        // The default profile becomes #3 H.264 multicast, QCIF index 0, 3 fpm.
        editor->cmbStreamType->setCurrentIndex(mrv::client::FindStreamType(*editor->cmbStreamType, 38));
        editor->CmbQu->setCurrentIndex(0);
        editor->cbofps->setCurrentText("fpm");
        editor->udFR->setValue(3);
        editor->chkDispatcher->setChecked(true);
        editor->Save();
    };
    page.cmdProfiles_Click();
    EXPECT_EQ(shown, 1);
    // The labels are read before RefreshData, so the page must take over the edited profile as
    // soon as the editor returns.
    EXPECT_EQ(page.lblStreamType->text(), "#3 H.264 Multicast");
    EXPECT_EQ(page.lblQu->text(), "CIF (352x288)");
    EXPECT_EQ(page.lblFR->text(), "3 fpm");
    const QString object = GetText(144) + "\tDock";
    const qsizetype opened = home.log.indexOf(QStringLiteral("5062 %1\t%2").arg(GetText(546), object));
    const qsizetype closed = home.log.indexOf(QStringLiteral("5081 %1\t%2").arg(GetText(546), object));
    // indexOf gives -1 for a missing entry. Opened at 0 or later and closed behind it therefore
    // prove that both entries exist and stand in this order.
    EXPECT_GE(opened, 0);
    EXPECT_GT(closed, opened);
    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(cam->stream, 38);
    EXPECT_EQ(cam->Qu, 0);
    EXPECT_EQ(cam->fs, 3);
    EXPECT_TRUE(cam->Dispatch);
}

TEST(ConnectionPage, TheTestKeyNeedsARightAResolutionAndTheDefaultProfile)
{
    Models models(kPageModels);
    const struct {
        const char* what;
        const char* user;
        // 0x10400000 joins 0x10000000 and 0x400000. The case with 0x400000 alone shows that one of
        // the two is not enough.
        std::int32_t priv; // -1: no entry for the user
        PageCamera camera;
        bool dropDefault;
        bool enabled;
    } cases[] = {
        {"root", "root", -1, {}, false, true},
        {"both rights", "ana", 0x10400000, {}, false, true},
        {"no settings right", "ana", 0x400000, {}, false, false},
        {"no entry", "ana", -1, {}, false, false},
        // Only the exact name is root.
        {"another spelling of root", "ROOT", -1, {}, false, false},
        {"no resolutions", "root", -1, {.model = "Blind", .qu = 0}, false, false},
        {"index beyond the list", "root", -1, {.qu = 7}, false, false},
        {"no default profile", "root", -1, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The user is given when the home is built, so each case needs a home of its own.
        PropsHome home(70, c.user, true);
        auto cam = pageCamera(home, c.camera);
        // Starts from no rights at all, so the entry added below is the sole one and -1 really
        // means none.
        cam->ClearUserPrivs();
        if (c.priv >= 0) {
            auto entry = std::make_shared<mrv::brennix::c_UserPriv>();
            entry->usr = c.user;
            entry->priv = c.priv;
            cam->UserPrivCll().Add(entry, QStringLiteral("k") + c.user);
        }
        // The profile with id 0 has the key "k0". It has to go before setDBCam, since the key's
        // state is read right after binding.
        if (c.dropDefault)
            cam->CxProfilesCll().Remove("k0");
        ConnectionPage page;
        page.setDBCam(cam.get());
        EXPECT_EQ(page.cmdTest->isEnabled(), c.enabled);
        // A disabled test key does not stop saving: even without a default profile or with an
        // index past the list the answer is 0.
        EXPECT_EQ(page.RefreshData(), 0);
    }
}

TEST(ConnectionPage, ADeviceShowsAndSavesOnlyAddressPortAndLogin)
{
    PropsHome home(39);
    mrv::brennix::C_DBIODevice dev;
    dev.Nm = "Door";
    dev.ip = "10.0.0.9";
    dev.Port = 81;
    dev.usr = "u";
    dev.Pwd = "p";
    ConnectionPage page;
    // The page is not shown yet, so isVisible would be false for any control; isHidden tells
    // whether this one was hidden on purpose.
    EXPECT_TRUE(page.cmdProfiles->isHidden()) << "hidden before version 40";
    page.setDBDev(&dev);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    // With the window exposed, an invisible control is one the page itself has hidden.
    for (QWidget* w : std::initializer_list<QWidget*> {page.txtRTSP, page.lblStreamType, page.optPAL, page.optNTSC,
                                                       page.chkInvertAR, page.cmdProfiles, page.cmdTest})
        EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(page.txt_ip->text(), "10.0.0.9");
    EXPECT_TRUE(page.txt_ip->isReadOnly());
    page.txt_usr->setFocus();
    QTest::keyClicks(page.txt_usr, "2");
    page.txt_port->setFocus();
    // setText bypasses the key filter, which would swallow a typed "x". The box then holds no
    // number, and saving turns the device's port 81 into 80.
    page.txt_port->setText("x");
    // For a device the entry names "Net-ZEMB" where a camera's entry has the camera text.
    const QString user = QStringLiteral("5061 %1\tu2\tNet-ZEMB\tDoor").arg(GetText(104));
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return home.log.contains(user); })) << home.log.join('|').toStdString();
    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(dev.Port, 80);
    EXPECT_EQ(dev.usr, "u2");
}

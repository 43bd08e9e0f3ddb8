// The general page: binding fills it without entries, collecting copies
// the name (a camera's cut to 50 characters), description, alarm and sound
// into the record, a device shows only its model and name, the operator's
// edits are logged once per edit, and a user without both image rights
// finds the motion detection button disabled.
#include "PropsHome.h"

#include "cameraprops/GeneralPropertyPage.h"

#include "camera/C_DBIODevice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using mrv::cameraprops::test::PropsHome;
using mrv::client::GeneralPropertyPage;
using mrv::lang::mdl_ml::GetTextOrEnglish;

// Binds a page to a camera read from the test database, changes the controls and compares the
// record after RefreshData.
TEST(GeneralPage, CollectsWhatTheControlsHold)
{
    struct Case {
        const char* name;
        QString typedName;
        QString storedName;
        bool alarm;
        bool loop;
    };
    const QString sixty = QString(60, QLatin1Char('n'));
    const Case cases[] = {
        {"a name of 60 characters keeps 50", sixty, sixty.left(50), true, false},
        {"an empty name is stored empty", QString(), QString(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropsHome home;
        home.camera(1, QStringLiteral("Gate"), QStringLiteral("AXIS"), QStringLiteral("AXIS P1448-LE Network Camera"));
        // The record keeps a sound file only when it is there.
        const QString sound = home.path(QStringLiteral("a.wav"));
        // Opening for writing creates an empty file; the temporary QFile closes it at the end of
        // the statement.
        QFile(sound).open(QIODevice::WriteOnly);
        // Alarm and loop both start switched on, so the first case proves that the loop can be
        // cleared and the second that the alarm can.
        home.exec(mrv::brennix::Sql("update ref set nmx='Front door',al=1,wv=?,wvl=1 where cod=1") << sound);
        auto record = home.load(1);
        GeneralPropertyPage page;
        page.show();
        page.setDBCam(record.get());
        EXPECT_EQ(page.lbl_mdl->text(), QStringLiteral("AXIS P1448-LE Network Camera"));
        EXPECT_EQ(page.txt_nm->text(), QStringLiteral("Gate"));
        EXPECT_EQ(page.txt_desc->toPlainText(), QStringLiteral("Front door"));
        EXPECT_TRUE(page.Chk_Al->isChecked());
        EXPECT_TRUE(page.Chk_Loop->isChecked());
        EXPECT_EQ(page.Txt_Wv->text(), sound);
        EXPECT_TRUE(home.log.isEmpty()); // binding is no edit

        page.txt_nm->setText(c.typedName);
        // Of 70 characters the box keeps kMaxDescription at once, before anything is collected;
        // the record ends up with 50.
        page.txt_desc->setPlainText(QString(70, QLatin1Char('d')));
        EXPECT_EQ(page.txt_desc->toPlainText().size(), GeneralPropertyPage::kMaxDescription);
        page.Chk_Al->setChecked(c.alarm);
        page.Chk_Loop->setChecked(c.loop);
        EXPECT_EQ(page.RefreshData(), 0);
        EXPECT_EQ(record->Nm, c.storedName);
        EXPECT_EQ(record->nmx, QString(50, QLatin1Char('d')));
        EXPECT_EQ(record->al, c.alarm);
        EXPECT_EQ(record->WvLoop, c.loop);
        EXPECT_EQ(record->Wv, sound);
    }
}

// The counterpart for an I/O device, which is filled in by hand and needs no database row.
TEST(GeneralPage, DeviceShowsModelAndNameOnly)
{
    PropsHome home;
    mrv::brennix::C_DBIODevice device;
    device.Brand = QStringLiteral("MOXA");
    device.Model = QStringLiteral("E1214");
    device.Nm = QStringLiteral("Door");
    GeneralPropertyPage page;
    // A child counts as visible only while its window is shown. Without this the hidden controls
    // would pass for the wrong reason and the name box would fail.
    page.show();
    page.setDBDev(&device);
    EXPECT_TRUE(page.deviceMode());
    EXPECT_EQ(page.lbl_mdl->text(), QStringLiteral("E1214"));
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (QWidget* w : {static_cast<QWidget*>(page.txt_desc), static_cast<QWidget*>(page.Chk_Al),
                       static_cast<QWidget*>(page.Txt_Wv), static_cast<QWidget*>(page.Command1),
                       static_cast<QWidget*>(page.Chk_Loop), static_cast<QWidget*>(page.Cmd_detect)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(page.txt_nm->isVisible());
    const QString long_ = QString(60, QLatin1Char('x'));
    page.txt_nm->setText(long_);
    EXPECT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(device.Nm, long_); // a device name is stored whole
}

// The log is compared as a whole at the end, so visits to a box without an edit and a cancelled
// browse must leave no trace in it.
TEST(GeneralPage, EditsAreLoggedOnceAndBrowsingCountsAsAnEdit)
{
    PropsHome home;
    home.camera(1, QStringLiteral("Gate"));
    auto record = home.load(1);
    QStringList browsed;
    auto savedBrowser = GeneralPropertyPage::soundBrowser();
    // Stands in for the file dialog: it hands out the next path in browsed, or an empty string
    // once there is none, which the page takes as cancelled.
    GeneralPropertyPage::soundBrowser() = [&](QWidget*) { return browsed.isEmpty() ? QString() : browsed.takeFirst(); };
    GeneralPropertyPage page;
    page.setDBCam(record.get());
    page.show();
    // Focus changes, on which the name entry depends, need a window that is exposed and active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();

    // Leaving the name box without an edit writes nothing.
    page.txt_nm->setFocus();
    page.Txt_Wv->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(home.log.isEmpty());

    page.txt_nm->setFocus();
    // Getting the focus selected the whole name; typing goes after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.txt_nm->selectedText(), QStringLiteral("Gate"));
    // End drops the selection; otherwise the "2" would replace "Gate" instead of making "Gate2".
    QTest::keyClick(page.txt_nm, Qt::Key_End);
    QTest::keyClicks(page.txt_nm, QStringLiteral("2"));
    page.Txt_Wv->setFocus();
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return home.log.size() == 1; }));
    // Enters and leaves the name box again with the text unchanged; "Gate2" must not be logged a
    // second time.
    page.txt_nm->setFocus();
    page.Txt_Wv->setFocus();
    page.Command1->click(); // cancelled: nothing
    // Now the browser has an answer, so the same button counts as an edit.
    browsed << QStringLiteral("/snd/b.wav");
    page.Command1->click();
    page.Chk_Al->click();
    const QString camera = GetTextOrEnglish(144);
    // Exactly three entries in the order of the edits: name, sound, alarm. They end in "Gate"
    // although the box says "Gate2", because the record keeps its name until RefreshData collects
    // the new one.
    EXPECT_EQ(home.log, (QStringList{
                            QStringLiteral("5061 ") + GetTextOrEnglish(114) + "\tGate2\t" + camera + "\tGate",
                            QStringLiteral("5061 ") + GetTextOrEnglish(279) + "\t/snd/b.wav\t" + camera + "\tGate",
                            QStringLiteral("5077 ") + GetTextOrEnglish(116) + "\t" + camera + "\tGate",
                        }));
    EXPECT_EQ(page.Txt_Wv->text(), QStringLiteral("/snd/b.wav"));
    home.expectUserLogShows();
    // The replacement refers to browsed, a local of this test, and must not outlast it.
    GeneralPropertyPage::soundBrowser() = savedBrowser;
}

// The button needs 0x400000 and 0x10000000 together; either one alone leaves it disabled, while
// root needs no entry at all.
TEST(GeneralPage, MotionDetectionNeedsBothImageRights)
{
    auto savedEditor = GeneralPropertyPage::motionEditor();
    int opened = 0;
    // Replaces the real editor, so no motion detection window can open during the test.
    GeneralPropertyPage::motionEditor() = [&](QWidget*, mrv::quillon::C_Cam*, mrv::brennix::C_DBCam&) { return ++opened > 0; };
    struct Case {
        const char* user;
        std::int32_t priv; // -1: no entry
        bool enabled;
    };
    const Case cases[] = {
        {"root", -1, true},
        {"anna", 0x400000 | 0x10000000, true},
        {"anna", 0x400000, false},
        {"anna", 0x10000000, false},
        {"anna", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.priv));
        // Each case signs in its own user, and that is settled when the home is built.
        PropsHome home(70, QLatin1String(c.user), true);
        home.camera(1, QStringLiteral("Gate"));
        auto record = home.load(1);
        if (c.priv >= 0) {
            auto entry = std::make_shared<mrv::brennix::c_UserPriv>();
            entry->usr = QLatin1String(c.user);
            entry->priv = c.priv;
            // Entries are keyed by "k" and the user name, here "kanna". The entry is added before
            // binding, as the button is checked right after it.
            record->UserPrivCll().Add(entry, QLatin1Char('k') + QLatin1String(c.user));
        }
        GeneralPropertyPage page;
        page.setDBCam(record.get());
        EXPECT_EQ(page.Cmd_detect->isEnabled(), c.enabled);
    }
    GeneralPropertyPage::motionEditor() = savedEditor;
}

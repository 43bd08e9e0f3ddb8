// The camera recording settings dialog on a small installation: the cameras
// offered (those not in the program, by name), the option texts of each
// program type, and the own folder checked only when it is used.
#include "SchedulerFixture.h"
#include "ServicePeers.h"

#include "mrvscheduler/frmAddCam.h"
#include "mrvscheduler/frmCams.h"
#include "mrvscheduler/mdl_funcs.h"

#include <QHeaderView>

#include "liveviewer/frmVideoTest.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvuserlog/UserLogFile.h"
#include "mrvuserlog/UserLogWriter.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QLabel>
#include <QToolButton>

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace mrv::scheduler::test {
namespace {

using mrv::lang::mdl_ml::GetText;

QStringList names(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// This month's user-log entries as "id text" lines (the text after the
// source and user fields), in file order.
QStringList addCamLogLines()
{
    const QDate today = QDate::currentDate();
    QList<mrv::userlog::UserLogEntry> entries;
    mrv::userlog::ReadMonth(mrv::userlog::MonthFilePath(today), today.daysInMonth(), 0, 1e9, entries);
    QStringList lines;
    for (const auto& e : entries)
        lines << QString::number(e.eventId()) + QLatin1Char(' ') + e.textUtf8().section(QLatin1Char('\t'), 2);
    return lines;
}

QImage iconPicture(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

struct AddCamHome : SchedulerHome {
    AddCamHome()
    {
        openDb();
        exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (3,?,'')") << QStringLiteral("A's door"));
        for (int cam : {1, 2, 3})
            exec(mrv::brennix::Sql("insert or ignore into cxprofiles (camid,id,nm) values (?,0,'##DEFAULT##')") << cam);
        // The installation's virtual I/O module (device 0) with outputs 2
        // and 1000 (too long a number for an output of the module).
        exec("insert into refactvs (ccam,nm,actv) values (-1,'Out 2',2)");
        exec("insert into refactvs (ccam,nm,actv) values (-1,'Out 1000',1000)");
        mrv::login::g_UserName = QStringLiteral("root");
    }
};

TEST(AddCam, OffersTheOtherCamerasAndHandsBackNothingOnCancel)
{
    AddCamHome home;
    QList<C_ProgCam> cams;
    C_ProgCam two;
    two.Ccam = 2;
    cams << two;
    frmAddCam dialog(cams);
    dialog.setDBprogTpe(0);
    EXPECT_EQ(names(dialog.Lvwcams), (QStringList{"A's door", "Camera 1"}));
    EXPECT_TRUE(cams.isEmpty());
    dialog.reject();
    EXPECT_TRUE(cams.isEmpty());
}

TEST(AddCam, OptionTextsOfEachProgramType)
{
    struct Case {
        std::uint8_t type;
        bool control; // output 2, invert polarity, pre-alarm
        const char* controlOpts;
        const char* actionOpts;
    };
    for (const Case& c : {Case{1, false, "", "|10#20"}, Case{3, true, "2#1#1#0#0#1", "|10#20"}, Case{0, false, "", ""}}) {
        AddCamHome home;
        QList<C_ProgCam> cams;
        frmAddCam dialog(cams);
        dialog.setDBprogTpe(c.type);
        QStringList alarmSeconds;
        for (const QLabel* label : dialog.fraPPA->findChildren<QLabel*>())
            alarmSeconds << label->text();
        EXPECT_EQ(alarmSeconds, (QStringList{"Pre-alarm:", "Seconds", "Post-alarm:", "Seconds"})) << int(c.type);
        EXPECT_EQ(dialog.cboVZEMBOutput->count(), 1);
        if (c.control) {
            ASSERT_TRUE(dialog.chkEventControlled->isEnabled());
            dialog.chkEventControlled->click();
            dialog.cboVZEMBOutput->setCurrentIndex(0);
            dialog.chkInvertPolarity->setChecked(true);
            dialog.chkPreAlarm->setChecked(true);
            EXPECT_TRUE(dialog.chkPostAlarm->isChecked());
            EXPECT_FALSE(dialog.chkPostAlarm->isEnabled());
        } else {
            EXPECT_FALSE(dialog.chkEventControlled->isEnabled());
        }
        ASSERT_TRUE(dialog.SelectCamera(1));
        if (c.type == 1)
            dialog.cboIVProfile->addItem(QStringLiteral("Motion"), 4);
        dialog.Add();
        ASSERT_EQ(names(dialog.lvwAddedCams), QStringList{"Camera 1"}) << int(c.type);
        ASSERT_TRUE(dialog.Accept());
        ASSERT_EQ(cams.size(), 1);
        EXPECT_EQ(cams[0].Ccam, 1);
        EXPECT_EQ(cams[0].ControlOpts, QString::fromLatin1(c.controlOpts)) << int(c.type);
        EXPECT_EQ(cams[0].ActionOpts, QString::fromLatin1(c.actionOpts)) << int(c.type);
        EXPECT_EQ(cams[0].IVProfile, c.type == 1 ? 4 : 0);
    }
}

TEST(AddCam, TheOwnFolderIsCheckedOnlyWhenItIsUsed)
{
    AddCamHome home;
    QList<C_ProgCam> cams;
    frmAddCam dialog(cams);
    dialog.setDBprogTpe(0);
    ASSERT_TRUE(dialog.SelectCamera(1));
    dialog.Add();
    // A missing folder typed, but the box off: each camera keeps its own.
    dialog.Txt_Dir->setText(home.path("missing"));
    EXPECT_TRUE(dialog.Accept());
    cams.clear();
    dialog.Chk_Dir->setChecked(true);
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(home.boxes.messages, QStringList{GetText(1092)});
    EXPECT_TRUE(cams.isEmpty());
    dialog.Txt_Dir->setText(home.path("rec"));
    ASSERT_TRUE(dialog.Accept());
    ASSERT_EQ(cams.size(), 1);
    EXPECT_EQ(cams[0].pth, home.path("rec"));
    EXPECT_TRUE(cams[0].pthUsr.isEmpty());

    // A share folder is there when [Shares] mounts it; its user gets the
    // server in front, and the password stays out of every message.
    cams.clear();
    dialog.Txt_Dir->setText("\\\\srv\\rec\\");
    EXPECT_TRUE(dialog.txt_usr->isEnabled());
    dialog.txt_usr->setText("op");
    dialog.txt_pwd->setText("S3cret");
    EXPECT_FALSE(dialog.Accept());
    QFile ini(home.path("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(("\n[Shares]\n\\\\srv\\rec=" + home.path("rec") + "\n").toUtf8());
    ini.close();
    ASSERT_TRUE(dialog.Accept());
    ASSERT_EQ(cams.size(), 1);
    EXPECT_EQ(cams[0].pthUsr, QStringLiteral("srv\\op"));
    EXPECT_EQ(cams[0].pthPwd, QStringLiteral("S3cret"));
    EXPECT_FALSE(home.boxes.shown.join(' ').contains("S3cret"));

    // "@" or a tab in either field would cut the stored pair: refused, the
    // message naming the field.
    const struct {
        const char* user;
        const char* password;
        std::int32_t field;
    } refused[] = {{"op@site", "S3cret", 104}, {"op", "S3@cret", 105}, {"op", "S3\tcret", 105}, {"o\tp", "S3cret", 104}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.user);
        cams.clear();
        home.boxes.messages.clear();
        dialog.txt_usr->setText(r.user);
        dialog.txt_pwd->setText(r.password);
        EXPECT_FALSE(dialog.Accept());
        EXPECT_TRUE(cams.isEmpty());
        EXPECT_EQ(home.boxes.messages, QStringList{GetText(24072).arg(GetText(r.field))});
    }
}

// The cameras page: one row per camera of the program in its order, the
// analysis profile only for the types that use one, and a deletion that
// removes the same position from both.
TEST(CamerasPage, RowsFollowTheProgramsCameras)
{
    for (std::uint8_t type : {1, 3}) {
        AddCamHome home;
        C_Prog prog(home.openDb());
        prog.Tpe = type;
        for (int i = 1; i <= 5; ++i) {
            C_ProgCam c;
            c.Ccam = static_cast<std::int16_t>(i);
            c.nm = QStringLiteral("Cam %1").arg(i);
            c.CxProfileName = QStringLiteral("##DEFAULT##");
            c.IVProfileName = QStringLiteral("Motion");
            c.pth = QStringLiteral("/rec");
            c.Audio = i == 2 ? 1 : 0;
            prog.Cams << c;
        }
        frmCams page;
        page.setDbProg(&prog);
        ASSERT_EQ(page.LvwCams->topLevelItemCount(), 5);
        // Every caption whole.
        const QTreeWidgetItem* header = page.LvwCams->headerItem();
        for (int c = 0; c < page.LvwCams->columnCount(); ++c)
            EXPECT_GE(page.LvwCams->header()->sectionSize(c),
                      page.LvwCams->header()->fontMetrics().horizontalAdvance(header->text(c)))
                << header->text(c).toStdString();
        const auto* second = page.LvwCams->topLevelItem(1);
        EXPECT_EQ(second->text(1), QStringLiteral("Default")) << "the default profile's stored mark";
        EXPECT_EQ(second->text(2), type == 1 ? QStringLiteral("Motion") : QString());
        EXPECT_EQ(second->text(5), GetText(226));
        EXPECT_EQ(page.LvwCams->topLevelItem(0)->text(5), GetText(227));
        page.LvwCams->setCurrentItem(page.LvwCams->topLevelItem(2));
        page.cmdDel->click();
        QStringList rows, cams;
        for (int i = 0; i < page.LvwCams->topLevelItemCount(); ++i)
            rows << page.LvwCams->topLevelItem(i)->text(0);
        for (const auto& c : prog.Cams)
            cams << c.nm;
        EXPECT_EQ(rows, (QStringList{"Cam 1", "Cam 2", "Cam 4", "Cam 5"}));
        EXPECT_EQ(cams, rows);
    }
}

// Cameras added through the settings dialog and deleted again are logged,
// with the program's name once the program is stored; each row shows its
// model's picture.
TEST(CamerasPage, AddingAndDeletingAreLoggedAndRowsShowTheModel)
{
    struct Case {
        std::int16_t code; // -1: a program not yet stored
        int added, deleted;
        const char* ending;
    };
    for (const Case& c : {Case{-1, 5095, 5060, ""}, Case{4, 5057, 5059, "stored"}}) {
        SCOPED_TRACE(c.code);
        AddCamHome home;
        home.exec("update ref set brnd='AXIS', mdl='AXIS M1065-L Network Camera' where cod=1");
        ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(main_mdl::Db()), 0);
        ASSERT_FALSE(GetText(859).isEmpty());
        ASSERT_TRUE(home.openUserLog());
        C_Prog prog(main_mdl::Db());
        prog.DbCod = c.code;
        prog.nm = QStringLiteral("North's gate");
        frmCams page;
        page.setDbProg(&prog);
        int shown = 0;
        page.showModal = [&](QDialog& d) {
            ++shown;
            auto& dialog = static_cast<frmAddCam&>(d);
            ASSERT_TRUE(dialog.SelectCamera(1));
            dialog.Add();
            ASSERT_TRUE(dialog.Accept());
        };
        page.cmdAdd->click();
        ASSERT_EQ(shown, 1);
        ASSERT_EQ(page.LvwCams->topLevelItemCount(), 1);
        ASSERT_EQ(prog.Cams.size(), 1);
        const int icon = mdl_funcs::CameraModelIconNumber(QStringLiteral("AXIS"), QStringLiteral("AXIS M1065-L Network Camera"));
        EXPECT_NE(icon, mdl_funcs::CameraModelIconNumber(QString(), QString())) << "the model is known";
        EXPECT_FALSE(iconPicture(page.LvwCams->topLevelItem(0)->icon(0)).isNull());
        EXPECT_EQ(iconPicture(page.LvwCams->topLevelItem(0)->icon(0)),
                  iconPicture(mrv::client::frmCamIcons::instance().Icon(icon)));

        page.LvwCams->setCurrentItem(page.LvwCams->topLevelItem(0));
        page.cmdDel->click();
        EXPECT_EQ(page.LvwCams->topLevelItemCount(), 0);
        EXPECT_TRUE(prog.Cams.isEmpty());
        mrv::userlog::gbl_funcs::CloseUserLog();

        const QString ending =
            *c.ending ? QLatin1Char('\t') + GetText(267) + QStringLiteral("\tNorth's gate") : QString();
        // No analysis profile: no part for it.
        EXPECT_EQ(addCamLogLines(),
                  (QStringList{QString::number(c.added) + QLatin1Char(' ') + GetText(144) +
                                   QStringLiteral("\tCamera 1 ") + GetText(859) + QStringLiteral(": ") + GetText(459) + QStringLiteral(" ") +
                                   GetText(537) + QStringLiteral(": ") + GetText(227) + ending,
                               QString::number(c.deleted) + QLatin1Char(' ') + GetText(144) +
                                   QStringLiteral("\tCamera 1") + ending}));
    }
}

// The settings dialog lists each camera with its model's picture, and its
// test key plays the selected camera with the chosen connection profile in
// the stream test window, logging the test's start and end.
TEST(AddCam, TheStreamTestPlaysTheSelectedCamera)
{
    AddCamHome home;
    Child camera;
    const int cam = addDemoCamera(home, camera);
    ASSERT_GE(cam, 0);
    home.exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,fs) values (?,1,'Multicast',6,25)") << cam);
    ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(main_mdl::Db()), 0);
    ASSERT_TRUE(home.openUserLog());
    QList<C_ProgCam> cams;
    frmAddCam dialog(cams);
    dialog.setDBprogTpe(0);
    dialog.show();
    ASSERT_TRUE(dialog.SelectCamera(static_cast<std::int16_t>(cam)));
    const QImage picture = iconPicture(dialog.Lvwcams->currentItem()->icon(0));
    EXPECT_EQ(picture,
              iconPicture(mdl_funcs::CameraModelIcon(QStringLiteral("AXIS"), QStringLiteral("AXIS M1065-L Network Camera"))));

    int tests = 0;
    dialog.showModal = [&](QDialog& d) {
        ++tests;
        auto& test = static_cast<mrv::client::frmVideoTest&>(d);
        EXPECT_EQ(test.windowTitle(), QStringLiteral("Demo camera"));
        EXPECT_NE(test.camControl()->MediaURL(), QString());
        test.show();
        EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return test.rateText() != QStringLiteral("0 FPS"); }, 60000))
            << "no picture from the camera: " << test.camControl()->MediaURL().toStdString();
        test.close();
    };
    dialog.cmdTest->click();
    EXPECT_EQ(tests, 1);
    // A stream from the camera's RTSP port is asked there (the demo camera
    // streams RTSP on its HTTP port, not on 554).
    dialog.cboCxProfile->setCurrentIndex(dialog.cboCxProfile->findData(1));
    ASSERT_GE(dialog.cboCxProfile->currentIndex(), 0);
    const QString rtspPort = home.rows(QStringLiteral("select rtspport from ref where cod=%1").arg(cam)).value(0);
    dialog.showModal = [&](QDialog& d) {
        ++tests;
        const QString url = static_cast<mrv::client::frmVideoTest&>(d).camControl()->MediaURL();
        EXPECT_TRUE(url.contains(QLatin1Char(':') + rtspPort)) << url.toStdString();
    };
    dialog.cmdTest->click();
    EXPECT_EQ(tests, 2);
    // Without a profile chosen the key does nothing.
    dialog.cboCxProfile->setCurrentIndex(-1);
    dialog.cmdTest->click();
    EXPECT_EQ(tests, 2);
    mrv::userlog::gbl_funcs::CloseUserLog();
    const QString text = GetText(500) + QLatin1Char('\t') + GetText(144) + QStringLiteral("\tDemo camera");
    EXPECT_EQ(addCamLogLines(), (QStringList{QStringLiteral("5062 ") + text, QStringLiteral("5081 ") + text,
                                             QStringLiteral("5062 ") + text, QStringLiteral("5081 ") + text}));

    // The camera moves to the added list and back with its picture.
    dialog.cboCxProfile->setCurrentIndex(0);
    dialog.Add();
    ASSERT_EQ(dialog.lvwAddedCams->topLevelItemCount(), 1);
    EXPECT_EQ(iconPicture(dialog.lvwAddedCams->topLevelItem(0)->icon(0)), picture);
}

} // namespace
} // namespace mrv::scheduler::test

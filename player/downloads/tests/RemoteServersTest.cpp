// The remote server list (rmtsrvrs: chosen, saved, deleted, passwords kept
// scrambled and never shown) and the download options (whole, between two
// date-times, between two events of the recordings' cameras).
#include "desktoptest/DesktopTest.h"

#include "downloads/frmDownloadProps.h"
#include "remote/frmRmtServer.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/TimePicker.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <deque>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using mrv::desktoptest::TestHome;
using mrv::player::frmDownloadProps;
using mrv::player::frmRmtServer;

// Boxes answering their questions in turn.
class Answers : public mrv::login::MessageBoxes {
public:
    // Stands in for the message boxes of the whole process from here to its destruction. Each test
    // declares it before the dialog, so the dialog is gone before the boxes are taken away.
    Answers() { mrv::login::setMessageBoxes(this); }
    ~Answers() override { mrv::login::setMessageBoxes(nullptr); }
    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                     QMessageBox::StandardButtons buttons) override
    {
        // Questions and plain messages are both noted, so the tests can count them together. What
        // offers no Yes is a message and is answered with OK without using up a queued answer.
        shown << text;
        if (!(buttons & QMessageBox::Yes))
            return QMessageBox::Ok;
        // A question the test did not plan for gets No instead of blocking the run, and it still
        // shows in the number of texts.
        if (queue.empty())
            return QMessageBox::No;
        const auto a = queue.front();
        queue.pop_front();
        return a;
    }
    std::deque<QMessageBox::StandardButton> queue;
    QStringList shown;
};

// Opens the session's connection, which the dialogs use, on this test's database and closes it
// again at the end. The connection is shared by the process, so two of these must not live at the
// same time.
class SessionHome : public TestHome {
public:
    SessionHome()
    {
        QString error;
        EXPECT_TRUE(openConnection(mrv::player::session::Db()));
        mrv::brennix::CGlobal::setGlobalVersion(70);
        // The texts the windows show and the tests compare with.
        EXPECT_EQ(mrv::lang::mdl_ml::LoadLanguage(mrv::player::session::Db(), &error), 0) << error.toStdString();
    }
    ~SessionHome() { mrv::player::session::Db().CloseDB(); }
};

QStringList texts(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        out << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    return out;
}

TEST(frmRmtServer, PasswordsAreKeptScrambledAndALegacyClearOneStillWorks)
{
    for (const QString& pw : {QString("a"), QString("ab"), QString("Chan-Secret1"), QString("p@ss:w0rd!")}) {
        const QString stored = frmRmtServer::ProtectPassword(pw);
        // For the one-letter password this asks that the letter appear nowhere in the stored text,
        // its leading mark included, so the mark may not contain an a.
        EXPECT_FALSE(stored.contains(pw)) << stored.toStdString();
        EXPECT_EQ(frmRmtServer::UnprotectPassword(stored), pw);
    }
    // An empty password stays empty and gets no mark, so a server without one can still be told
    // apart in the table.
    EXPECT_EQ(frmRmtServer::ProtectPassword(QString()), QString());
    // Text without the mark is taken as a password stored in clear and handed back as it is. Rows
    // written that way go on working until they are saved again.
    EXPECT_EQ(frmRmtServer::UnprotectPassword("oldclear"), "oldclear");
}

TEST(frmRmtServer, ListsChoosesAndSavesServers)
{
    SessionHome home;
    home.exec(mrv::brennix::Sql("insert into rmtsrvrs (server,url,pwd,port) values ('Lab','10.0.0.5',?,901),"
                                "('Old','10.0.0.6','clearpw',NULL)")
              << frmRmtServer::ProtectPassword("Lab-Secret"));
    const struct {
        const char* name;
        // A double click copies the entry into the fields, where it can be changed and saved.
        // Selecting a row leaves the fields alone; accepting then uses the stored entry and asks
        // nothing.
        int pick;                  // list row double-clicked (-1 none) before typing
        int select;                // list row selected (-1 none)
        const char *nm, *url, *port, *pwd; // typed (nullptr: left as they are)
        // The first answer is for saving the server, the second for keeping its password with it.
        // With No or Cancel to the first, the second is not asked and the typed server is still
        // used.
        std::deque<QMessageBox::StandardButton> answers;
        bool closes;
        const char *host, *password;
        int hostPort;
        QStringList rows;          // server|url|port|password afterwards
        // Counts questions only. A dialog that refuses to close shows one more text, its reason,
        // which the checks below add or take off.
        int questions;
        bool portRefused = false;  // the last message names the ports allowed
    } cases[] = {
        {"nothing chosen", -1, -1, nullptr, nullptr, nullptr, nullptr, {}, true, "", "", 0,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 0},
        {"an entry taken as it is", -1, 1, nullptr, nullptr, nullptr, nullptr, {}, true, "10.0.0.6", "clearpw", 900,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 0},
        {"a typed server used unsaved", -1, -1, "New", "10.0.0.7", "902", "x", {QMessageBox::Cancel}, true,
         "10.0.0.7", "x", 902, {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 1},
        {"a picked entry updated", 0, -1, nullptr, "10.0.0.9", nullptr, nullptr, {QMessageBox::Yes, QMessageBox::Yes},
         true, "10.0.0.9", "Lab-Secret", 901, {"Lab|10.0.0.9|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 2},
        // Saved again: the clear password is protected; without it, none.
        {"a legacy entry protected", 1, -1, nullptr, nullptr, nullptr, nullptr,
         {QMessageBox::Yes, QMessageBox::Yes}, true, "10.0.0.6", "clearpw", 900,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6|900|clearpw"}, 2},
        {"saved without its password", 0, -1, nullptr, nullptr, nullptr, nullptr, {QMessageBox::Yes, QMessageBox::No},
         true, "10.0.0.5", "Lab-Secret", 901, {"Lab|10.0.0.5|901|", "Old|10.0.0.6||clearpw"}, 2},
        {"a name of blanks refused", -1, -1, "   ", "10.0.0.8", "903", "y", {QMessageBox::Yes, QMessageBox::Yes},
         false, "", "", 0, {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 2},
        {"a port that is no number", -1, -1, "P", "10.0.0.8", "9x", "", {}, false, "", "", 0,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 0, true},
        // Numbers no service listens on are neither used nor stored.
        {"port 0", -1, -1, "P", "10.0.0.8", "0", "", {}, false, "", "", 0,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 0, true},
        {"port -5", -1, -1, "P", "10.0.0.8", "-5", "", {}, false, "", "", 0,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 0, true},
        {"port 70000", -1, -1, "P", "10.0.0.8", "70000", "", {}, false, "", "", 0,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 0, true},
        {"port 65535 used", -1, -1, "Top", "10.0.0.8", "65535", "", {QMessageBox::No}, true, "10.0.0.8", "", 65535,
         {"Lab|10.0.0.5|901|Lab-Secret", "Old|10.0.0.6||clearpw"}, 1},
        {"a new server saved", -1, -1, "New", "10.0.0.7", "904", "New-Pass", {QMessageBox::Yes, QMessageBox::Yes},
         true, "10.0.0.7", "New-Pass", 904,
         {"Lab|10.0.0.5|901|Lab-Secret", "New|10.0.0.7|904|New-Pass", "Old|10.0.0.6||clearpw"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table and some of them write to it, so both entries are put back and
        // the others removed before each. The order of the cases therefore does not matter.
        home.exec("delete from rmtsrvrs where server not in ('Lab','Old')");
        home.exec(mrv::brennix::Sql("update rmtsrvrs set url='10.0.0.5',pwd=?,port=901 where server='Lab'")
                  << frmRmtServer::ProtectPassword("Lab-Secret"));
        home.exec("update rmtsrvrs set url='10.0.0.6',pwd='clearpw',port=NULL where server='Old'");
        Answers boxes;
        boxes.queue = c.answers;
        frmRmtServer dialog;
        // Old has no port in its row and is listed with 900, the port proposed where the site has
        // set none. The row itself stays without one until it is saved, as the expected rows show.
        ASSERT_EQ(texts(dialog.LvwServers), (QStringList{"Lab|10.0.0.5|901", "Old|10.0.0.6|900"}));
        // No password shows anywhere in the list.
        for (const QString& row : texts(dialog.LvwServers))
            EXPECT_FALSE(row.contains("Secret") || row.contains("clearpw"));
        dialog.show();
        if (c.pick >= 0) {
            QTreeWidgetItem* item = dialog.LvwServers->topLevelItem(c.pick);
            // Sends the list's own signal, so that no mouse position has to be worked out for the
            // row.
            emit dialog.LvwServers->itemDoubleClicked(item, 0);
            EXPECT_EQ(dialog.TxtNm->text(), item->text(0));
            // The password does reach the field, since an entry picked and accepted must still
            // work, but the field shows it masked.
            EXPECT_EQ(dialog.TxtPwd->echoMode(), QLineEdit::Password);
        }
        if (c.select >= 0) {
            dialog.LvwServers->setCurrentItem(dialog.LvwServers->topLevelItem(c.select));
        }
        // A null pointer leaves the field with what picking filled in or with its default, while
        // an empty string clears it. The port cases rely on that to send an empty password.
        if (c.nm)
            dialog.TxtNm->setText(c.nm);
        if (c.url)
            dialog.txtUrl->setText(c.url);
        if (c.port)
            dialog.txtPortSvc->setText(c.port);
        if (c.pwd)
            dialog.TxtPwd->setText(c.pwd);
        dialog.cmdAccept->click();
        // Closing is what tells an accepted server from a refused one. After a refusal the dialog
        // stays open with the name and address as typed, so that the user can correct the entry.
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(dialog.HOST(), c.host);
            // What the dialog hands on does not depend on what was saved: in the case saved
            // without its password the caller still gets it, while the row keeps none.
            EXPECT_EQ(dialog.Password(), c.password);
            EXPECT_EQ(dialog.Port(), c.hostPort);
        } else {
            EXPECT_EQ(dialog.TxtNm->text(), c.nm);
            EXPECT_EQ(dialog.txtUrl->text(), c.url);
            EXPECT_EQ(boxes.shown.size(), c.questions + 1) << boxes.shown.join('|').toStdString();
            if (c.portRefused && !boxes.shown.isEmpty()) {
                EXPECT_EQ(boxes.shown.back(), mrv::lang::mdl_ml::GetTextOrEnglish(29174));
            }
        }
        QStringList rows;
        for (const QString& r : home.rows("select server,url,port,pwd from rmtsrvrs order by server")) {
            QStringList f = r.split('|');
            for (QString& field : f)
                if (field == "NULL")
                    field.clear();
            const QString stored = f.value(3);
            // Stored scrambled, except the legacy clear value never saved again.
            if (!stored.isEmpty() && stored != "clearpw") {
                // The mark by which a scrambled password is told from one stored in clear when it
                // is read.
                EXPECT_TRUE(stored.startsWith("scr:")) << stored.toStdString();
            }
            rows << f.mid(0, 3).join('|') + "|" + frmRmtServer::UnprotectPassword(stored);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(boxes.shown.size() - (c.closes ? 0 : 1), c.questions) << boxes.shown.join('|').toStdString();
    }
}

// A new server and an entry without a port are proposed the site's
// publishing port, where its services listen; 900 only where none is set.
TEST(frmRmtServer, ProposesTheSitesPublishingPort)
{
    SessionHome home;
    home.exec("insert into rmtsrvrs (server,url,port) values ('Old','10.0.0.6',NULL)");
    const struct {
        const char* setting; // nullptr: no row
        // Blanks around the number are accepted. An empty setting, one that is no number and one
        // above 65535 are passed over in favour of 900, so a bad setting cannot put an unusable
        // port before the user.
        const char* proposed;
    } cases[] = {{nullptr, "900"}, {"9900", "9900"}, {" 9901 ", "9901"}, {"", "900"}, {"x", "900"}, {"70000", "900"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        // Removed for each case, so that the first really has no row and the others have just
        // their own.
        home.exec("delete from prms where nm = 'PUBPORT'");
        if (c.setting)
            home.exec(mrv::brennix::Sql("insert into prms (nm, val) values ('PUBPORT', ?)") << QString(c.setting));
        frmRmtServer dialog;
        EXPECT_EQ(dialog.txtPortSvc->text(), QString(c.proposed));
        // An entry without a port is listed with the same proposal as the empty form, so both
        // follow the setting.
        EXPECT_EQ(texts(dialog.LvwServers), QStringList{"Old|10.0.0.6|" + QString(c.proposed)});
    }
}

TEST(frmRmtServer, DeletesTheSelectedServersAfterAsking)
{
    SessionHome home;
    home.exec("insert into rmtsrvrs (server,url,port) values ('A','1',900),('B','2',900),('C','3',900),"
              "('D','4',900),('E','5',900)");
    // No comes first because it must leave the five servers in place for Yes to work on.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        Answers boxes;
        boxes.queue = {answer};
        frmRmtServer dialog;
        // Rows 0, 2 and 3 are A, C and D. The gap matters: if rows were removed one by one from
        // the top by these numbers, the later ones would hit the wrong servers. B and E have to
        // remain.
        for (int row : {0, 2, 3})
            dialog.LvwServers->topLevelItem(row)->setSelected(true);
        dialog.Command1->click();
        const QStringList left = answer == QMessageBox::Yes ? QStringList{"B", "E"} : QStringList{"A", "B", "C", "D", "E"};
        EXPECT_EQ(home.rows("select server from rmtsrvrs order by server"), left);
        // The list must follow the table at once, without the dialog being opened again.
        EXPECT_EQ(dialog.LvwServers->topLevelItemCount(), left.size());
        // One question covers the whole selection, however many servers are in it.
        EXPECT_EQ(boxes.shown, QStringList{mrv::lang::mdl_ml::GetText(1008)});
    }
}

// The frame's close box and Escape close the dialog as its Cancel does: no
// server chosen, whatever the fields hold.
TEST(frmRmtServer, ItsCloseBoxAndEscapeCancelIt)
{
    SessionHome home;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        frmRmtServer dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The fields are filled first, since empty ones would give an empty host whether or not
        // the dialog had been cancelled.
        dialog.txtUrl->setText("10.0.0.7");
        dialog.TxtPwd->setText("Typed-Pass");
        if (escape) {
            // Sent to the field and not to the dialog, because that is where the keyboard is while
            // typing; the key has to find its way up from there.
            QTest::keyClick(dialog.txtUrl, Qt::Key_Escape);
        } else {
            QCloseEvent close;
            // Delivered before it returns, so whether the close was accepted can be read from the
            // event on the next line.
            QApplication::sendEvent(&dialog, &close);
            EXPECT_TRUE(close.isAccepted());
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.HOST().isEmpty());
        EXPECT_TRUE(dialog.Password().isEmpty());
    }
}

// Opened, the list shows its three columns whole: a saved server's
// address and port need no scrolling to be read.
TEST(frmRmtServer, ItsListShowsEveryColumnWhenItOpens)
{
    SessionHome home;
    home.exec("insert into rmtsrvrs (server,url,port) values ('Lab','10.0.0.5',901)");
    frmRmtServer dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QTreeWidget* list = dialog.LvwServers;
    const int shown = list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2);
    // Measured against the viewport, which leaves out the list's frame and a vertical scroll bar.
    // Columns that just fit the outer width could still be cut off.
    EXPECT_LE(shown, list->viewport()->width()) << "columns " << list->columnWidth(0) << ", " << list->columnWidth(1)
                                                << ", " << list->columnWidth(2);
    EXPECT_GE(list->columnWidth(0), 7);
    EXPECT_GE(list->columnWidth(0), list->columnWidth(1)) << "the name column is squeezed";
}

std::int64_t fileTime(double ole)
{
    return mrv::brennix::modTimeFuncs::DateToFileTime(ole, 0);
}

// A local time in December 2026 from the day, hour and minute; fileTime() turns it into the ticks
// the dialog hands out.
double ole(int d, int h, int m)
{
    return mrv::platform::toOleDate({2026, 12, d, h, m, 0, 0});
}

TEST(frmDownloadProps, WholePartAndDestination)
{
    SessionHome home;
    // The default folder is the site's, whatever the operator's umask: the
    // group's other operators download into it too.
    const mode_t umaskWas = ::umask(022);
    // Made under a mask of 022, since the constructor is what creates the folder. The mask belongs
    // to the whole process and is put back right after, before anything else creates files.
    frmDownloadProps dialog;
    ::umask(umaskWas);
    // True until OK is clicked, so a dialog closed in some other way counts as cancelled.
    EXPECT_TRUE(dialog.Cancel());
    const QString records = QDir(home.path("Records")).absolutePath();
    EXPECT_TRUE(QDir(records).exists());
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(records).constData(), &made), 0);
    // Under the mask of 022 a folder asked for with 0770 comes out as 0750, and the group could
    // not write to it. The exact 0770 therefore needs the mode to be set after the folder is made.
    // The wide mask of the comparison also covers the set-id and sticky bits.
    EXPECT_EQ(made.st_mode & 07777, 0770u);
    EXPECT_EQ(QDir(dialog.Txt_Dir->text()).absolutePath(), records);
    EXPECT_FALSE(dialog.Frame3->isEnabled());
    dialog.cmdOK->click();
    EXPECT_FALSE(dialog.Cancel());
    // Zero stands for no limit on that side, so two zeros mean the whole recording.
    EXPECT_EQ(dialog.StartDate(), 0);
    EXPECT_EQ(dialog.EndDate(), 0);
    EXPECT_EQ(dialog.Deferred(), 0);
    EXPECT_FALSE(dialog.Recode());

    // A folder of blanks counts as none: Path() is expected to fall back to the default folder
    // after the OK below.
    dialog.Txt_Dir->setText("   ");
    dialog.optScope[1]->setChecked(true);
    EXPECT_TRUE(dialog.Frame3->isEnabled());
    EXPECT_TRUE(dialog.cboDate1->isEnabled());
    EXPECT_FALSE(dialog.cboStartMarker->isEnabled());
    // Written in the system's short date format, which the dialog reads back, so the test does not
    // depend on the machine's language.
    dialog.cboDate1->setText(QLocale::system().toString(QDate(2026, 12, 18), QLocale::ShortFormat));
    dialog.tpInitTime->setTime("10:30");
    dialog.cboDate2->setText(QLocale::system().toString(QDate(2026, 12, 19), QLocale::ShortFormat));
    dialog.tpEndTime->setTime("08:05");
    dialog.cmdOK->click();
    EXPECT_EQ(QDir(dialog.Path()).absolutePath(), records);
    EXPECT_EQ(dialog.StartDate(), fileTime(ole(18, 10, 30)));
    // The end has an earlier time of day than the start but lies a day later. The two are in order
    // only if each date is joined with its own time.
    EXPECT_EQ(dialog.EndDate(), fileTime(ole(19, 8, 5)));
    dialog.cmdCancel->click();
    EXPECT_TRUE(dialog.Cancel());
}

TEST(frmDownloadProps, EventsOfTheRecordingsCamerasBoundThePart)
{
    SessionHome home;
    // Camera 1 from 10:00 to 11:00 local; camera 2 from 09:30 to 10:30 held
    // as UTC (negative).
    const double utcStart = mrv::brennix::modTimeZones::LocalToUTC(ole(19, 9, 30));
    const double utcEnd = mrv::brennix::modTimeZones::LocalToUTC(ole(19, 10, 30));
    // Recording 3, of camera 3, spans the whole morning but is not handed to the dialog. It is
    // there to show that the events of its camera stay out.
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime) values (1,1,1,?,?),(2,2,1,?,?),"
                                "(3,3,1,?,?)")
              << ole(19, 10, 0) << ole(19, 11, 0) << -utcStart << -utcEnd << ole(19, 8, 0) << ole(19, 12, 0));
    // The event of camera -1 applies to every camera. At 09:45 it lies before the recording of
    // camera 1 begins but is still listed for it, because the span runs from the earliest start to
    // the latest end of the chosen recordings, 09:30 to 11:00. The one at 11:30 is past it.
    home.exec(mrv::brennix::Sql("insert into events (camid,eventdate,txt) values (1,?,'door'),(-1,?,'all'),"
                                "(2,?,'utc'),(1,?,'late'),(3,?,'other')")
              << ole(19, 10, 15) << ole(19, 9, 45)
              << -mrv::brennix::modTimeZones::LocalToUTC(ole(19, 10, 20)) << ole(19, 11, 30) << ole(19, 10, 5));
    frmDownloadProps dialog;
    dialog.SetRecIDs({1, 2});
    dialog.optScope[1]->setChecked(true);
    // Switching back and forth must not fill the lists a second time; the five entries counted
    // below would otherwise grow with every switch.
    for (int twice = 0; twice < 2; ++twice) {
        dialog.optInterval[1]->setChecked(true);
        dialog.optInterval[0]->setChecked(true);
    }
    dialog.optInterval[1]->setChecked(true);
    // "all" once per camera of the recordings; none outside the span or of
    // another camera.
    QStringList start;
    // An entry's text ends with the event's own, so the last word is enough to name it and the
    // test need not know how the date before it is written.
    for (int i = 0; i < dialog.cboStartMarker->count(); ++i)
        start << dialog.cboStartMarker->itemText(i).section(' ', -1);
    EXPECT_EQ(start, (QStringList{"<" + mrv::lang::mdl_ml::GetText(189) + ">", "all", "all", "door", "utc"}));
    EXPECT_EQ(dialog.cboEndMarker->count(), 5);
    // Nothing chosen: whole recordings.
    dialog.cmdOK->click();
    // With both lists on their entry for no event the part stays open at both ends, although a
    // part was asked for.
    EXPECT_EQ(dialog.StartDate(), 0);
    EXPECT_EQ(dialog.EndDate(), 0);
    // The two lists are laid out differently. The start list has its entry for no event first, so
    // index 3 is "door" at 10:15. The end list has it last, so the same index there is "utc" at
    // 10:20.
    dialog.cboStartMarker->setCurrentIndex(3);
    dialog.cboEndMarker->setCurrentIndex(3);
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.StartDate(), fileTime(ole(19, 10, 15)));
    // The time was turned into UTC and back as a fraction of a day, which may cost the last
    // digits. The tolerance of 10,000 ticks is one millisecond; the start, stored as local time,
    // is compared exactly.
    EXPECT_NEAR(static_cast<double>(dialog.EndDate()), static_cast<double>(fileTime(ole(19, 10, 20))), 10000.0);
    dialog.cboEndMarker->setCurrentIndex(4);
    dialog.cmdOK->click();
    // Index 4 is the end list's entry for no event, so choosing it opens the end again after an
    // event had been set.
    EXPECT_EQ(dialog.EndDate(), 0);
}

} // namespace

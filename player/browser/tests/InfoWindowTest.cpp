// The recording information window on a recording written by the recorder:
// what each row shows, by database version, and its protection check.
#include "BrowserFixture.h"

#include "browser/frmRecInfo.h"
#include "browser/frmrecording.h"
#include "browser/mdl_wm.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/frmPassword.h"

#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace mrv::player::test {
namespace {


TEST(RecordingInfo, ShowsTheRowAndTheFiles)
{
    for (int version : {70, 39}) {
        SCOPED_TRACE(version);
        BrowserHome home(version);
        // 3 frames, 1.5 s apart.
        const QString base =
            writeRecording(home.path(QStringLiteral("rec")), mdl_wm::KeyOf("Wm-Secret-1"), 3, 15000000);
        home.exec("insert into archlocations (id,nm,path) values (7,'Vault','/v')");
        home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,frames,\"file\",wm,\"lock\","
                                    "cadtime,whenexpired) values (1,2,1,46000,3,?,1,null,-46010.5,7)")
                  << base + ".dsc");
        frmRecInfo info;
        ASSERT_TRUE(info.LoadRecording(1)) << info.LoadError().toStdString();
        EXPECT_EQ(info.txtFileName->text(), base + ".*");
        EXPECT_EQ(info.lblFrames->text(), QStringLiteral("3"));
        EXPECT_EQ(info.lblLock->text(), text(227)) << "an empty lock reads as unlocked here";
        EXPECT_EQ(info.lblCamera->text(), QStringLiteral("Camera 2"));
        EXPECT_EQ(info.lblRecType->text(), session::RecTypeName(1));
        EXPECT_EQ(info.imgRecType->pixmap().toImage().pixelColor(7, 7), QColor(0, 0, 255)) << "type 1's picture";
        EXPECT_EQ(info.lblDuration->text(), QStringLiteral("00:00:03"));
        EXPECT_EQ(info.lblStream->text(), QStringLiteral("MJPEG"));
        EXPECT_EQ(info.lblWM->text(), text(226));
        EXPECT_TRUE(info.Cmd_CheckWm->isEnabled());
        // 12:00 UTC is 13:00 in Madrid.
        EXPECT_TRUE(info.lblCadTime->text().endsWith(QStringLiteral("13:00:00"))) << info.lblCadTime->text().toStdString();
        EXPECT_EQ(info.lblWhenExpired->text(), version >= 40 ? QStringLiteral("Vault") : text(28105));

        if (version == 70) {
            // The check from the window, answered with the right password.
            info.show();
            QTimer::singleShot(0, [] {
                auto* prompt = qobject_cast<mrv::login::frmPassword*>(QApplication::activeModalWidget());
                ASSERT_NE(prompt, nullptr);
                prompt->TxtPwd->setText(QStringLiteral("Wm-Secret-1"));
                QTest::keyClick(prompt, Qt::Key_Return);
            });
            home.boxes.shown.clear();
            info.Cmd_CheckWm->click();
            ASSERT_EQ(home.boxes.shown.size(), 1);
            EXPECT_EQ(home.boxes.shown[0], mdl_wm::ResultText({true, 3, false}));
            // A missing row or file says what failed.
            home.exec("update recs set \"file\"='/nowhere/x.dsc' where id=1");
            frmRecInfo gone;
            EXPECT_FALSE(gone.LoadRecording(1));
            EXPECT_TRUE(gone.LoadError().contains(QStringLiteral("/nowhere/x.dsc")));
            EXPECT_FALSE(gone.LoadRecording(9));
            EXPECT_FALSE(gone.LoadError().isEmpty());
        }
    }
}

// One recording, one set of times: the window shows the row's start, end
// and duration as the list does, not the files' (whose first frame comes
// before the row's start, as the recorder writes them).
TEST(RecordingInfo, TimesAreTheListsTimes)
{
    BrowserHome home;
    const QString base = writeRecording(home.path(QStringLiteral("rec")), mdl_wm::KeyOf("Wm-Secret-1"), 3, 15000000);
    // 46000.5 is 12:00:00; the end 39.6 s later, the duration floored to 39 s.
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime,duration,frames,\"file\",wm,"
                                "\"lock\",whenexpired) values (1,2,1,46000.5,?,39,3,?,0,0,-1)")
              << 46000.5 + 39.6 / 86400 << base + ".dsc");
    frmrecording list;
    list.RefreshRecordings();
    ASSERT_EQ(list.lvw->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list.lvw->topLevelItem(0);
    frmRecInfo info;
    ASSERT_TRUE(info.LoadRecording(1)) << info.LoadError().toStdString();
    EXPECT_EQ(info.lblInitTime->text(), row->text(frmrecording::ColInit));
    EXPECT_EQ(info.lblEndTime->text(), row->text(frmrecording::ColEnd));
    EXPECT_EQ(info.lblDuration->text(), row->text(frmrecording::ColDuration));
    EXPECT_EQ(info.lblDuration->text(), QStringLiteral("00:00:39"));
    EXPECT_TRUE(info.lblInitTime->text().endsWith(QStringLiteral("12:00:00"))) << info.lblInitTime->text().toStdString();
}

// A row without times: the files' times, the end rounded up to the second as
// a row keeps it (the last frame 80 ms after the whole-second start ends on
// the next second), never the second before.
TEST(RecordingInfo, WithoutTheRowsTimesTheEndIsTheFilesRoundedUp)
{
    BrowserHome home;
    const QString base = writeRecording(home.path(QStringLiteral("rec")), mdl_wm::KeyOf("Wm-Secret-1"), 3);
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,frames,\"file\",wm,\"lock\",whenexpired) "
                                "values (1,2,1,3,?,0,0,-1)")
              << base + ".dsc");
    frmRecInfo info;
    ASSERT_TRUE(info.LoadRecording(1)) << info.LoadError().toStdString();
    const std::int64_t start = info.RecDSC()->StartTime();
    ASSERT_EQ(start % 10000000, 0);
    ASSERT_EQ(info.RecDSC()->EndTime(), start + 800000);
    const auto text = [](std::int64_t t) {
        return frmrecording::DateText(mrv::brennix::modTimeFuncs::FileTimeToDate(t).date);
    };
    EXPECT_EQ(info.lblInitTime->text(), text(start));
    EXPECT_EQ(info.lblEndTime->text(), text(start + 10000000));
}

TEST(RecordingInfo, FormatAndDurationNames)
{
    const struct {
        int code;
        const char* name;
    } formats[] = {{0, "MJPEG"}, {1, "MPEG-4"}, {2, "MPEG-4"}, {3, "H.264"}, {4, "MxPEG"}, {5, "H.265"}, {9, "MJPEG"}};
    for (const auto& f : formats)
        EXPECT_EQ(frmRecInfo::FormatName(f.code), QLatin1String(f.name)) << f.code;
    EXPECT_EQ(frmRecInfo::DurationText(100, 100), QStringLiteral("00:00:00"));
    EXPECT_EQ(frmRecInfo::DurationText(0, (10LL * 3600 + 11 * 60 + 12) * 10000000LL + 4000000), QStringLiteral("10:11:12"));
    EXPECT_EQ(frmRecInfo::DurationText(50, 10), QStringLiteral("00:00:00"));
}

} // namespace
} // namespace mrv::player::test

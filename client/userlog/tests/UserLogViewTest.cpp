// The user log viewer and the export, offscreen, over month files written by
// the log's own writer.
#include "desktoptest/DesktopTest.h"

#include "usrlog/frmExportLog.h"
#include "usrlog/frmUsrLog.h"

#include "database/C_DBConnection.h"
#include "database/DateValue.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogFile.h"
#include "mrvuserlog/UserLogWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::usrlog;
using mrv::lang::mdl_ml::GetText;
using mrv::userlog::UserLogWriter;

namespace {

class UserLogView : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::desktoptest::ensureApp();
        ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
        // An installation as a new user makes it: every language catalogue
        // comes from "mrvtool init", the database from "mrvtool db init".
        for (const QStringList& step : {QStringList{"init"}, QStringList{"db", "init"}}) {
            QProcess tool;
            tool.start(QString(mrv::test::program("mrvtool")), step);
            ASSERT_TRUE(tool.waitForFinished(60000));
            ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        }
        ASSERT_TRUE(conn.ADODBConnection()->open(home.filePath("vureda.ddd")));
        ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(conn), 0);
        auto& log = mrv::userlog::gbl_funcs::UserLog();
        log.setSource(GetText(150));
        log.setUser("op1");
        log.setEnabled(true);
        log.setPruneOldMonths(false); // the fixed months of the tests lie in the past
        ASSERT_EQ(log.OpenUserLog(), 0);
    }
    void TearDown() override
    {
        mrv::userlog::gbl_funcs::CloseUserLog();
        ::unsetenv("MORVANE_HOME");
    }

    // Writes one entry as program `source` at `at`.
    void write(const QString& source, const QDateTime& at, int id, const QString& text, const QString& user = "op1")
    {
        UserLogWriter w(source);
        w.setUser(user);
        w.setClock([at] { return at; });
        w.setPruneOldMonths(false);
        ASSERT_EQ(w.OpenUserLog(), 0);
        w.WriteUserLog(id, text);
    }
    void writeLegacy(const QDateTime& at, int storedId, const QByteArray& text)
    {
        UserLogWriter w;
        w.setClock([at] { return at; });
        w.setPruneOldMonths(false);
        ASSERT_EQ(w.OpenUserLog(), 0);
        ASSERT_TRUE(w.WriteRawEntry(storedId, text));
    }
    static QStringList lines(const QTreeWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(1) + " | " + list->topLevelItem(i)->text(2);
        return out;
    }
    QList<mrv::userlog::UserLogEntry> currentMonth()
    {
        const QDate today = QDate::currentDate();
        QList<mrv::userlog::UserLogEntry> entries;
        mrv::userlog::ReadMonth(mrv::userlog::MonthFilePath(today), today.daysInMonth(), 0, 1e9, entries);
        return entries;
    }

    QTemporaryDir home;
    mrv::brennix::C_DBConnection conn;
    mrv::desktoptest::ScriptedBoxes boxes;
};

QDateTime at(int y, int m, int d, int h = 12, int mi = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi, s)); }

TEST_F(UserLogView, RangeAcrossTheYearAndCategories)
{
    write(GetText(150), at(2025, 11, 14), 5007, "early");
    write(GetText(150), at(2025, 11, 16, 9), 5007, "bob");
    write(GetText(5121), at(2025, 11, 20), 5068, "Export", "");
    write(GetText(401), at(2025, 11, 21), 550, "");
    write("Other program", at(2025, 11, 22), 1077, "");
    writeLegacy(at(2025, 11, 23), 1077, "op2");
    writeLegacy(at(2025, 11, 24), 1081, "op2\tsrv1");
    writeLegacy(at(2025, 11, 25), 9999, "never");
    write(GetText(240), at(2026, 1, 10, 23, 59, 59), 5068, "last");
    write(GetText(778), at(2026, 1, 11, 0, 0, 0), 5068, "too late");

    frmUsrLog viewer(conn);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('\n').toStdString(); // the alarm console's texts load
    viewer.DTPicker1->setDate(QDate(2025, 11, 15));
    viewer.DTPicker2->setDate(QDate(2026, 1, 10));
    viewer.LoadLog();
    const QString client = GetText(150);
    EXPECT_EQ(lines(viewer.lvwlog),
              QStringList({"16/11/2025 09:00:00 | op1 - " + client + " - Failed login: bob",
                           "20/11/2025 12:00:00 | " + GetText(5121) + " - Opened: Export",
                           "21/11/2025 12:00:00 | op1 - " + GetText(401) + " - Alarm console started",
                           "22/11/2025 12:00:00 | op1 - Other program - Program closed",
                           "23/11/2025 12:00:00 | User: op2 - Program closed",
                           "24/11/2025 12:00:00 | User: op2 Server: srv1 - ",
                           "10/01/2026 23:59:59 | op1 - Scheduler - Opened: last"}));

    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTest::mouseClick(viewer.chkcams, Qt::LeftButton, {}, QPoint(5, viewer.chkcams->height() / 2));
    ASSERT_FALSE(viewer.chkcams->isChecked());
    const QStringList without = lines(viewer.lvwlog);
    ASSERT_EQ(without.size(), 5) << without.join('\n').toStdString();
    EXPECT_FALSE(without.join('\n').contains("bob"));
    EXPECT_FALSE(without.join('\n').contains("srv1")) << "legacy 1081 is a client entry";
    EXPECT_TRUE(without.join('\n').contains("User: op2 - Program closed")) << "legacy 1077 belongs to none";

    const auto logged = currentMonth();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].eventId(), 5111);
    const QStringList f = logged[0].fields();
    ASSERT_EQ(f.size(), 5);
    EXPECT_EQ(f[4], " " + GetText(110) + " " + GetText(778) + " " + GetText(240) + " " + GetText(401))
        << "the checked boxes in the order cameras, recordings, supervision, scheduler, alarms";

    viewer.close();
    EXPECT_EQ(currentMonth().last().eventId(), 5069);
    EXPECT_EQ(currentMonth().last().fields().value(2), "Logs " + GetText(104));
}

TEST_F(UserLogView, EndBeforeStartAndClicksOnTheDateColumn)
{
    for (int h : {9, 7, 8})
        write(GetText(150), at(2026, 6, 10, h), 5068, QString::number(h));
    write(GetText(150), at(2026, 6, 11, 1), 5068, "next day");
    frmUsrLog viewer(conn);
    viewer.DTPicker1->setDate(QDate(2026, 6, 10));
    viewer.DTPicker2->setDate(QDate(2026, 6, 1));
    viewer.LoadLog();
    EXPECT_EQ(viewer.lvwlog->topLevelItemCount(), 3) << "the start date alone";
    viewer.show();
    auto firstTime = [&] { return viewer.lvwlog->topLevelItem(0)->text(1); };
    const QPoint dateHeader(viewer.lvwlog->header()->sectionViewportPosition(1) + 5, 5);
    QTest::mouseClick(viewer.lvwlog->header()->viewport(), Qt::LeftButton, {}, dateHeader);
    EXPECT_EQ(firstTime(), "10/06/2026 07:00:00");
    QTest::mouseClick(viewer.lvwlog->header()->viewport(), Qt::LeftButton, {}, dateHeader);
    EXPECT_EQ(firstTime(), "10/06/2026 09:00:00") << "the second click sorts descending";
    QTest::mouseClick(viewer.lvwlog->header()->viewport(), Qt::LeftButton, {}, dateHeader);
    EXPECT_EQ(firstTime(), "10/06/2026 07:00:00");
}

TEST_F(UserLogView, ExportMatchesTheGoldenFileThenRemovesTheRange)
{
    write(GetText(150), at(2026, 6, 9, 8), 5068, "before");
    write(GetText(150), at(2026, 6, 10, 8, 30), 5007, "mallory");
    write(GetText(5121), at(2026, 6, 11, 17, 5, 1), 5068, "Export", "a-long-user-name");
    write("A program whose name is longer than thirty", at(2026, 6, 12, 23, 59, 59), 5061,
          "Name\tCam 2\tcamera\tCam 1");
    writeLegacy(at(2026, 6, 12, 23, 59, 59), 1077, "op2");
    write(GetText(150), at(2026, 6, 13, 6), 5069, "after");
    const QString path = mrv::userlog::MonthFilePath(QDate(2026, 6, 1));
    const QList<std::int32_t> before = *mrv::userlog::ReadDayIndex(path, 30);

    const QString out = home.filePath("export.log");
    {
        QFile existing(out);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old");
    }
    frmExportLog dialog;
    dialog.setFileChooser([out] { return out; });
    dialog.DTPicker1->setDate(QDate(2026, 6, 10));
    dialog.DTPicker2->setDate(QDate(2026, 6, 12));
    boxes.answer = QMessageBox::No;
    EXPECT_EQ(dialog.ExportLog(), -1) << "No to the overwrite question";
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
    kept.close();

    boxes.answer = QMessageBox::Yes;
    dialog.show();
    QTest::mouseClick(dialog.Cmd_end, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    QFile exported(out), golden(QString(mrv::test::source("client/userlog/tests/data/export.golden")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), golden.readAll());
    EXPECT_EQ(boxes.shown.last(), GetText(5335));

    // The 10th to the 12th went; the 13th moved down into the 10th's place.
    const QList<std::int32_t> after = *mrv::userlog::ReadDayIndex(path, 30);
    EXPECT_EQ(after[8], before[8]);
    for (int d : {10, 11, 12})
        EXPECT_EQ(after[d - 1], 0) << d;
    EXPECT_EQ(after[12], before[9]);
    QList<mrv::userlog::UserLogEntry> left;
    ASSERT_TRUE(mrv::userlog::ReadMonth(path, 30, 0, 1e9, left));
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].fields().value(2), "before");
    EXPECT_EQ(left[1].fields().value(2), "after");
    EXPECT_EQ(left[1].position, after[12]);

    const auto logged = currentMonth();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.last().eventId(), 5099);
    EXPECT_EQ(logged.last().fields().value(4), out);
}

// An entry whose text holds a line break (a remote program's, stored before
// such characters were escaped) exports as one line all the same.
TEST_F(UserLogView, AnExportedEntryIsOneLineWhateverItsText)
{
    write(GetText(150), at(2026, 6, 10, 8), 5068, "door\r\n11/06/2026 09:00:00\tforged\x0b");
    QList<mrv::userlog::UserLogEntry> entries;
    ASSERT_TRUE(mrv::userlog::ReadMonth(mrv::userlog::MonthFilePath(QDate(2026, 6, 1)), 30, 0, 1e9, entries));
    ASSERT_EQ(entries.size(), 1);
    const QString line = frmExportLog::ExportLine(entries[0]);
    EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')) || line.contains(QChar(0x0b)))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("door\\r\\n11/06/2026 09:00:00"))) << line.toStdString();
}

TEST_F(UserLogView, RemovalToTheEndCutsTheFileAndAWholeMonthLeavesItsIndex)
{
    write(GetText(150), at(2026, 5, 3), 1, "a");
    write(GetText(150), at(2026, 5, 20), 2, "b");
    const QString may = mrv::userlog::MonthFilePath(QDate(2026, 5, 1));
    const qint64 firstOf20 = mrv::userlog::ReadDayIndex(may, 31)->at(19);

    ASSERT_TRUE(mrv::userlog::RemoveRange(mrv::userlog::RangeOf(QDate(2026, 5, 20), QDate(2026, 5, 31))));
    EXPECT_EQ(QFileInfo(may).size(), firstOf20 - 1) << "cut at the first removed entry";
    EXPECT_EQ(mrv::userlog::ReadDayIndex(may, 31)->at(19), 0);

    // A writer that holds the month open goes on writing into the same file.
    UserLogWriter holder(GetText(150));
    holder.setClock([] { return at(2026, 5, 21); });
    holder.setPruneOldMonths(false);
    ASSERT_EQ(holder.OpenUserLog(), 0);
    ASSERT_TRUE(mrv::userlog::RemoveRange(mrv::userlog::RangeOf(QDate(2026, 5, 1), QDate(2026, 5, 31))));
    EXPECT_EQ(QFileInfo(may).size(), 31 * 4) << "the whole month: its zeroed day index";
    holder.WriteUserLog(3, "c");
    QList<mrv::userlog::UserLogEntry> entries;
    ASSERT_TRUE(mrv::userlog::ReadMonth(may, 31, 0, 1e9, entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].position, 31 * 4 + 1);
    EXPECT_EQ(mrv::userlog::ReadDayIndex(may, 31)->at(20), 31 * 4 + 1);
}

} // namespace

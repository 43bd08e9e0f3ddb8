// The acknowledgement in the day's alarm log: written by the service's own
// alarm traces, read back byte by byte.
#include "ConsoleFixture.h"

#include "varneth/AlarmLog.h"
#include "varneth/AlarmMessage.h"

#include "mdl_Alarm.h"

#include <QProcess>
#include <QTest>
#include <QSqlDatabase>

using namespace varnethtest;
using mrv::corrimar::AlarmTraceRecord;
using mrv::corrimar::mdl_Alarm;

namespace {

// A file that cannot be opened reads as empty, just like an empty one, so the tests check sizes or
// contents before relying on the bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the console and the recording service in one process over the same private installation:
// the service traces alarms into the log, the console turns its messages into tiles and writes
// acknowledgements back into that log.
class Ack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        // With the timer stopped, messages become tiles only when a test calls h.take, so tile
        // counts do not depend on timing.
        h.main()->Timer1()->stop();
        // The service gets a named connection of its own, opened on the installation's database
        // and handed over by name below.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ack_service"));
        db.setDatabaseName(h.home.dbPath());
        ASSERT_TRUE(db.open());
        mrv::corrimar::ServiceEnv env;
        env.dbConnection = QStringLiteral("ack_service");
        env.writeLog = [this](std::int32_t, const QString& args, std::uint8_t, const QString&) { log << args; };
        service = std::make_unique<mdl_Alarm>(env);
        ASSERT_EQ(service->StartAlarm(), 0);
    }
    void TearDown() override
    {
        // The service goes before its connection is removed, and while the list its writeLog
        // callback appends to still exists.
        service.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("ack_service"));
    }
    // Three alarms traced by the service, as three tiles.
    void traceThree()
    {
        for (int code : {1, 2, 3}) {
            AlarmTraceRecord r;
            r.code = code;
            r.text = QStringLiteral("Alarm %1").arg(code);
            r.alarmId = QStringLiteral("20261219101010000000");
            ASSERT_EQ(service->AlarmTrace(r), 0) << log.join('\n').toStdString();
        }
        h.take(3);
        ASSERT_EQ(h.main()->tileCount(), 3);
    }
    // The name comes from the day the service has open, not from the clock, so a run across
    // midnight still reads the file the service writes.
    QString almPath() const { return h.home.path(QStringLiteral("log/")) + QFileInfo(mdl_Alarm::fileFor(service->openDate())).fileName(); }
    ConsoleHome h;
    std::unique_ptr<mdl_Alarm> service;
    QStringList log;
};

TEST_F(Ack, OpeningWritesTimeAndUserIntoItsRecordOnly)
{
    traceThree();
    const QString alm = almPath();
    const QByteArray before = readAll(alm);
    // A record is 125 bytes, so record n starts at n * 125. Within it the attended time is a
    // double at offset 109 and the user takes the eight bytes from 117, which makes the
    // acknowledgement area 109 to 124.
    ASSERT_EQ(before.size(), 3 * 125);
    const QString copy = h.home.path(QStringLiteral("before.alm"));
    // QFile::copy does not overwrite, so a file left under this name would make it fail.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(alm, copy));

    // The time is stored as a double counting days; a second of slack on both sides absorbs
    // rounding when it is converted back.
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-1);
    h.main()->OpenAlarm(1);
    const QDateTime t1 = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(h.main()->entries()[1].acknowledged);
    EXPECT_EQ(h.main()->tiles()[1]->AlarmState(), 2);

    QProcess cmp;
    // cmp -l prints one line per differing byte, its position first. It exits with 1 when files
    // differ, so only its output is judged, not its exit code.
    cmp.start(QStringLiteral("cmp"), {QStringLiteral("-l"), copy, alm});
    ASSERT_TRUE(cmp.waitForFinished(60000));
    const QStringList lines = QString::fromLatin1(cmp.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Without a difference the loop below would check nothing and pass.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        const int byte = line.simplified().section(' ', 0, 0).toInt(); // counted from 1
        // The second record's area has offsets 234 to 249, which cmp, counting from 1, reports as
        // 235 to 250.
        EXPECT_GE(byte, 125 + 110) << line.toStdString();
        EXPECT_LE(byte, 125 + 125) << line.toStdString();
    }
    const QByteArray after = readAll(alm);
    ASSERT_EQ(after.size(), before.size());
    double when = 0;
    // Copied out because a double at offset 234 of a byte array need not be aligned.
    std::memcpy(&when, after.constData() + 125 + 109, 8);
    const QDateTime written = mrv::varneth::FromOleDate(when);
    EXPECT_GE(written, t0);
    EXPECT_LE(written, t1);
    // The explicit length keeps the four padding zeros in the comparison; a plain literal would
    // end at "root".
    EXPECT_EQ(after.mid(125 + 117, 8), QByteArray("root\0\0\0\0", 8));

    // Opened again, nothing more is written.
    const QByteArray once = readAll(alm);
    h.main()->OpenAlarm(1);
    EXPECT_EQ(readAll(alm), once);
}

TEST_F(Ack, OnlyTheAreaOfAnExistingRecordIsEverWritten)
{
    const QString file = h.home.path(QStringLiteral("log/20261201.alm"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two records of a non-zero filler, so that stray zeros would show up as changes too.
    f.write(QByteArray(250, '\x11'));
    f.close();
    const QDateTime when(QDate(2026, 12, 19), QTime(10, 0));
    const struct {
        // Counted from 1 and pointing at the attended time, not at the record's start: 110 is the
        // first record, 235 the second. 360 would be the third, but the file ends at 250.
        std::int32_t position;
        bool ok;
        int changedAt; // offset of the first changed byte, -1: none
    } cases[] = {
        {-1, true, -1}, // not logged: nothing to do
        {110, true, 109},
        {235, true, 234},
        {109, false, -1},
        {111, false, -1},
        {360, false, -1}, // a record the file does not have
        {1, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // Read anew for each case, since the accepted ones leave their bytes in the file.
        const QByteArray before = readAll(file);
        EXPECT_EQ(mrv::varneth::WriteAcknowledgementAt(file, c.position, when, QStringLiteral("operator1x")), c.ok);
        const QByteArray after = readAll(file);
        ASSERT_EQ(after.size(), 250);
        // Covers both the unlogged alarm, which succeeds without writing, and the refused
        // positions.
        if (c.changedAt < 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        // Everything outside the 16 bytes must be untouched. For position 235 that means offsets 0
        // to 233 stay, the time takes 234 to 241 and the user 242 to 249.
        EXPECT_EQ(after.left(c.changedAt), before.left(c.changedAt));
        EXPECT_EQ(after.mid(c.changedAt + 8, 8), QByteArray("operator")); // cut to 8
        EXPECT_EQ(after.mid(c.changedAt + 16), before.mid(c.changedAt + 16));
    }
    // A day without a log gets none.
    const QString missing = h.home.path(QStringLiteral("log/20261202.alm"));
    EXPECT_FALSE(mrv::varneth::WriteAcknowledgementAt(missing, 110, when, QStringLiteral("root")));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(Ack, AFailedWriteIsTriedAgainAtTheNextOpening)
{
    traceThree();
    const QString alm = almPath();
    // The log is gone for a moment (moved away), then back.
    const QString away = alm + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(alm, away));
    h.main()->OpenAlarm(2);
    // The entry counts as acknowledged only once the write has succeeded; that is what lets the
    // next opening try again.
    EXPECT_FALSE(h.main()->entries()[2].acknowledged);
    EXPECT_FALSE(QFile::exists(alm)); // never created
    ASSERT_TRUE(QFile::rename(away, alm));
    h.main()->OpenAlarm(2);
    EXPECT_TRUE(h.main()->entries()[2].acknowledged);
    // The third record starts at 250, so its user is at 367.
    EXPECT_EQ(readAll(alm).mid(250 + 117, 4), QByteArray("root"));
}

TEST(AckFile, TheAlarmsDayNamesTheFile)
{
    // Raised before midnight, attended after: the alarm's own day.
    const double lateEvening = mrv::varneth::ToOleDate(QDateTime(QDate(2026, 12, 18), QTime(23, 59, 30)));
    EXPECT_EQ(mrv::varneth::AlarmLogFile(QStringLiteral("/i/log"), lateEvening), QStringLiteral("/i/log/20261218.alm"));
}

} // namespace

namespace {

using Removal = Ack;

TEST_F(Removal, TheCloseImageRemovesOneAlarmAndTheTilesBelowMoveUp)
{
    traceThree();
    auto* main = h.main();
    main->show();
    const int secondY = main->tiles()[1]->y();
    // Marks the third alarm's tile, to show below that the state moves up together with its alarm.
    main->tiles()[2]->setAlarmState(2);
    QTest::mouseClick(main->tiles()[1], Qt::LeftButton, {}, main->tiles()[1]->okRect().center());
    ASSERT_EQ(main->tileCount(), 2);
    EXPECT_EQ(main->tiles()[1]->CamID, 3);
    EXPECT_EQ(main->tiles()[1]->y(), secondY);
    EXPECT_EQ(main->tiles()[1]->AlarmState(), 2);
    EXPECT_FALSE(main->tiles()[1]->OkClick);
    // The entries are not shortened with the tiles: three remain for two tiles, and slot 1 now
    // describes alarm 3.
    EXPECT_EQ(main->entries().size(), 3u);
    EXPECT_EQ(main->entries()[1].id, 3);
    // The removed alarm is acknowledged by the operator; the one below is not.
    const QByteArray alm = readAll(almPath());
    EXPECT_EQ(alm.mid(125 + 117, 4), QByteArray("root"));
    EXPECT_EQ(alm.mid(250 + 109, 16), QByteArray(16, '\0'));
    // The tile shows state 2 only because the test set it; the alarm itself was never opened, so
    // its entry and its record stay unacknowledged.
    EXPECT_FALSE(main->entries()[1].acknowledged);

    // The last alarms go; tile 0 stays hidden for the next one, at the top.
    main->RemoveAlarm(1);
    main->RemoveAlarm(0);
    // The tile count does not fall below one. An empty console is one hidden tile whose CamID is
    // -2.
    ASSERT_EQ(main->tileCount(), 1);
    EXPECT_TRUE(main->tiles()[0]->isHidden());
    EXPECT_EQ(main->tiles()[0]->CamID, -2);
    h.send({alarmMessage(9, "Next")});
    h.take(1);
    // The new alarm reuses the hidden tile instead of adding a second.
    ASSERT_EQ(main->tileCount(), 1);
    EXPECT_FALSE(main->tiles()[0]->isHidden());
    EXPECT_EQ(main->tiles()[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(main->tiles()[0]->CamID, 9);
}

TEST_F(Removal, AutomaticDeletionAtTheTenthTickAcknowledgesAsAuto)
{
    h.main()->SetAutoDelete(true, 10);
    h.main()->tmrDelAlarAut()->stop(); // the test ticks
    traceThree();
    h.main()->OpenAlarm(0); // attended by root before it expires
    // Nine ticks, one short of the delay of 10: nothing may go yet.
    for (int tick = 1; tick < 10; ++tick)
        h.main()->DelAlarAutTick();
    EXPECT_EQ(h.main()->tileCount(), 3);
    h.main()->DelAlarAutTick();
    EXPECT_EQ(h.main()->tileCount(), 1);
    EXPECT_TRUE(h.main()->tiles()[0]->isHidden());
    const QByteArray alm = readAll(almPath());
    // Expiry writes AUTO only where nobody has acknowledged; the opened alarm keeps its user and
    // the other two get AUTO.
    EXPECT_EQ(alm.mid(117, 8), QByteArray("root\0\0\0\0", 8)); // not acknowledged twice
    EXPECT_EQ(alm.mid(125 + 117, 8), QByteArray("AUTO\0\0\0\0", 8));
    EXPECT_EQ(alm.mid(250 + 117, 8), QByteArray("AUTO\0\0\0\0", 8));
}

} // namespace

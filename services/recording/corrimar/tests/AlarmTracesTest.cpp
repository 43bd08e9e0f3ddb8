// The alarm traces written straight through mdl_Alarm: the record of the
// day's alarm log and the console's datagram of each trace form.
#include "AlarmFixture.h"

using mrv::corrimar::AlarmTraceRecord;
using mrv::corrimar::mdl_Alarm;
using namespace alarmtest;

namespace {

// The fixture supplies everything, and the suite name only groups the trace tests.
class AlarmTraces : public AlarmFixture {};

} // namespace

TEST_F(AlarmTraces, EachFormWritesItsRecordAndDatagram)
{
    // Only these two codes have rows: 7 names a camera in ref and 4 a device in netzemb. Codes 99
    // and -1 below match neither and come out as "Unknown".
    sql("insert into ref (cod, nm, num, al) values (7, 'Gate', 0, 0)");
    sql("insert into netzemb (cod, nm, al) values (4, 'Hall I/O', 0)");
    startConsole();
    ASSERT_EQ(alarm_->StartAlarm(), 0);

    // The three lines take 50 bytes, so the text is 650 bytes long and must be cut to fit the
    // 500-byte datagram field. The same text yields "motion" for code 7 and "Yard" for code -1.
    const QByteArray longText = QByteArray("Report\r\nCamera Gate: motion now\r\nSite North Yard\r\n") +
                                QByteArray(600, 'z');
    struct Case {
        const char* name;
        // A pointer to member lets one loop drive all three trace forms through the same checks.
        int (mdl_Alarm::*trace)(const AlarmTraceRecord&);
        std::int32_t code;
        std::uint8_t kind;
        QByteArray text;
        // The record and the datagram have separate expected texts because the long form keeps one
        // short extract in the record but sends up to 500 bytes of the report.
        QByteArray recordName, recordText;
        int size;
        // The flags equal the kind, except for the I/O form, where kind 0 is expected as 2.
        std::uint8_t flags;
        QByteArray messageText;
    };
    const std::vector<Case> cases = {
        {"camera pop-up", &mdl_Alarm::AlarmTrace, 7, 0, "Door open", "Gate", "Door open", 88, 0, "Door open"},
        {"text longer than the field", &mdl_Alarm::AlarmTrace, 7, 3, QByteArray(80, 'a'), "Gate", QByteArray(50, 'a'),
         88, 3, QByteArray(50, 'a')},
        {"I/O device pop-up", &mdl_Alarm::AlarmTraceIO, 4, 0, "Input 3", "Hall I/O", "Input 3", 88, 2, "Input 3"},
        {"no row for the code", &mdl_Alarm::AlarmTrace, 99, 1, "x", "Unknown", "x", 88, 1, "x"},
        {"long pop-up of a camera", &mdl_Alarm::AlarmTraceEx, 7, 5, longText, "Gate", "motion", 538, 5,
         longText.left(500)},
        {"long pop-up naming no device", &mdl_Alarm::AlarmTraceEx, -1, 5, longText, "Unknown", "Yard", 538, 5,
         longText.left(500)},
        // A report of another shape is traced with its start, not lost.
        {"long pop-up without the word", &mdl_Alarm::AlarmTraceEx, 7, 5, "Smoke in hall B", "Gate", "Smoke in hall B",
         538, 5, "Smoke in hall B"},
        {"text with a Windows-1252 letter", &mdl_Alarm::AlarmTrace, 7, 0, "T\xfcr", "Gate", "T\xfcr", 88, 0, "T\xfcr"},
    };
    const double when = oleOf(now_);
    // The log file grows through all cases, so this count gives both the expected file size and
    // the position sent in each datagram.
    int records = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmTraceRecord r;
        r.code = c.code;
        r.sensor = 9;
        r.text = QString::fromLatin1(c.text); // Windows-1252 and Latin-1 agree on these bytes
        r.kind = c.kind;
        r.alarmId = "20261217102030123456";
        ASSERT_EQ(((*alarm_).*c.trace)(r), 0) << logText().toStdString();
        ++records;

        // Name at 0, sensor at 50, text at 51 and time at 101 fill 109 bytes. The other 16 must be
        // zero, which the full comparison also checks.
        QByteArray record(125, '\0');
        record.replace(0, 50, padded(c.recordName, 50));
        record[50] = 9;
        record.replace(51, 50, padded(c.recordText, 50));
        put(record, 101, when);
        const QByteArray file = almFile();
        ASSERT_EQ(file.size(), records * 125);
        EXPECT_EQ(file.right(125).toHex(), record.toHex());

        // Only the text field differs in size: 5 + 50 + 4 + 1 + 8 + 20 is 88, and with 500 bytes
        // of text it is 538. Each later offset is therefore counted from textSize.
        const int textSize = c.size == 538 ? 500 : 50;
        QByteArray msg(c.size, '\0');
        put(msg, 0, c.code);
        msg[4] = 9;
        msg.replace(5, textSize, padded(c.messageText, textSize));
        // The position follows the growing file: 110 after the first trace, 235 after the second.
        put(msg, 5 + textSize, static_cast<std::int32_t>(records * 125 - 15));
        msg[5 + textSize + 4] = static_cast<char>(c.flags);
        put(msg, 5 + textSize + 5, when);
        msg.replace(5 + textSize + 13, 20, "20261217102030123456");
        const auto got = datagrams();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].toHex(), msg.toHex());
    }
    // Cut texts and unknown codes are normal input and leave no line in the service log.
    EXPECT_TRUE(log_.empty()) << logText().toStdString();
}

TEST_F(AlarmTraces, WithoutTheConsoleRecordsAreStillWrittenAndANewDateOpensItsFile)
{
    ASSERT_EQ(alarm_->StartAlarm(), 0);
    AlarmTraceRecord r;
    r.code = -1;
    r.text = "Door";
    EXPECT_EQ(alarm_->AlarmTrace(r), 0);
    EXPECT_EQ(almFile().size(), 125);
    EXPECT_TRUE(log_.empty()) << logText().toStdString();

    // The same day of the next month is another day.
    now_ = QDateTime(QDate(2027, 1, 17), QTime(0, 0, 5));
    // The trace itself moves on to the new file, with no second StartAlarm. The first day's file
    // must stay at one record.
    EXPECT_EQ(alarm_->AlarmTrace(r), 0);
    EXPECT_EQ(almFile().size(), 125);
    EXPECT_EQ(almFile(now_.date()).size(), 125);
    EXPECT_EQ(alarm_->openDate(), now_.date());
}

TEST_F(AlarmTraces, AnAlarmLogThatCannotBeOpenedIsLoggedAndSendsNothing)
{
    startConsole();
    // A file where the log folder belongs.
    QFile blocker(home_.filePath("log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(alarm_->StartAlarm(), -1);
    EXPECT_TRUE(logged("StartAlarm "));
    AlarmTraceRecord r;
    r.text = "Door";
    // A trace after the failed start fails under its own name in the log, and without a record the
    // running console gets no datagram.
    EXPECT_EQ(alarm_->AlarmTrace(r), -1);
    EXPECT_TRUE(logged("AlarmTrace "));
    EXPECT_TRUE(datagrams().empty());
}

// The alarm log viewer: days listed from their files, records whole, and
// the list saved as tab-separated text.
#include "ConsoleFixture.h"

#include "varneth/AlarmMessage.h"
#include "varneth/frmLog.h"

#include "mrv/platform/Text.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

using namespace varnethtest;
using mrv::varneth::frmLog;

namespace {

// One 125-byte record as the service writes it (attended 0: not yet).
QByteArray record(const QByteArray& description, std::uint8_t sensor, const QByteArray& shortText, const QDateTime& received,
                  const QDateTime& attended = {}, const QByteArray& user = {})
{
    // Starts all zero, so texts are zero-padded and a record without an attended time reads as not
    // acknowledged. The description has offsets 0 to 49, the sensor 50 and the short text 51 to
    // 100; longer texts would run into the next field.
    QByteArray r(125, '\0');
    r.replace(0, description.size(), description);
    r[50] = static_cast<char>(sensor);
    r.replace(51, shortText.size(), shortText);
    putAt(r, 101, mrv::varneth::ToOleDate(received));
    if (attended.isValid())
        putAt(r, 109, mrv::varneth::ToOleDate(attended));
    // Replaces as many bytes as it inserts, so the record stays 125 long. "AUTO" fills 117 to 120
    // and leaves 121 to 124 zero.
    r.replace(117, std::min<qsizetype>(8, user.size()), user.left(8));
    return r;
}

// An installation whose day logs the test writes itself, with no service running. The default
// locale is process-wide, so it is set before the console starts and put back afterwards.
struct LogHome {
    LogHome()
    {
        // The expected texts, such as 9:15:00 AM and M/d/yyyy dates, are those of this locale; the
        // machine's own could format them differently.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(h.start(), mdl_main::kRunning);
    }
    ~LogHome() { QLocale::setDefault(QLocale::system()); }
    void write(const QDate& day, const QByteArray& bytes) const
    {
        QFile f(h.home.path(QStringLiteral("log/") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".alm")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    ConsoleHome h;
};

// The save dialog answers as told while it lives.
struct DialogAnswer {
    using Dialog = std::function<QString(QWidget*, const QString&, const QString&)>;
    // saveDialog gives a reference to the function the viewer calls, so the current one is copied
    // into saved before it is overwritten, and the destructor restores it for later tests.
    explicit DialogAnswer(Dialog answer)
        : saved(frmLog::saveDialog())
    {
        frmLog::saveDialog() = std::move(answer);
    }
    ~DialogAnswer() { frmLog::saveDialog() = saved; }
    Dialog saved;
};

QStringList rowsOf(const QTableWidget& list)
{
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.columnCount(); ++c)
            cells << (list.item(r, c) ? list.item(r, c)->text() : QString());
        out << cells.join('\t');
    }
    return out;
}

TEST(AlarmLog, DaysInOrderWholeRecordsAndTheSavedText)
{
    LogHome l;
    const QDate today = QDate::currentDate();
    const QDate d1 = today.addDays(-2), d3 = today;
    // The times lie close to midnight on both sides, where a slip in converting the date would
    // move an alarm to another day.
    const QDateTime t1(d1, QTime(9, 15, 0)), t2(d1, QTime(23, 59, 58)), t3(d3, QTime(0, 0, 5));
    // The second record has no attended time and no user, which gives the two empty cells at the
    // end of its expected line.
    l.write(d1, record("Door open", 3, "Hall", t1, t1.addSecs(30), "root") + record("Motion", 1, "Yard", t2));
    // Today's file ends with a record the service is still writing.
    l.write(d3, record("Fire \xe9tage", 7, "Kitchen", t3, t3.addSecs(65), "AUTO") + QByteArray(60, 'x'));

    frmLog log;
    // Opening shows today's alarms only.
    ASSERT_EQ(log.Lvw()->rowCount(), 1);
    // Index 0 is the first day of the range and 1 the last; each pick reads the list again.
    log.PickDay(0, d1);
    log.PickDay(1, d3);
    const QString day1 = d1.toString(QStringLiteral("M/d/yyyy"));
    const QString day3 = d3.toString(QStringLiteral("M/d/yyyy"));
    const QStringList expected = {
        "Door open\t(3) Hall\t" + day1 + " 9:15:00 AM\t" + day1 + " 9:15:30 AM\troot",
        "Motion\t(1) Yard\t" + day1 + " 11:59:58 PM\t\t",
        QString::fromUtf8("Fire \xc3\xa9tage\t(7) Kitchen\t") + day3 + " 12:00:05 AM\t" + day3 + " 12:01:10 AM\tAUTO",
    };
    EXPECT_EQ(rowsOf(*log.Lvw()), expected);
    QStringList headings;
    for (int c = 0; c < log.Lvw()->columnCount(); ++c)
        headings << log.Lvw()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headings, (QStringList{"Camera", "Sensor", "Received", "Acknowledged", "User"}));
    // Every column, the user's last, lies inside the list as it opens.
    log.show();
    const QHeaderView* header = log.Lvw()->horizontalHeader();
    // The right edge of the User column, in the viewport's coordinates, so it can be compared with
    // the viewport's width.
    const int right = header->sectionViewportPosition(4) + header->sectionSize(4);
    EXPECT_LE(right, log.Lvw()->viewport()->width());
    EXPECT_GE(header->sectionSize(4), log.Lvw()->fontMetrics().horizontalAdvance(QStringLiteral("AUTO")));
    log.hide();

    // The saved text: the lines, TAB-separated, CR LF, Windows-1252; an
    // older, longer file leaves nothing behind them.
    const QString file = l.h.home.path(QStringLiteral("saved.alm"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Far longer than the text to be saved, so a save that did not truncate would leave some
        // of these bytes at the end.
        old.write(QByteArray(4096, 'o'));
    }
    // The callback stands in for the file dialog. It checks the title and the suggested name, and
    // the path it returns is where the list goes.
    DialogAnswer answer([&](QWidget*, const QString& title, const QString& name) {
        EXPECT_EQ(title, log.windowTitle());
        EXPECT_EQ(name, QStringLiteral("AlarmLog"));
        return file;
    });
    log.mnu_saveas()->trigger();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray golden;
    // Built from the rows alone: the saved file has no line of headings. The é is a single byte
    // again here.
    for (const QString& line : expected)
        golden += QByteArray::fromStdString(mrv::platform::utf8ToCp1252(line.toStdString())) + "\r\n";
    EXPECT_EQ(saved.readAll(), golden);
    // The mask includes the bits for others, so access for them would fail the comparison too. The
    // file existed before the save, so the mode has to hold for an overwritten file as well.
    EXPECT_EQ(saved.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup |
                                     QFileDevice::WriteGroup | QFileDevice::ReadOwner | QFileDevice::WriteOwner),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup)
        << "the list is saved with the suite's mode 0660";
    EXPECT_TRUE(l.h.home.boxes.messages.isEmpty());
}

TEST(AlarmLog, RangesMissingDaysAndTheDateFields)
{
    LogHome l;
    const QDate today = QDate::currentDate();
    l.write(today.addDays(-2), record("Two days ago", 0, "", QDateTime(today.addDays(-2), QTime(8, 0))));
    l.write(today, record("Today", 0, "", QDateTime(today, QTime(8, 0))));
    frmLog log;
    // The middle day has no file: the two others, in day order.
    log.PickDay(0, today.addDays(-2));
    ASSERT_EQ(log.Lvw()->rowCount(), 2);
    EXPECT_EQ(log.Lvw()->item(0, 0)->text(), QStringLiteral("Two days ago"));
    EXPECT_EQ(log.Lvw()->item(1, 0)->text(), QStringLiteral("Today"));

    // A last day before the first: the first day alone, the field keeps
    // the picked day.
    log.PickDay(1, today.addDays(-5));
    // The range used and the text shown part here: the list takes two days ago as both ends, while
    // the field shows the day five days ago.
    EXPECT_EQ(log.lastDay(), log.firstDay());
    EXPECT_EQ(log.cmb(1)->currentText(), today.addDays(-5).toString(QStringLiteral("M/d/yyyy")));
    ASSERT_EQ(log.Lvw()->rowCount(), 1);

    // Typing into a field only reformats it when it loses the focus.
    log.show();
    log.cmb(0)->setEditText(QStringLiteral("nonsense"));
    log.cmb(0)->lineEdit()->setFocus();
    // Sent straight to the line edit, so the check does not depend on the window system really
    // moving the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(log.cmb(0)->lineEdit(), &out);
    // Text that is no date becomes today's date, not the day picked before, which was two days
    // ago.
    EXPECT_EQ(log.cmb(0)->currentText(), today.toString(QStringLiteral("M/d/yyyy")));
    EXPECT_EQ(log.Lvw()->rowCount(), 1);

    // The drop-down button shows the calendar below the field.
    log.cmb(1)->showPopup();
    EXPECT_TRUE(log.mvw()->isVisible());
    // The calendar opens on the day the field shows, not on the last day the list uses.
    EXPECT_EQ(log.mvw()->selectedDate(), today.addDays(-5));
}

TEST(AlarmLog, ACancelledSaveWritesNothingAndAFailedOneSaysSo)
{
    LogHome l;
    l.write(QDate::currentDate(), record("Today", 0, "", QDateTime::currentDateTime()));
    frmLog log;
    const QString file = l.h.home.path(QStringLiteral("never.alm"));
    {
        // An empty name is the dialog's answer for cancelled. The inner scope ends this answer
        // before the failing one is set up.
        DialogAnswer cancelled([](QWidget*, const QString&, const QString&) { return QString(); });
        log.mnu_saveas()->trigger();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(l.h.home.boxes.messages.isEmpty());

    DialogAnswer failing([&](QWidget*, const QString&, const QString&) {
        // The folder does not exist, so the file cannot be created and the save has to report it.
        return l.h.home.path(QStringLiteral("no/such/folder/AlarmLog.alm"));
    });
    log.mnu_saveas()->trigger();
    // Must hold before the first message and title are read below.
    ASSERT_EQ(l.h.home.boxes.messages.size(), 1);
    EXPECT_TRUE(l.h.home.boxes.messages[0].contains(QStringLiteral("AlarmLog.alm")));
    EXPECT_EQ(l.h.home.boxes.titles[0], log.windowTitle());
}

} // namespace

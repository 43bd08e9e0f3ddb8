// The user log writes a recording's times one way, whichever window wrote
// the entry: the playback window, the navigator and its re-encoding export,
// the smart search.
#include "TessaroFixture.h"

#include "browser/frmrecording.h"
#include "navigator/frmmosaico.h"
#include "recording/TimeHelpers.h"

#include "mrvuserlog/UserLogWriter.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>

using namespace mrv::player;
using test::PlayerHome;

namespace {

// The fields an entry's caller wrote, by event id (the last entry of each).
QMap<int, QStringList> entryFields(const PlayerHome& home)
{
    QMap<int, QStringList> out;
    for (const QString& line : home.tool({"userlog", "dump"}).out.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 4 && f[0].startsWith(QStringLiteral("entry=")))
            out[f[0].mid(6).toInt()] = f.mid(4);
    }
    return out;
}

// A time as the general date form writes it, read back.
bool readsAsATime(const QString& text)
{
    const QString date = QLocale().dateFormat(QLocale::ShortFormat);
    return QLocale().toDateTime(text, date + QStringLiteral(" HH:mm:ss")).isValid() ||
           QLocale().toDate(text, date).isValid();
}

TEST(TessaroUserLog, EveryEntryWritesARecordingsTimesOneWay)
{
    PlayerHome home("1");
    if (!home.addRecording(QStringLiteral("times"), 3))
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(test::start({QStringLiteral("LOGIN#root#-")}, QByteArray(test::kRootPassword) + "\n"),
              mdl_main::kRunning);
    using Kind = frmPlayerWindow::Kind;
    for (const Kind kind : {Kind::Single, Kind::Mosaic, Kind::SmartSearch})
        ASSERT_NE(test::openRecording(kind, 3), nullptr) << int(kind);
    auto* nav = qobject_cast<mrv::navigator::frmmosaico*>(
        mdl_main::MainWindow()->m_frmmosaiccll.value(1).data());
    ASSERT_NE(nav, nullptr);
    nav->SelectCell(1);
    nav->AviIni();
    nav->SelectCell(10);
    nav->AviFin();
    test::SaveTo prompter(home.path(QStringLiteral("span.avi")));
    ASSERT_TRUE(nav->ExportAviRecoded());

    const QMap<int, QStringList> entries = entryFields(home);
    // Where each entry writes the recording's start and end (or the span's).
    const struct {
        int id;
        int start, end;
    } cases[] = {{5054, 3, 4}, {5009, 3, 4}, {5038, 3, 4}, {5012, 2, 3}};
    const QStringList first = entries.value(5054);
    ASSERT_GE(first.size(), 5) << first.join('|').toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QStringList f = entries.value(c.id);
        ASSERT_GT(f.size(), c.end) << f.join('|').toStdString();
        EXPECT_TRUE(readsAsATime(f[c.start])) << f[c.start].toStdString();
        EXPECT_TRUE(readsAsATime(f[c.end])) << f[c.end].toStdString();
        if (c.id != 5012) {
            EXPECT_EQ(f[c.start], first[3]);
            EXPECT_EQ(f[c.end], first[4]);
        }
    }
    // The end is the recording row's: the last frame's second rounded up, as
    // the recordings list shows it, never the second before.
    std::int64_t lastFrame = 0;
    for (const QString& line : home.tool({"rec", "info", home.path(QStringLiteral("rec/times.dsc"))}).out.split('\n'))
        if (line.startsWith(QStringLiteral("end_utc=")))
            lastFrame = line.mid(8).toLongLong();
    ASSERT_GT(lastFrame, 0);
    const double rowEnd = mrv::brennix::modTimeZones::UTCToLocal(mrv::brennix::modTimeFuncs::FileTimeToDateUp(lastFrame));
    EXPECT_EQ(first[4], mrv::player::frmrecording::DateText(rowEnd));
    mdl_main::MainWindow()->close();
}

} // namespace

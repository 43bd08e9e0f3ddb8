// The disk-space probe on units whose size the test controls: small tmpfs
// mounts (root only, as in CI; skipped otherwise), their figures checked
// against df; rows that cannot be read, units that cannot be measured and
// thresholds that are no number count as failures and the check goes on.
#include "MonitorTestSupport.h"

#include <QDir>

#include <unistd.h>

namespace {

using namespace mrv::monitor::test;

// A tmpfs of `mb` MiB mounted on a folder of the installation while it
// lives.
class TmpfsUnit {
public:
    TmpfsUnit(const Home& home, const QString& name, int mb)
        : path_(home.path(name))
    {
        QDir().mkpath(path_);
        const auto run = mrv::test::runProgram(
            {"mount", "-t", "tmpfs", "-o", "size=" + std::to_string(mb) + "m", "tmpfs", path_.toStdString()});
        mounted_ = run.exit == 0;
        error_ = run.err;
    }
    ~TmpfsUnit()
    {
        if (mounted_)
            mrv::test::runProgram({"umount", "-l", path_.toStdString()});
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const QString& path() const { return path_; }
    // Fills the unit with a file of `bytes` bytes.
    bool fill(qint64 bytes) const
    {
        QFile f(path_ + QStringLiteral("/fill"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(1 << 16, 'x');
        for (qint64 left = bytes; left > 0; left -= block.size())
            if (f.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
                return false;
        return true;
    }
    // Total and available bytes as df reports them.
    std::pair<qint64, qint64> df() const
    {
        const auto run = mrv::test::runProgram({"df", "-B1", "--output=size,avail", path_.toStdString()});
        const QStringList f =
            QString::fromStdString(run.out).section(QLatin1Char('\n'), 1, 1).simplified().split(QLatin1Char(' '));
        return f.size() == 2 ? std::make_pair(f[0].toLongLong(), f[1].toLongLong()) : std::make_pair(0LL, 0LL);
    }
    // The unit's state line as the summary should hold it, from df.
    QString line(const QString& threshold, bool below) const
    {
        const auto [size, avail] = df();
        return QStringLiteral("%1@%2@%3@%4").arg(path_, threshold).arg(avail * 100 / size).arg(below ? "ERROR" : "OK");
    }

private:
    QString path_;
    bool mounted_ = false;
    std::string error_;
};

TEST(Alcombe, ReportsAUnitBelowItsThresholdAsDfSeesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs takes root";
    ensureApp();
    Home home;
    TmpfsUnit full(home, QStringLiteral("full"), 10);
    if (!full.mounted())
        GTEST_SKIP() << "no tmpfs mount here: " << full.error();
    ASSERT_TRUE(full.fill(qint64(9.5 * 1024 * 1024)));
    home.exec(QStringLiteral("insert into prms (nm, val) values (?, '10')"), {QStringLiteral("F") + full.path()});

    NoticeReader reader;
    MonitorProcess alcombe("alcombe");
    ASSERT_EQ(alcombe.wait(), 0) << alcombe.output().toStdString();
    auto items = reader.until(QStringLiteral("1$") + full.line(QStringLiteral("10"), true) + QLatin1Char('$'),
                              std::chrono::seconds(30));
    ASSERT_TRUE(items) << full.line(QStringLiteral("10"), true).toStdString();
    ASSERT_EQ(items->size(), 3);
    EXPECT_EQ(items->at(0).text, QStringLiteral("Monitor run started."));
    // The unit's figures, as df counts them.
    const auto [size, avail] = full.df();
    const NoticedItem& low = items->at(1);
    EXPECT_EQ(low.monitor, 0);
    EXPECT_EQ(low.severity, 2);
    EXPECT_EQ(low.kind, 8);
    EXPECT_EQ(low.text, QStringLiteral("Free space below its threshold on a recording unit."));
    EXPECT_EQ(low.code, QStringLiteral("%1$%2$%3$%4$10").arg(full.path()).arg(size).arg(size - avail).arg(avail));
    EXPECT_EQ(items->at(2).severity, 3);
    EXPECT_EQ(items->at(2).notice.failed, 1);
    EXPECT_TRUE(todaysMonitorLog().contains(QByteArray("\tAlcombe: Free space below its threshold on a recording unit. ") +
                                           full.path().toUtf8() + " \r\n"));
}

TEST(Alcombe, EveryUnitThatCannotBeCheckedIsAnErrorAndTheCheckGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs takes root";
    ensureApp();
    Home home;
    TmpfsUnit drive(home, QStringLiteral("drive"), 4);
    TmpfsUnit full(home, QStringLiteral("full"), 10);
    TmpfsUnit roomy(home, QStringLiteral("roomy"), 4);
    if (!drive.mounted() || !full.mounted() || !roomy.mounted())
        GTEST_SKIP() << "no tmpfs mount here: " << drive.error();
    ASSERT_TRUE(full.fill(qint64(9.5 * 1024 * 1024)));
    // Rows in database order; the drive comes first.
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("F") + drive.path(), QStringLiteral("ten")}, // no number
        {QStringLiteral("F") + full.path(), QStringLiteral("10")},
        {QStringLiteral("F\\\\1"), QStringLiteral("5")},             // a share row without its unit
        {QStringLiteral("F") + roomy.path(), QStringLiteral("05")},
        {QStringLiteral("F") + home.path(QStringLiteral("gone")), QStringLiteral("10")}, // not there
        {QStringLiteral("FPSLIMIT"), QStringLiteral("25")},          // another setting
    };
    for (const auto& [nm, val] : rows)
        home.exec(QStringLiteral("insert into prms (nm, val) values (?, ?)"), {nm, val});

    MonitorProcess alcombe("alcombe", {drive.path()});
    ASSERT_EQ(alcombe.wait(), 0) << alcombe.output().toStdString();
    const QString summary = QStringLiteral("4$") + drive.line(QStringLiteral("ten"), true) + QLatin1Char('$') +
                            full.line(QStringLiteral("10"), true) + QStringLiteral("$\\\\1@@@ERROR$") +
                            roomy.line(QStringLiteral("5"), false) + QLatin1Char('$') + home.path(QStringLiteral("gone")) +
                            QStringLiteral("@10@@ERROR$");
    const QByteArray log = todaysMonitorLog();
    EXPECT_TRUE(log.contains("Alcombe: Monitor run ended. ")) << log.toStdString();
    mrv::supervision::C_Supfile day;
    ASSERT_EQ(day.InitFileToLog(mrv::supervision::C_Supfile::dayName(QDate::currentDate())), 0);
    ASSERT_EQ(day.ReadFileToLog(), 0);
    QStringList codes, severities;
    for (qint32 i = 0; i <= day.LogReturnItmSz(); ++i) {
        codes << day.ReturnLogItm(i).section(QLatin1Char('#'), 4, 4);
        severities << day.ReturnLogItm(i).section(QLatin1Char('#'), 1, 1);
    }
    day.UnLockFile();
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(codes.last(), summary);
    // 599, four failed checks (20107, 602, 20107, 20107), the summary.
    EXPECT_EQ(severities, (QStringList{"0", "2", "2", "2", "2", "3"})) << codes.join('\n').toStdString();
}

} // namespace

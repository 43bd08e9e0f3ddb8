// The recording file probe on a generated tree: recording sets of every
// form, known and unknown ones, a hidden folder, a symbolic link loop and
// a linked descriptor, checked against what find sees of the tree.
#include "MonitorTestSupport.h"

#include "mrv/platform/NamedMutex.h"

#include <QDir>
#include <QSet>

#include <unistd.h>

namespace {

using namespace mrv::monitor::test;

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

TEST(Harnwick, ReportsTheRecordingsNoRowKnowsAndNothingElse)
{
    ensureApp();
    Home home;
    const QString tree = home.path(QStringLiteral("tree"));
    struct Case {
        const char* folder;
        QStringList files;
        bool orphan; // reported as folder + base
        const char* base;
    } cases[] = {
        {"a", {"cam1.dsc", "cam1.hhh", "cam1.dat"}, true, "cam1"},
        {"a", {"KNOWN.dsc", "KNOWN.hhh"}, false, "KNOWN"},       // a row names it elsewhere, in lower case
        {"a", {"sect.dsc", "sect.h00002"}, true, "sect"},       // a later section's index
        {"a", {"lonely.dsc"}, false, "lonely"},                 // no index at all
        {"b/deep", {"old.hhh", "old.dat"}, true, "old"},        // older set without descriptor
        {"b/deep", {"both.dsc", "both.hhh", "both.dat"}, true, "both"}, // reported once
        {"b", {"idx.hhh"}, false, "idx"},                       // an index alone
        {"b", {"two.parts.dsc", "two.parts.hhh"}, false, "two"}, // a "." in the base name
        {"c", {"UP.DSC", "UP.HHH"}, true, "UP"},
        {"c", {".dot.dsc", ".dot.hhh"}, false, ".dot"},         // hidden files
        {".hidden", {"h1.dsc", "h1.hhh"}, false, "h1"},         // hidden folder
        {"c/$pay@ment", {"m.dsc", "m.hhh"}, true, "m"},
    };
    for (const Case& c : cases) {
        QDir().mkpath(tree + QLatin1Char('/') + QLatin1String(c.folder));
        for (const QString& f : c.files)
            ASSERT_TRUE(touch(tree + QLatin1Char('/') + QLatin1String(c.folder) + QLatin1Char('/') + f));
    }
    // A loop, and a descriptor that is only a link (its index is real).
    ASSERT_EQ(::symlink("..", QFile::encodeName(tree + QStringLiteral("/c/loop")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(tree + QStringLiteral("/a/cam1.dsc")).constData(),
                        QFile::encodeName(tree + QStringLiteral("/c/linked.dsc")).constData()),
              0);
    ASSERT_TRUE(touch(tree + QStringLiteral("/c/linked.hhh")));
    home.exec(QStringLiteral("insert into recs (id, camid, file) values (1, 0, '/elsewhere/known.dsc')"));
    home.exec(QStringLiteral("insert into recs (id, camid, file) values (2, 0, 'C:\\rec\\Nothing.dsc')"));

    NoticeReader reader;
    MonitorProcess harnwick("harnwick", {tree});
    ASSERT_EQ(harnwick.wait(), 0) << harnwick.output().toStdString();
    QList<NoticedItem> items;
    while (auto item = reader.next(std::chrono::seconds(10))) {
        items << *item;
        if (item->severity == 3)
            break;
    }
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.first().text, QStringLiteral("Monitor run started."));
    const NoticedItem summary = items.takeLast();
    items.removeFirst();

    QSet<QString> expected;
    for (const Case& c : cases)
        if (c.orphan)
            expected << QStringLiteral("%1/%2/%3").arg(tree, QLatin1String(c.folder), QLatin1String(c.base))
                            .replace(QLatin1Char('$'), QLatin1Char(' '))
                            .replace(QLatin1Char('@'), QLatin1Char(' '));
    QSet<QString> reported;
    for (const NoticedItem& i : items) {
        EXPECT_EQ(i.monitor, 4);
        EXPECT_EQ(i.severity, 2);
        EXPECT_EQ(i.kind, 4);
        EXPECT_EQ(i.notice.failed, 1);
        EXPECT_EQ(i.text, QStringLiteral("Recording on disk without a row in the database."));
        reported << i.code.section(QLatin1Char('$'), 0, 0) + i.code.section(QLatin1Char('$'), 1);
    }
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(items.size(), expected.size()) << "a recording reported twice";

    QStringList entries = summary.code.split(QLatin1Char('$'));
    ASSERT_EQ(entries.takeLast(), QString());
    EXPECT_EQ(entries.takeFirst(), QString::number(expected.size()));
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()), expected);
    EXPECT_EQ(summary.notice.failed, 1);

    // Against find: every reported recording has its files among the
    // regular files outside hidden folders that find lists, and every
    // descriptor find lists with an index beside it was judged.
    const auto find = mrv::test::runProgram({"find", "-P", tree.toStdString(), "-name", ".*", "-prune", "-o", "-type",
                                             "f", "-print"});
    ASSERT_EQ(find.exit, 0) << find.err;
    const QStringList files = QString::fromStdString(find.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QSet<QString> lower;
    for (const QString& f : files)
        lower << f.toLower();
    int judged = 0;
    for (const QString& f : files) {
        const QString name = f.section(QLatin1Char('/'), -1);
        const QString base = f.left(f.size() - name.size()) + name.section(QLatin1Char('.'), 0, 0);
        if (name.section(QLatin1Char('.'), 1).toLower() == QLatin1String("dsc") &&
            (lower.contains(base.toLower() + QStringLiteral(".hhh")) ||
             lower.contains(base.toLower() + QStringLiteral(".h00002"))))
            ++judged;
    }
    // cam1, KNOWN, sect, both, UP and m have descriptors with an index; old
    // is the older set.
    EXPECT_EQ(judged, 6);
    for (const QString& o : expected) {
        bool present = false;
        for (const QString& f : files)
            present |= f.section(QLatin1Char('.'), 0, 0).replace(QLatin1Char('$'), QLatin1Char(' ')).replace(
                           QLatin1Char('@'), QLatin1Char(' ')) == o;
        EXPECT_TRUE(present) << o.toStdString();
    }
}

TEST(Harnwick, ASecondRunWhileOneRunsWalksNothing)
{
    ensureApp();
    Home home;
    NoticeReader reader;
    // The first run is held inside a folder it cannot finish quickly: a
    // named lock stands in for it (the instance claim itself).
    mrv::platform::NamedMutex running("monitor.harnwick", mrv::platform::NamedMutex::Holders::Owner);
    ASSERT_TRUE(running.tryLock());
    QDir().mkpath(home.path(QStringLiteral("tree")));
    ASSERT_TRUE(touch(home.path(QStringLiteral("tree/x.dsc"))));
    ASSERT_TRUE(touch(home.path(QStringLiteral("tree/x.hhh"))));
    MonitorProcess second("harnwick", {home.path(QStringLiteral("tree"))});
    EXPECT_EQ(second.wait(), 0);
    auto item = reader.next(std::chrono::seconds(10));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QStringLiteral("The monitor is running already; this start ends."));
    EXPECT_FALSE(reader.next(std::chrono::milliseconds(500)));
    running.unlock();
}

} // namespace

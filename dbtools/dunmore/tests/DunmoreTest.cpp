// The backup program run as the service runs it, on a real database file.
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using mrv::brennix::SqlConnection;

class Dunmore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        db_ = home_.filePath("vureda.ddd");
        QString error;
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(db_, &error)) << error.toStdString();
        SqlConnection c;
        ASSERT_TRUE(c.open(db_, &error)) << error.toStdString();
        QSqlQuery q(c.database());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into prms (nm, val) values ('k%1', 'Ä%1')").arg(i)));
    }
    int run(const QString& argument)
    {
        QProcess p;
        p.start(QStringLiteral(DUNMORE_PATH), {argument});
        EXPECT_TRUE(p.waitForFinished(60000));
        out_ = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QStringList backups() const
    {
        return QDir(home_.filePath("backup")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void makeOld(const QString& name)
    {
        QDir().mkpath(home_.filePath("backup"));
        QFile f(home_.filePath("backup/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir home_;
    QString db_;
    QByteArray out_;
};

TEST_F(Dunmore, KeepsAtMostTheCopiesAskedForAndTheCopyHoldsTheRows)
{
    makeOld("vureda20240103000000.dddbackup");
    makeOld("vureda20240101000000.dddbackup");
    makeOld("vureda20240102000000.dddbackup");
    makeOld("notes.txt"); // not a backup: never counted nor deleted
    ASSERT_EQ(run(db_ + "#2"), 0);
    EXPECT_TRUE(out_.isEmpty());
    const QStringList files = backups();
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    EXPECT_EQ(files[0], "notes.txt");
    EXPECT_EQ(files[1], "vureda20240103000000.dddbackup");
    const QString copy = home_.filePath("backup/" + files[2]);
    EXPECT_TRUE(QFileInfo(copy).fileName().contains(QRegularExpression("^vureda\\d{14}\\.dddbackup$")));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    SqlConnection c;
    ASSERT_TRUE(c.open(copy));
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("select nm, val from prms where nm like 'K%' order by nm"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    EXPECT_EQ(rows, (QStringList{"k0=Ä0", "k1=Ä1", "k2=Ä2"}));
}

TEST_F(Dunmore, FailuresEndSilentlyWithNothingLeftBehind)
{
    struct Case {
        const char* what;
        QString argument;
    };
    const Case cases[] = {
        {"no count", db_},
        {"count not a number", db_ + "#ten"},
        {"count zero", db_ + "#0"},
        {"no database", home_.filePath("missing.ddd") + "#3"},
        {"not a database", home_.filePath("notes.txt") + "#3"},
    };
    QFile notes(home_.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain text, not a database");
    notes.close();
    for (const Case& c : cases) {
        EXPECT_NE(run(c.argument), 0) << c.what;
        EXPECT_TRUE(out_.isEmpty()) << c.what;
        for (const QString& f : backups())
            EXPECT_FALSE(f.endsWith(".dddbackup") || f.endsWith(".part")) << c.what << ": " << f.toStdString();
    }
}

} // namespace

#pragma once
// What the tests of the desktop programs share: the one application object
// (offscreen unless the environment says otherwise), a private installation
// made as "mrvtool db init" makes one, message boxes that answer as told and
// keep what they showed, the program's connection, runs of the installation's
// mrvtool, the user log's entries, recordings of a test pattern, and whether a
// grabbed window shows content. Waits go through spinUntil (QtTestLoop.h).
#include "QtTestLoop.h"

#include "mrvlang/mdl_ml.h"
#include "desktoptest/ScriptedBoxes.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "security/LoginPassword.h"

#include "mrv/platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <mrv/test/QtProgramOutput.h>
#include <mrv/test/TestPaths.h>

// Texts in test messages as text.
// One printer of texts for every test header that brings one.
#ifndef MRV_TEST_PRINT_QSTRING
#define MRV_TEST_PRINT_QSTRING
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
#endif

namespace mrv::desktoptest {

using mrv::testpeers::spinUntil;

// The test program's one QApplication; lives for the whole program.
inline QApplication& ensureApp()
{
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

// Whether the user-log viewer shows a written entry whole: its event number
// has a text, and that text has a place (%1, %2 ...) for each tab-separated
// part of the entry, no more and no fewer. `line` is "<id> <text>", as the
// tests keep the entries they catch.
inline ::testing::AssertionResult userLogEntryShows(const QString& line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    bool ok = false;
    const std::int32_t id = line.left(space).toInt(&ok);
    if (!ok)
        return ::testing::AssertionFailure() << "no event number in " << line.toStdString();
    // Text number from data: the event number of the log line the test reads.
    const QString message = mrv::lang::mdl_ml::GetTextOrEnglish(id);
    const QString entry = space < 0 ? QString() : line.mid(space + 1);
    const qsizetype parts = entry.isEmpty() ? 0 : entry.count(QLatin1Char('\t')) + 1;
    qsizetype places = 0;
    while (message.contains(QLatin1Char('%') + QString::number(places + 1)))
        ++places;
    if (message.isEmpty() || places != parts)
        return ::testing::AssertionFailure() << "event " << id << " \"" << message.toStdString() << "\" for "
                                             << parts << " parts: " << entry.toStdString();
    return ::testing::AssertionSuccess();
}

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

// A private installation (MORVANE_HOME while it lives): the shared database
// made as "mrvtool db init" makes it and registered in the registry, the
// default language texts, the login switch USRS, the folders the programs
// use; the process's message boxes scripted.
class TestHome {
public:
    // usrs: the USRS row's value, or nullptr for none; registerFile: the
    // database named by the registry's FILE value.
    explicit TestHome(const char* usrs = "0", bool registerFile = true)
    {
        ensureApp();
        ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
        for (const char* sub : {"registry", "lang", "tmp", "log", "run", "rec"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        QString error;
        EXPECT_TRUE(mrv::brennix::SharedDatabase::create(dbPath(), &error)) << error.toStdString();
        EXPECT_TRUE(mrv::lang::installDefaultTexts(nullptr, &error)) << error.toStdString();
        if (registerFile)
            mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", dbPath().toStdString());
        exec("delete from prms where nm='USRS'");
        if (usrs)
            exec(mrv::brennix::Sql("insert into prms (nm,val) values ('USRS',?)") << QString::fromLatin1(usrs));
    }
    ~TestHome()
    {
        mrv::lang::mdl_ml::FreeLanguage();
        ::unsetenv("MORVANE_HOME");
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString dbPath() const { return dir.filePath("vureda.ddd"); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The program's own connection (its global one, or the one a test hands
    // the windows) opened on the home's database, as the program's start
    // opens it.
    ::testing::AssertionResult openConnection(mrv::brennix::C_DBConnection& db) const
    {
        QString error;
        if (db.ADODBConnection()->open(dbPath(), &error))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cannot open " << dbPath().toStdString() << ": " << error.toStdString();
    }

    // The program's user log opened as its start opens it, with logins on:
    // the entries go to this home's log/ folder, and userLogIds() reads them
    // once the test has closed it (CloseUserLog).
    ::testing::AssertionResult openUserLog() const
    {
        mrv::userlog::gbl_funcs::UserLog().setEnabled(true);
        QString error;
        if (mrv::userlog::gbl_funcs::OpenUserLog(&error) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cannot open the user log: " << error.toStdString();
    }

    // The user-log writer to hand the program's windows: each entry kept in
    // `log` as "<id> <text>".
    std::function<void(std::int32_t, const QString&)> userLogWriter()
    {
        return [this](std::int32_t id, const QString& text) { log << QStringLiteral("%1 %2").arg(id).arg(text); };
    }
    // Every kept entry shows whole in the user-log viewer.
    void expectUserLogShows() const
    {
        for (const QString& line : log)
            EXPECT_TRUE(userLogEntryShows(line));
    }

    // Rows of a query on a connection of its own, fields joined by "|".
    QStringList rows(const QString& sql) const
    {
        mrv::brennix::C_DBConnection db;
        QString error;
        db.ADODBConnection()->open(dbPath(), &error);
        QStringList out;
        QSqlQuery q(db.ADODBConnection()->database());
        q.exec(sql);
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << fields.join('|');
        }
        db.CloseDB();
        return out;
    }
    void exec(const mrv::brennix::Sql& sql) const
    {
        mrv::brennix::C_DBConnection db;
        QString error;
        db.ADODBConnection()->open(dbPath(), &error);
        EXPECT_EQ(db.Execute(sql), 0) << sql.text().toStdString();
        db.CloseDB();
    }
    // A user with a password and a privilege mask ("root": its password).
    void addUser(const QString& name, const QString& password, std::int32_t rtm = 0) const
    {
        mrv::brennix::C_DBConnection db;
        QString error;
        db.ADODBConnection()->open(dbPath(), &error);
        EXPECT_EQ(mrv::brennix::LoginPassword::SetPassword(db, name, password, &error), 0) << error.toStdString();
        if (name != QLatin1String("root")) {
            EXPECT_EQ(db.Execute(mrv::brennix::Sql("update sc set rtm=? where cod=?") << rtm << name), 0);
        }
        db.CloseDB();
    }

    // The environment of the installation's programs.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MORVANE_HOME", dir.path());
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    // mrvtool with `args`, `input` on its standard input.
    ToolRun tool(const QStringList& args, const QByteArray& input = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QString(mrv::test::program("mrvtool")), args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        return {p.exitCode(), out, QString::fromUtf8(mrv::test::keepStandardError(p))};
    }
    // The event ids of this month's user log, in file order.
    QList<int> userLogIds() const
    {
        QList<int> ids;
        const ToolRun r = tool({"userlog", "dump"});
        for (const QString& line : r.out.split('\n'))
            if (line.startsWith("entry="))
                ids << line.mid(6).section('\t', 0, 0).toInt();
        return ids;
    }
    // A recording of `seconds` of a test pattern written by "mrvtool rec
    // write" into rec/; its descriptor path, or empty when ffmpeg is missing.
    // No B-frames, as cameras send: each frame shows when it is decoded.
    QString makeRecording(const QString& name, int seconds = 1) const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            return {};
        const QString clip = path(name + QStringLiteral(".h264"));
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t",
                  QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-bf", "0", "-f", "h264", clip});
        ff.waitForFinished(120000);
        EXPECT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();
        const QString base = path(QStringLiteral("rec/") + name);
        const ToolRun w = tool({"rec", "write", base, "--from", clip, "--format", "h264", "--fps", "10"});
        EXPECT_EQ(w.code, 0) << w.err.toStdString();
        return base + QStringLiteral(".dsc");
    }
    // The installed English texts with `texts` put in for their numbers, as a
    // translator would change the file: the next language load reads them.
    void changeTexts(const QHash<std::int32_t, QString>& texts) const
    {
        const QString file = path(QString::fromLatin1(mrv::lang::kDefaultLanguageFile));
        QHash<std::int32_t, QString> all;
        QString error;
        EXPECT_TRUE(mrv::lang::readTextsFile(file, &all, &error)) << error.toStdString();
        all.insert(texts);
        QByteArray bytes;
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            bytes += QByteArray::number(it.key()) + '\t' +
                     QString(it.value())
                         .replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                         .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                         .toUtf8() + '\n';
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
    }
    // changeTexts, then the texts loaded from the home's database as a
    // program's start loads them.
    void loadChangedTexts(const QHash<std::int32_t, QString>& texts) const
    {
        changeTexts(texts);
        mrv::brennix::C_DBConnection db;
        QString error;
        EXPECT_TRUE(openConnection(db));
        EXPECT_EQ(mrv::lang::mdl_ml::LoadLanguage(db, &error), 0) << error.toStdString();
    }

    QTemporaryDir dir;
    ScriptedBoxes boxes;
    QStringList log; // the user-log entries of userLogWriter()
};

// What a grabbed picture shows in `part` (the whole picture by default):
// its distinct colours and light pixels, counted on every second pixel, and
// whether any line of it is not one colour (something drawn, whatever the

// Closes each modal window as soon as it shows while `during` runs, as a
// person who answers none of them would (a login window nobody fills in),
// and gives how many it closed.
inline int closingModals(const std::function<void()>& during)
{
    int closed = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++closed;
            modal->close();
        }
    });
    answer.start();
    during();
    answer.stop();
    return closed;
}

// font; a background that changes only from line to line draws nothing).
struct GrabContent {
    int colours = 0;
    int light = 0;
    bool drawn = false;
};

inline GrabContent grabContent(const QImage& image, const QRect& part = {})
{
    GrabContent c;
    const QRect r = (part.isNull() ? image.rect() : part).intersected(image.rect());
    QSet<QRgb> colours;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (x > r.left() && p != image.pixel(r.left(), y))
                c.drawn = true;
            if ((x - r.left()) % 2 == 0 && (y - r.top()) % 2 == 0) {
                colours.insert(p);
                if (qGray(p) > 200)
                    ++c.light;
            }
        }
    c.colours = static_cast<int>(colours.size());
    return c;
}

} // namespace mrv::desktoptest

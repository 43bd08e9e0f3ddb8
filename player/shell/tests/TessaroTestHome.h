/*
 * Builds a throwaway installation in a temporary folder and points MORVANE_HOME at it, for the
 * player started inside the test program and for mrvtool run as a child process. PlayerHome must
 * be built before start() is called and must outlive the player's windows: its constructor fills
 * the database and takes over the message boxes, its destructor gives the process-wide state back.
 * Its database helpers open and close a connection of their own on each call, while the user log
 * and the recordings go through the tool.
 */
#pragma once
// A private installation for the player's tests: the shared database made
// as "mrvtool db init" makes it and registered in the registry, the default
// texts, a root password, two cameras, and message boxes that record what
// they were asked to show.
#include "tessaro/frmmain.h"
#include "tessaro/mdl_main.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "security/LoginPassword.h"

#include "mrv/platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Has to stay in the global namespace, where QString lives, because googletest finds printers by
// argument-dependent lookup. It makes failed comparisons show the text itself.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mrv::player::test {

inline constexpr const char* kRootPassword = "Root-Password-1";

inline void ensureApp()
{
    // QApplication keeps referring to argc and argv after its constructor returns, so they are
    // static.
    static int argc = 1;
    static char name[] = "tessaro_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so later calls do nothing. The platform is set
    // before the object is made, which is when Qt reads it, and the 0 lets a value already in the
    // environment win.
    if (!QApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv); // lives for the whole test program
    }
}

// Answers at once instead of opening a modal box, which would wait for a user who is not there.
class ScriptedBoxes : public mrv::login::MessageBoxes {
public:
    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                     QMessageBox::StandardButtons buttons) override
    {
        messages << text;
        // Only a question that offers Yes gets the scripted answer; any other box is acknowledged
        // with Ok.
        if (buttons & QMessageBox::Yes)
            return answer;
        return QMessageBox::Ok;
    }
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::No;
};

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

// Only one may be alive at a time, since the environment variable and the message box handler
// belong to the whole process.
class PlayerHome {
public:
    // usrs: the USRS row's value, or nullptr for none.
    explicit PlayerHome(const char* usrs = "0")
    {
        ensureApp();
        mdl_main::ResetForTests();
        ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
        // "rec" is needed by makeRecording, which has its sets written there.
        for (const char* sub : {"registry", "lang", "tmp", "log", "run", "rec"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        QString error;
        // EXPECT is used throughout because googletest's ASSERT macros return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(mrv::brennix::SharedDatabase::create(dbPath(), &error)) << error.toStdString();
        EXPECT_TRUE(mrv::lang::installDefaultTexts(nullptr, &error)) << error.toStdString();
        mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", dbPath().toStdString());
        mrv::brennix::C_DBConnection db;
        EXPECT_TRUE(db.ADODBConnection()->open(dbPath(), &error)) << error.toStdString();
        EXPECT_EQ(mrv::brennix::LoginPassword::SetPassword(db, QStringLiteral("root"),
                                                           QString::fromLatin1(kRootPassword), &error),
                  0)
            << error.toStdString();
        // Removed first, so that nullptr leaves no row and a value leaves exactly one.
        db.Execute("delete from prms where nm='USRS'");
        if (usrs)
            db.Execute(mrv::brennix::Sql("insert into prms (nm,val) values ('USRS',?)") << QString::fromLatin1(usrs));
        for (int cam = 1; cam <= 2; ++cam)
            db.Execute(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                       << cam << QStringLiteral("Camera %1").arg(cam));
        db.CloseDB();
        mrv::login::setMessageBoxes(&boxes);
    }
    ~PlayerHome()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            delete w;
        mdl_main::ResetForTests();
        // The handler points at `boxes`, which is destroyed right after this body, so it must be
        // withdrawn here.
        mrv::login::setMessageBoxes(nullptr);
        mrv::lang::mdl_ml::FreeLanguage();
        ::unsetenv("MORVANE_HOME");
    }
    QString dbPath() const { return dir.filePath("vureda.ddd"); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // One string per row, its fields joined by '|' and a null written as NULL: an id 0 with a null
    // file reads "0|NULL", with an empty file "0|".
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
    // A user with a password and a privilege mask.
    void addUser(const QString& name, const QString& password, std::int32_t rtm) const
    {
        mrv::brennix::C_DBConnection db;
        QString error;
        db.ADODBConnection()->open(dbPath(), &error);
        // The password comes before the mask, because an SQL update on a user who has no row
        // changes nothing and still succeeds.
        EXPECT_EQ(mrv::brennix::LoginPassword::SetPassword(db, name, password, &error), 0) << error.toStdString();
        EXPECT_EQ(db.Execute(mrv::brennix::Sql("update sc set rtm=? where cod=?") << rtm << name), 0);
        db.CloseDB();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MORVANE_HOME", dir.path());
        // Replaces any value already set, unlike ensureApp(), so that child programs open no real
        // windows.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    ToolRun tool(const QStringList& args, const QByteArray& input = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(MRVTOOL_PATH), args);
        p.write(input);
        // Gives the child its end of input; a program reading to the end would otherwise hang
        // until the time limit.
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The event ids of this month's user log, in file order.
    QList<int> userLogIds() const
    {
        QList<int> ids;
        const ToolRun r = tool({"userlog", "dump"});
        // A line starting "entry=159" and a tab gives 159: mid(6) drops "entry=" and section()
        // keeps what stands before the first tab. Other lines are skipped.
        for (const QString& line : r.out.split('\n'))
            if (line.startsWith("entry="))
                ids << line.mid(6).section('\t', 0, 0).toInt();
        return ids;
    }
    // A recording of `seconds` of a test pattern written by mrvtool rec
    // write; its descriptor path, or empty when ffmpeg is missing.
    QString makeRecording(const QString& name, int seconds = 1) const
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            return {};
        const QString clip = path(name + QStringLiteral(".h264"));
        QProcess ff;
        // Ten pictures a second, so the default single second gives the 10 frames of 320x240 that
        // tests count on. The --fps passed to the tool below must match this rate.
        ff.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t",
                  QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10", "-f", "h264", clip});
        ff.waitForFinished(120000);
        EXPECT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();
        const QString base = path(QStringLiteral("rec/") + name);
        const ToolRun w = tool({"rec", "write", base, "--from", clip, "--format", "h264", "--fps", "10"});
        EXPECT_EQ(w.code, 0) << w.err.toStdString();
        return base + QStringLiteral(".dsc");
    }

    // Declared before `boxes` and so destroyed after it; QTemporaryDir then removes the folder
    // with all that the test wrote.
    QTemporaryDir dir;
    ScriptedBoxes boxes;
};

// A standard input holding `text` for the start's "-" fields.
class Input {
public:
    // The stream reads straight from the buffer of bytes_, so that member must stay unchanged
    // while the stream is open.
    explicit Input(const QByteArray& text) : bytes_(text) { file_ = fmemopen(bytes_.data(), bytes_.size(), "r"); }
    ~Input()
    {
        if (file_)
            std::fclose(file_);
    }
    std::FILE* get() const { return file_; }

private:
    QByteArray bytes_;
    std::FILE* file_ = nullptr;
};

inline int start(const QStringList& items, const QByteArray& input = {})
{
    // Closed as soon as this function returns, so the input can be read only while Main runs.
    Input in(input);
    return mdl_main::Main(QStringList{QStringLiteral("tessaro")} + items, in.get());
}

} // namespace mrv::player::test

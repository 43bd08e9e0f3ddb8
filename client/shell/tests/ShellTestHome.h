#pragma once
// A private installation for the shell's tests: the shared database made as
// "mrvtool db init" makes it and registered in the registry, the default
// language texts, message boxes and the users' steps scripted.
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/gbl_main.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"

#include "mrv/platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// Texts in test messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mrv::client::shell::test {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "caldrix_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv); // lives for the whole test program
    }
}

// Message boxes that record their texts and answer questions as told.
class ScriptedBoxes : public mrv::login::MessageBoxes {
public:
    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                     QMessageBox::StandardButtons buttons) override
    {
        if (buttons & QMessageBox::Yes) {
            questions << text;
            return answer ? QMessageBox::Yes : QMessageBox::No;
        }
        messages << text;
        return QMessageBox::Ok;
    }
    QStringList messages;
    QStringList questions;
    bool answer = true;
};

class ShellHome {
public:
    // usrs: the USRS row's value, or nullptr for none.
    explicit ShellHome(const char* usrs = "0", bool registerFile = true)
    {
        ensureApp();
        gbl_main::ResetForTests();
        frmSplash::setSequencePause(0);
        ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
        for (const char* sub : {"registry", "lang", "tmp", "log", "run"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        QString error;
        EXPECT_TRUE(mrv::brennix::SharedDatabase::create(dbPath(), &error)) << error.toStdString();
        EXPECT_TRUE(mrv::lang::installDefaultTexts(nullptr, &error)) << error.toStdString();
        if (registerFile)
            mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", dbPath().toStdString());
        mrv::brennix::C_DBConnection db;
        EXPECT_TRUE(db.ADODBConnection()->open(dbPath(), &error)) << error.toStdString();
        db.Execute("delete from prms where nm='USRS'");
        if (usrs)
            db.Execute(mrv::brennix::Sql("insert into prms (nm,val) values ('USRS',?)") << QString::fromLatin1(usrs));
        for (int cam = 1; cam <= 6; ++cam)
            db.Execute(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                       << cam << QStringLiteral("Camera %1").arg(cam));
        db.Execute("insert into netzemb (cod,nm) values (1,'Door')");
        db.CloseDB();

        mrv::login::setMessageBoxes(&boxes);
    }
    ~ShellHome()
    {
        gbl_main::ResetForTests();
        mrv::login::setMessageBoxes(nullptr);
        mrv::lang::mdl_ml::FreeLanguage();
        ::unsetenv("MORVANE_HOME");
    }
    QString dbPath() const { return dir.filePath("vureda.ddd"); }
    // A second connection for looking at what the client wrote.
    QStringList rows(const QString& sql)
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
    void exec(const QString& sql)
    {
        mrv::brennix::C_DBConnection db;
        QString error;
        db.ADODBConnection()->open(dbPath(), &error);
        db.Execute(sql);
        db.CloseDB();
    }

    QTemporaryDir dir;
    ScriptedBoxes boxes;
    QStringList& messages = boxes.messages;
    QStringList& questions = boxes.questions;
    bool& answer = boxes.answer;
};

// The database open and the main window loaded, as the start leaves them.
inline frmMain* startMainWindow(ShellHome& home)
{
    gbl_main::State().databasePath = home.dbPath();
    EXPECT_EQ(gbl_main::OpenDatabase(), 0);
    EXPECT_EQ(mrv::lang::mdl_ml::LoadLanguage(gbl_main::Db()), 0);
    auto* main = new frmMain;
    main->resize(1200, 900);
    main->show();
    return main;
}

} // namespace mrv::client::shell::test

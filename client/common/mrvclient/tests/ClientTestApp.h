#pragma once
// The test program's one application object (offscreen) and a private
// installation folder with a fresh shared database.
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace mrv::client::test {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "mrvclient_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv); // lives for the whole test program
    }
}

class ClientHome {
public:
    ClientHome()
    {
        ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
        QDir(dir.path()).mkpath(QStringLiteral("registry"));
    }
    ~ClientHome()
    {
        db.CloseDB();
        ::unsetenv("MORVANE_HOME");
    }
    void openDatabase()
    {
        QString error;
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(dir.filePath("vureda.ddd"), &error)) << error.toStdString();
        ASSERT_TRUE(db.ADODBConnection()->open(dir.filePath("vureda.ddd"), &error)) << error.toStdString();
    }
    QTemporaryDir dir;
    mrv::brennix::C_DBConnection db;
};

} // namespace mrv::client::test

#pragma once
// The scheduler's tests: a private installation with a root password and
// two cameras, the scheduler's state forgotten before and after each test,
// and the start with its standard input.
#include "desktoptest/DesktopTest.h"

#include "mrvscheduler/frmmainb.h"
#include "mrvscheduler/main_mdl.h"

#include "database/CGlobal.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

namespace mrv::scheduler::test {

inline constexpr const char* kRootPassword = "Root-Password-1";

class SchedulerHome : public mrv::desktoptest::TestHome {
public:
    explicit SchedulerHome(const char* usrs = "0") : TestHome(usrs)
    {
        main_mdl::ResetForTests();
        mrv::brennix::CGlobal::setGlobalVersion(70);
        addUser(QStringLiteral("root"), QString::fromLatin1(kRootPassword));
        for (int cam = 1; cam <= 2; ++cam)
            exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                 << cam << QStringLiteral("Camera %1").arg(cam));
    }
    ~SchedulerHome()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const auto& w : windows)
            delete w.data();
        main_mdl::ResetForTests();
    }
    // The shared connection opened on the installation's database, local.
    mrv::brennix::C_DBConnection& openDb()
    {
        auto& db = main_mdl::Db();
        EXPECT_TRUE(openConnection(db));
        return db;
    }
};

inline int start(const QStringList& items, const QByteArray& input = {})
{
    QByteArray bytes = input;
    std::FILE* in = fmemopen(bytes.data(), static_cast<size_t>(bytes.size()), "r");
    const int r = main_mdl::Main(QStringList{QStringLiteral("scheduler")} + items, in);
    if (in)
        std::fclose(in);
    return r;
}

} // namespace mrv::scheduler::test

#pragma once
// The client's tests: a private installation with six cameras (on a closed
// loopback port) and an I/O device, the client's state forgotten before and after each test, and the
// main window as the start leaves it.
#include "desktoptest/DesktopTest.h"

#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/gbl_main.h"

#include "mrvclient/CameraTables.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

namespace mrv::client::shell::test {

using mrv::desktoptest::ensureApp;

class ShellHome : public mrv::desktoptest::TestHome {
public:
    // usrs: the USRS row's value, or nullptr for none.
    explicit ShellHome(const char* usrs = "0", bool registerFile = true) : TestHome(usrs, registerFile)
    {
        gbl_main::ResetForTests();
        frmSplash::setSequencePause(0);
        // The start's version: records are read with this generation's columns.
        mrv::client::modVersion::SetAppVersion();
        for (int cam = 1; cam <= 6; ++cam)
            exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc,brnd,ip,port) values (?,?,'','AXIS','127.0.0.1',1)")
                 << cam << QStringLiteral("Camera %1").arg(cam));
        exec("insert into netzemb (cod,nm,brnd,mdl,ip,port) values (1,'Door','MOXA','ioLogik E1210','127.0.0.1',1)");
    }
    ~ShellHome() { gbl_main::ResetForTests(); }

    QStringList& messages = boxes.messages;
    QStringList& questions = boxes.questions;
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

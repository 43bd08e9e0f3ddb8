// The device viewer: opening a stored device, the state stream with the
// device's login kept out of its address, the connection entries of the
// user log, output writes to the suite's virtual module, docking and the
// window's layout.
#include "DevicesHome.h"
#include "InlineModule.h"

#include "devices/frmDevViewer.h"

#include "camerapages/frmActivations.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"

#include "EbberstonService.h"
#include "mrv/vzemb/SharedBlock.h"

#include "Quillon/C_IODevice.h"
#include "mrv/netzemb/MRVNetZEMBControl.h"
#include "mrvwindows/ShellWindow.h"
#include "mrv/test/TestPaths.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTreeWidget>

using devtest::DevicesHome;
using devtest::InlineModule;
using mrv::client::frmDevViewer;

namespace {

// Creates a viewer wired to the home and opens the device at once. The log writer and the
// connection are set first so that they are in place when ShowDevice runs. Its return value goes
// out through `result`: 0 for an opened device, -1 for an unknown one.
std::unique_ptr<frmDevViewer> open(DevicesHome& home, int cod, std::int16_t* result)
{
    auto w = std::make_unique<frmDevViewer>();
    w->writeUserLog = home.userLogWriter();
    w->setDBConn(&home.db);
    *result = w->ShowDevice(static_cast<std::int16_t>(cod));
    return w;
}

// Separates two ways of showing nothing: an id that isn't stored fails with -1, while a stored
// device of another make opens with its title but without a stream address.
TEST(DevViewer, AnUnknownDeviceOpensNothing)
{
    DevicesHome home;
    std::int16_t result = 0;
    auto w = open(home, 42, &result);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(w->stateControl()->isPlaying());
    // A make the viewer does not drive opens with empty trees.
    home.device(5, QStringLiteral("Other"), QStringLiteral("X1"), 1, QStringLiteral("u"), QStringLiteral("p"),
                QStringLiteral("ACME"));
    auto other = open(home, 5, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(other->windowTitle(), QStringLiteral("Other"));
    EXPECT_TRUE(other->stateControl()->URL().isEmpty());
    // All eight bits of the first byte are set here, yet no input node may appear for this make.
    other->UpdateInputs(QStringLiteral("255"));
    EXPECT_EQ(other->tvwInputs->topLevelItemCount(), 0);
}

// Follows one viewer through a connection, a loss, a reconnection and the close, checking the
// address, the pictures and the log at each stage.
TEST(DevViewer, TheStateStreamCarriesTheLoginApartFromTheAddress)
{
    DevicesHome home;
    // A password that would end the user information of an address.
    const QString password = QStringLiteral("se@cret:/x");
    // The module listens on its own port with the same login as the stored device, so a connection
    // proves that the characters of the password arrived unchanged.
    InlineModule module("op", password.toStdString());
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), module.port(), QStringLiteral("op"),
                password);
    std::int16_t result = -1;
    auto w = open(home, 2, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(w->Cod, 2);
    EXPECT_EQ(w->stateControl()->URL(),
              QStringLiteral("http://127.0.0.1:%1/cgi-bin/io/states.cgi").arg(module.port()));
    EXPECT_EQ(w->stateControl()->Username(), QStringLiteral("op"));
    EXPECT_EQ(w->stateControl()->Password(), password);
    EXPECT_EQ(w->inputsTag(), QStringLiteral("-1-1"));

    // A record pushed before the stream is open would have no reader, so the test waits for the
    // stream first.
    ASSERT_TRUE(devtest::spin([&] { return module.openStreams() == 1; }));
    for (const std::string& head : module.heads())
        EXPECT_EQ(head.find("se@cret"), std::string::npos) << "the password travels only in the login header";
    // Each list holds decimal bytes, eight ports to a byte, lowest bit first. Input byte 0 = 4 is
    // bit 2, so port 2; output byte 1 = 16 is bit 4, so port 8 + 4 = 12.
    module.push("4,0", "0,16");
    ASSERT_TRUE(devtest::spin([&] { return w->connected(); }));
    EXPECT_EQ(frmDevViewer::picture(w->inputNode(QStringLiteral("D0000P0002"))), 3);
    EXPECT_EQ(frmDevViewer::picture(w->outputNode(QStringLiteral("D0001P0012"))), 7);
    module.push("0,0", "0,0");
    // The input's picture goes from 3 to 2 when its bit clears.
    ASSERT_TRUE(devtest::spin([&] { return frmDevViewer::picture(w->inputNode(QStringLiteral("D0000P0002"))) == 2; }));
    // Two records have arrived by now but there is one entry: the log follows the connection, not
    // the records.
    EXPECT_EQ(home.log, QStringList{QStringLiteral("5075 Net-ZEMB\tDoor")}) << "once per connection";

    // A lost stream disables the trees and is logged once; the control
    // comes back by itself, and its first record is logged again.
    w->stateControl()->setReconnectBackoff(50, 200);
    module.dropStreams();
    ASSERT_TRUE(devtest::spin([&] { return !w->connected(); }));
    EXPECT_FALSE(w->tvwInputs->isEnabled());
    EXPECT_NE(w->inputNode(QStringLiteral("D0000P0002")), nullptr) << "the nodes stay while disabled";
    ASSERT_TRUE(devtest::spin([&] { return module.openStreams() == 1; }));
    module.push("1,0", "0,0");
    ASSERT_TRUE(devtest::spin([&] { return w->connected(); }));
    EXPECT_TRUE(w->tvwInputs->isEnabled());
    w->close();
    // Two pairs: 5075 for the first record of each connection, 5076 once for the lost stream and
    // once for closing while connected.
    EXPECT_EQ(home.log, (QStringList{QStringLiteral("5075 Net-ZEMB\tDoor"), QStringLiteral("5076 Net-ZEMB\tDoor"),
                                     QStringLiteral("5075 Net-ZEMB\tDoor"), QStringLiteral("5076 Net-ZEMB\tDoor")}));
    EXPECT_FALSE(w->stateControl()->isPlaying());
}

// The module expects another password than the one stored, so the login fails and no state record
// arrives.
TEST(DevViewer, AViewerThatNeverConnectedLogsNothing)
{
    DevicesHome home;
    InlineModule module("op", "wrong");
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), module.port(), QStringLiteral("op"),
                QStringLiteral("pw"));
    std::int16_t result = -1;
    auto w = open(home, 2, &result);
    ASSERT_EQ(result, 0);
    // Waits for both signs: the request has reached the module, and the viewer has disabled its
    // trees.
    ASSERT_TRUE(devtest::spin([&] { return !module.heads().empty() && !w->tvwInputs->isEnabled(); }));
    // Neither a reported break nor the close may write an entry, because there was no connection
    // entry for them to answer.
    w->OnConnectionBroken();
    w->close();
    EXPECT_TRUE(home.log.isEmpty()) << home.log.join(QLatin1Char('\n')).toStdString();
}

// A virtual module whose service does not run: the viewer says under its
// trees why they are empty, and the text goes once a state comes.
TEST(DevViewer, AModuleWhoseServiceDoesNotAnswerSaysSo)
{
    DevicesHome home;
    // Finds a port where nothing listens: the probe lets the system choose a free one, and leaving
    // the block closes it again.
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    home.device(3, QStringLiteral("Module"), QStringLiteral("Morvane Virtual ZEMB"), closed, QStringLiteral("root"),
                QStringLiteral("yoft"), QStringLiteral("MORVANE"));
    std::int16_t result = -1;
    auto w = open(home, 3, &result);
    ASSERT_EQ(result, 0);
    // isHidden looks at the label's own state. The window has not been shown, so isVisible would
    // be false whatever the label does.
    ASSERT_TRUE(devtest::spin([&] { return !w->lblNoState->isHidden(); }));
    EXPECT_EQ(w->lblNoState->text(), mrv::lang::mdl_ml::GetTextOrEnglish(21977));
    // Under the trees, whole, inside the window.
    const QRect text = w->lblNoState->geometry();
    EXPECT_GE(text.top(), w->tvwInputs->geometry().bottom());
    // The text wraps, so its height must be at least what its width calls for, or the last lines
    // would be cut off.
    EXPECT_GE(text.height(), w->lblNoState->heightForWidth(text.width()));
    EXPECT_TRUE(w->rect().contains(text));
    EXPECT_GT(w->tvwInputs->height(), 0);
    w->close();

    InlineModule module("op", "pw");
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), module.port(), QStringLiteral("op"),
                QStringLiteral("pw"));
    auto door = open(home, 2, &result);
    ASSERT_EQ(result, 0);
    // The failure is reported by hand to bring up the text, while the real stream goes on to
    // connect and its first record has to hide it again.
    door->OnConnectionFailed();
    ASSERT_FALSE(door->lblNoState->isHidden());
    ASSERT_TRUE(devtest::spin([&] { return module.openStreams() == 1; }));
    module.push("4,0", "0,16");
    ASSERT_TRUE(devtest::spin([&] { return door->connected(); }));
    EXPECT_TRUE(door->lblNoState->isHidden());
    door->close();
}

// The suite's virtual module: the real module service on loopback, with its
// own login.
class VirtualModule : public ::testing::Test {
protected:
    // Starts the service and then opens the shared block, through which the tests see and change
    // the module's state without going over HTTP.
    void SetUp() override
    {
        mrv::vzemb::ModuleSettings settings;
        // Port 0 lets the system choose a free port; the test asks the service for the one it got.
        settings.port = 0;
        settings.bind = "127.0.0.1";
        service_ = std::make_unique<mrv::ebberston::EbberstonService>(home_.dir.path().toStdString(), settings);
        ASSERT_TRUE(service_->Start());
        ASSERT_EQ(block_.Create(), 0);
    }
    void TearDown() override
    {
        // The block is closed and the service ended before the names are removed. Named events and
        // shared memory outlive the objects that opened them, so without the unlinking the next
        // test could meet old state.
        block_.Close();
        service_.reset();
        using mrv::vzemb::SharedBlock;
        for (const char* n : {SharedBlock::kInputEventName, SharedBlock::kOutputEventName})
            mrv::platform::NamedEvent::unlink(n);
        mrv::platform::SharedMemory::unlink(SharedBlock::kBlockName);
    }
    // Reads one output from a snapshot of the block, where outputs start at index 256. A failed
    // snapshot gives -1, so a wait for 0 or 1 can't be satisfied by it.
    int output(int n)
    {
        mrv::vzemb::SharedBlock::Block b{};
        return block_.Snapshot(b) ? b[static_cast<std::size_t>(256 + n)] : -1;
    }

    DevicesHome home_;
    std::unique_ptr<mrv::ebberston::EbberstonService> service_;
    mrv::vzemb::SharedBlock block_;
};

// Goes both ways: an input set in the block must reach the viewer's tree, and an activation
// clicked in the viewer must reach the block.
TEST_F(VirtualModule, StatesFollowTheModuleAndOutputsAreWritten)
{
    home_.device(3, QStringLiteral("Module"), QStringLiteral("Morvane Virtual ZEMB"), service_->httpPort(),
                 QStringLiteral("root"), QStringLiteral("yoft"), QStringLiteral("MORVANE"));
    // The row with id 4 is the input that the tree shows as D0001P0004.
    home_.exec(devtest::Sql("insert into vzembin (id,name,camid,devid,intype,innum,params) values (4,'Hall',-1,-1,0,0,'')"));
    home_.activation(3, QStringLiteral("Light"), 7);
    std::int16_t result = -1;
    auto w = open(home_, 3, &result);
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(devtest::spin([&] { return w->connected(); }));
    QTreeWidgetItem* hall = w->inputNode(QStringLiteral("D0001P0004"));
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(frmDevViewer::picture(hall), 2);
    // The change is written straight into the shared block, so the new picture shows that the
    // service noticed it and sent it on.
    ASSERT_EQ(block_.SetInput(4, 1), 0);
    ASSERT_TRUE(devtest::spin([&] { return frmDevViewer::picture(hall) == 3; }));

    // An activation text becomes the module's output write, with its login.
    QTreeWidgetItem* light = w->outputNode(QStringLiteral("D0001P0007"));
    ASSERT_NE(light, nullptr);
    w->ActClick(QStringLiteral("007ON"));
    // The block is checked first, then the picture: the write has to arrive at the module before
    // its new state can come back through the stream.
    ASSERT_TRUE(devtest::spin([&] { return output(7) == 1; }));
    ASSERT_TRUE(devtest::spin([&] { return frmDevViewer::picture(light) == 5; }));
    w->ActClick(QStringLiteral("007OFF"));
    ASSERT_TRUE(devtest::spin([&] { return output(7) == 0; }));
    // The field between the two tabs is empty, since the text was passed directly and no
    // activation name came with it; the menu test below finds "Siren ON" there.
    EXPECT_TRUE(home_.log.contains(QStringLiteral("5073 %1\t\tNet-ZEMB\tModule")
                                       .arg(mrv::lang::mdl_ml::GetTextOrEnglish(136))))
        << home_.log.join(QLatin1Char('\n')).toStdString();
}

// Takes a docked viewer through layout, alarm text, release, docking again and stretching. The
// exact sizes are compared, so a changed default size or toolbar height shows up here.
TEST(DevViewer, DockingStretchingAndLayout)
{
    DevicesHome home;
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), 1);
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    // The dock area is global while `area` is local, so the end of the test destroys the viewer
    // and then clears the pointer, in that order.
    mrv::windows::ShellWindow::setDockArea(&area);
    std::int16_t result = -1;
    auto w = open(home, 2, &result);
    ASSERT_EQ(result, 0);
    w->setChkTopSt(true);
    w->CropWnd();
    w->Show();
    EXPECT_EQ(w->size(), QSize(324, 277));
    // The trees share the 324 wide window in two halves of 162 and start 35 from the top, which
    // leaves 277 - 35 = 242 for their height.
    EXPECT_EQ(w->tvwInputs->geometry(), QRect(0, 35, 162, 277 - 35));
    EXPECT_EQ(w->tvwOutputs->geometry(), QRect(162, 35, 162, 277 - 35));
    EXPECT_EQ(w->Label2->x(), 163);

    // The alarm text takes the bottom line from the trees.
    w->ShowSens(QStringLiteral("Door open"), 0);
    EXPECT_TRUE(w->LblSen->isVisible());
    // The trees shrink by exactly the label's height, so text and nodes don't overlap.
    EXPECT_EQ(w->tvwInputs->height(), 277 - 35 - w->LblSen->height());

    QAction* fix = w->button(QStringLiteral("fix"));
    ASSERT_TRUE(fix->isChecked());
    // While docked the activations button is hidden and the stretch button offered.
    EXPECT_FALSE(w->button(QStringLiteral("activations"))->isVisible());
    EXPECT_TRUE(w->button(QStringLiteral("stretch"))->isVisible());
    fix->trigger(); // released: a floating window of its own
    EXPECT_FALSE(w->ChkTopSt());
    EXPECT_TRUE(w->frameWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
    fix->trigger();
    EXPECT_TRUE(w->ChkTopSt());
    // The window is first given another size; stretching must bring back 324 by 277.
    w->resize(500, 400);
    w->button(QStringLiteral("stretch"))->trigger();
    EXPECT_EQ(w->size(), QSize(324, 277));
    // Three entries for three clicks: release, dock, stretch. Docking through setChkTopSt at the
    // start wrote none.
    EXPECT_EQ(home.log, (QStringList{QStringLiteral("5078 %1\tNet-ZEMB\tDoor").arg(mrv::lang::mdl_ml::GetTextOrEnglish(506)),
                                     QStringLiteral("5077 %1\tNet-ZEMB\tDoor").arg(mrv::lang::mdl_ml::GetTextOrEnglish(506)),
                                     QStringLiteral("5077 StretchWindow\tNet-ZEMB\tDoor")}));
    w.reset();
    mrv::windows::ShellWindow::setDockArea(nullptr);
}

} // namespace

namespace {

// mrvtool iostate reads the stream as the viewer does: the login in the
// header only (a password holding "@"), one line per changing record.
TEST(DevViewer, MrvtoolIoStatePrintsEachRecord)
{
    DevicesHome home;
    InlineModule module("op", "a@b:c");
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), module.port(), QStringLiteral("op"),
                QStringLiteral("a@b:c"));
    QProcess tool;
    // The tool is a process of its own, so it gets its surroundings from the home's environment
    // and the database by path.
    tool.setProcessEnvironment(home.environment());
    tool.start(QString(mrv::test::program("mrvtool")),
               {"iostate", "--db", home.dbPath(), "--dev", "2", "--seconds", "15"});
    QByteArray out;
    // Reading takes the output out of the process, so each piece is appended to `out` and the
    // search covers the whole text so far. The text may arrive split over several reads.
    const auto saw = [&](const char* text) {
        return devtest::spin([&] {
            out += tool.readAllStandardOutput();
            return out.contains(text);
        });
    };
    ASSERT_TRUE(devtest::spin([&] { return module.openStreams() == 1; }));
    module.push("4,0", "0,16");
    ASSERT_TRUE(saw("state inputs=0400 outputs=0010\n"));
    module.push("5,128", "0,0");
    // The bytes are printed as two hex digits each: 5 and 128 become 0580, just as 4 and 0 gave
    // 0400 before.
    ASSERT_TRUE(saw("state inputs=0580 outputs=0000\n"));
    module.dropStreams();
    ASSERT_TRUE(saw("broken\n"));
    // The tool ends by itself after its 15 seconds; the much longer limit merely keeps a slow
    // machine from failing the test.
    ASSERT_TRUE(tool.waitForFinished(120000));
    out += tool.readAllStandardOutput();
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("connected=1\n")) << out.toStdString();
    // Two records were pushed, and the loss of the stream in between must not count as one.
    EXPECT_TRUE(out.endsWith("records=2\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("a@b")) << "no login in the tool's output";
    for (const std::string& head : module.heads())
        EXPECT_EQ(head.find("a@b"), std::string::npos);
    EXPECT_TRUE(module.got("GET /cgi-bin/io/states.cgi"));
}

} // namespace

namespace {

// An output's menu runs its activations through the hidden panel; a pulse's
// second half goes out after its length, and also when the viewer closes
// in between.
TEST(DevViewer, OutputMenusRunActivationsThroughThePanel)
{
    DevicesHome home;
    InlineModule module("op", "pw");
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), module.port(), QStringLiteral("op"),
                QStringLiteral("pw"));
    home.activation(2, QStringLiteral("Siren"), 12);
    // 3002012 is mode 3 with length 2 on output 12: on at once, off two seconds later.
    home.activation(2, QStringLiteral("Siren pulse"), 3002012);
    std::int16_t result = -1;
    auto w = open(home, 2, &result);
    ASSERT_EQ(result, 0);
    // Builds the output nodes by hand, without waiting for a record from the stream, so that there
    // is an item to open the menu on.
    w->UpdateOutputs(QStringLiteral("0,0"));
    w->tvwOutputs->setCurrentItem(w->outputNode(QStringLiteral("D0001P0012")));

    // Prepares the menu for the selected output and runs the entry with the given key. The ASSERT
    // leaves just the lambda, so after a failure the test itself goes on.
    const auto run = [&](const QString& key) {
        ASSERT_TRUE(w->PrepareMenu(w->tvwOutputs));
        w->DoMenuCommand(w->popupMenu()->FindItem(key));
    };
    run(QStringLiteral("ActivationON"));
    // The space after action=1 belongs to the request line and ends the number, so a longer value
    // would not match.
    ASSERT_TRUE(devtest::spin([&] { return module.got("GET /cgi-bin/io/writeoutput.cgi?dev=0&port=12&action=1 "); }));
    EXPECT_TRUE(home.log.contains(QStringLiteral("5073 %1\tSiren ON\tNet-ZEMB\tDoor")
                                      .arg(mrv::lang::mdl_ml::GetTextOrEnglish(136))))
        << home.log.join(QLatin1Char('\n')).toStdString();

    // The pulse: on now, off two seconds later.
    const auto count = [&](const char* part) {
        // The list is kept in a local so that begin and end belong to the same container. The
        // counts run on through the test, which is why the expected numbers rise from step to
        // step.
        const auto r = module.requests();
        return std::count_if(r.begin(), r.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    run(QStringLiteral("ActivationADV#1"));
    // The second match: the plain ON above already made the first.
    ASSERT_TRUE(devtest::spin([&] { return count("port=12&action=1 ") == 2; }));
    const auto on = std::chrono::steady_clock::now();
    ASSERT_TRUE(devtest::spin([&] { return count("port=12&action=0 ") == 1; }));
    // The clock starts when the test notices the on request, somewhat after it was sent, so 1.5
    // seconds are required instead of the full two.
    EXPECT_GE(std::chrono::steady_clock::now() - on, std::chrono::milliseconds(1500)) << "the off waits the length";
    EXPECT_EQ(w->m_Activations, nullptr) << "the panel closed after the second half";

    // The toolbar's key closes a panel a menu left running; its pending
    // second half goes out then.
    run(QStringLiteral("ActivationADV#1"));
    ASSERT_TRUE(devtest::spin([&] { return count("port=12&action=1 ") == 3; }));
    // The panel has to stay open until the off is sent, so within these two seconds it must still
    // exist.
    ASSERT_NE(w->m_Activations, nullptr);
    w->ButtonClick(QStringLiteral("activations"));
    ASSERT_TRUE(devtest::spin([&] { return count("port=12&action=0 ") == 2; }));
    EXPECT_EQ(w->m_Activations, nullptr);

    // Closed during a pulse: the second half still goes out.
    run(QStringLiteral("ActivationADV#1"));
    ASSERT_TRUE(devtest::spin([&] { return count("port=12&action=1 ") == 4; }));
    w->close();
    // The viewer is destroyed while the pulse is pending. The module was declared earlier and is
    // still there to receive the third off request.
    w.reset();
    ASSERT_TRUE(devtest::spin([&] { return count("port=12&action=0 ") == 3; }));
}

} // namespace

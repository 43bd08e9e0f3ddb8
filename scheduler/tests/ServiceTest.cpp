// The scheduler with a running recording service: a program stored by the
// wizard is picked up through the table-refresh event and records the RTSP
// demo camera; deleting the program stops its recording.
#include "ServicePeers.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/frmCams.h"
#include "mrvscheduler/frmNewProg.h"
#include "mrvscheduler/frmProgProps.h"
#include "mrvscheduler/frmSem.h"
#include "mrvscheduler/frmgen.h"
#include "mrvscheduler/frmproglist.h"

#include "mrvplayer/TimePicker.h"

#include "almpipe/AlmPipe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QTabBar>

#include <signal.h>

namespace mrv::scheduler::test {
namespace {

using mrv::desktoptest::spinUntil;

// Asks the running service for its recording processes. The list is empty when the service does
// not answer, when the reply cannot be parsed and when nothing is being recorded; a caller that
// must tell silence from an idle service passes answered.
std::vector<mrv::almpipe::ProcessRecord> serviceProcesses(bool* answered = nullptr)
{
    const auto sent = mrv::almpipe::send(mrv::almpipe::buildRequest(mrv::almpipe::kListProcesses, {}));
    // Set before the early return, so the caller's flag is also written when the request fails.
    if (answered)
        *answered = sent.ok && sent.replied;
    if (!sent.ok || !sent.replied)
        return {};
    const auto list = mrv::almpipe::parseProcessList(sent.reply);
    return list ? *list : std::vector<mrv::almpipe::ProcessRecord>{};
}

TEST(SchedulerService, TheRecordingServiceRecordsAStoredProgramAndStopsADeletedOne)
{
    // The order of these objects matters: they are destroyed in reverse, so the service ends
    // first, then the camera it records, and the installation's folder and database go last.
    SchedulerHome home("0");
    Child camera;
    const int cam = addDemoCamera(home, camera);
    ASSERT_GE(cam, 0);

    Child service;
    // The child needs the home's environment to work on this test's installation.
    service.p.setProcessEnvironment(home.environment());
    service.p.setProcessChannelMode(QProcess::ForwardedChannels);
    service.p.start(QString(mrv::test::program("corrimar")), {QStringLiteral("-DEBUG")});
    ASSERT_TRUE(service.p.waitForStarted(30000));
    bool answered = false;
    // A started process is not yet a listening one, so the request is repeated until a reply
    // comes.
    ASSERT_TRUE(spinUntil([&] { serviceProcesses(&answered); return answered; }, 120000)) << "the service never answered";
    // With no program stored there is nothing to record; this is the baseline for the empty lists
    // awaited later.
    EXPECT_TRUE(serviceProcesses().empty());

    // The wizard: a continuous program of the demo camera, every day all day.
    ASSERT_EQ(start({}), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->ButtonClick("add");
    frmNewProg* wizard = main->wizard();
    // No option is clicked first, so the wizard goes on with its preselected program type.
    wizard->Cmd_next->click();
    frmProgProps* props = wizard->props();
    qobject_cast<frmgen*>(props->page(1))->txtName->setText(QStringLiteral("Demo's day"));
    auto* week = qobject_cast<frmSem*>(props->page(2));
    for (int d = 0; d < 7; ++d) {
        // Add() puts the times on the day whose tab is current, so the tab is changed before each
        // of the seven calls.
        week->TabS->setCurrentIndex(d);
        week->tmps->setTime(QStringLiteral("00:00"));
        week->tmpe->setTime(QStringLiteral("23:59"));
        ASSERT_TRUE(week->Add());
    }
    auto* cams = qobject_cast<frmCams*>(props->page(4));
    ASSERT_TRUE(cams->AddCamera(static_cast<std::int16_t>(cam)));
    QPointer<frmNewProg> watch(wizard);
    wizard->Cmd_end->click();
    ASSERT_TRUE(spinUntil([&] { return watch.isNull(); }, 60000));

    // True while the service lists a process of this camera in state 1, the recording state. Other
    // cameras and states such as paused do not count.
    const auto recording = [&] {
        for (const auto& p : serviceProcesses())
            if (p.camera == cam && p.state == 1)
                return true;
        return false;
    };
    ASSERT_TRUE(spinUntil(recording, 120000)) << "the service did not record the stored program";
    // Let the recording run a little before the program goes.
    const QString rows = QStringLiteral("select count(*) from recs where camid=%1").arg(cam);
    ASSERT_TRUE(spinUntil([&] { return home.rows(rows) != QStringList{"0"}; }, 120000)) << "no recording row";
    // Lets three seconds pass with the event loop running; the limit of 10000 is only a ceiling
    // that the timer stays well below. The closed recording needs frames for the last check.
    QDeadlineTimer running(3000);
    spinUntil([&] { return running.hasExpired(); }, 10000);

    auto* list = qobject_cast<frmproglist*>(main->panel());
    ASSERT_EQ(list->Lvw->count(), 1);

    // Opened again from the list, the stored program is edited and saved:
    // "Program active" unticked stops its recording, ticked again it records.
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "ticked" : "unticked");
        list->Lvw->setCurrentRow(0);
        list->OpenSelected();
        // Saving destroys the dialog, so the guarded pointer becoming null is the sign that the
        // save has ended.
        QPointer<frmNewProg> dialog(list->dialog());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(spinUntil([&] { return dialog->isVisible(); }, 30000));
        EXPECT_TRUE(dialog->isEnabled());
        EXPECT_TRUE(dialog->Cmd_end->isEnabled());
        EXPECT_TRUE(dialog->Cmd_cancel->isEnabled());
        auto* general = qobject_cast<frmgen*>(dialog->props()->page(1));
        EXPECT_TRUE(general->isEnabled());
        // Each pass starts from what the last one left: the first finds the box ticked and clears
        // it, the second finds it cleared and ticks it.
        EXPECT_EQ(general->chk_actv->isChecked(), !active);
        general->chk_actv->setChecked(active);
        dialog->Cmd_end->click();
        ASSERT_TRUE(spinUntil([&] { return dialog.isNull(); }, 60000)) << "the program was not saved";
        EXPECT_TRUE(main->isEnabled());
        // The column holds the opposite of the check box: ticked is stored as 0, unticked as 1.
        EXPECT_EQ(home.rows("select actv from prog"), QStringList{active ? "0" : "1"});
        if (active)
            EXPECT_TRUE(spinUntil(recording, 120000)) << "the ticked program does not record";
        else
            EXPECT_TRUE(spinUntil([&] { return serviceProcesses().empty(); }, 120000))
                << "the unticked program still records";
    }

    list->Lvw->setCurrentRow(0);
    home.boxes.answer = QMessageBox::Yes;
    main->ButtonClick("del");
    // The installation has this one program, so an empty process list means its recording has
    // stopped.
    EXPECT_TRUE(spinUntil([&] { return serviceProcesses().empty(); }, 120000)) << "the deleted program still records";
    // The stopped recording was closed with its frames.
    EXPECT_TRUE(spinUntil(
        [&] {
            // Polled, since the row may be completed after the process has left the list. A
            // properly closed recording has both an end time and at least one frame.
            return home.rows(QStringLiteral("select count(*) from recs where camid=%1 and frames>0 and endtime is not null")
                                 .arg(cam)) != QStringList{"0"};
        },
        120000));
    main->close();
}

} // namespace
} // namespace mrv::scheduler::test

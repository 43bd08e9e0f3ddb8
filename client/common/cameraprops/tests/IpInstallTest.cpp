// The address assignment dialog over a stand-in helper (fake_ipassign.sh,
// which answers as mrvipassign does and logs how it was run); the helper
// itself is tested between network namespaces (tools/mrvipassign/tests).
#include "cameraprops/frmIPSelect.h"
#include "cameraprops/frmIpInstall.h"

#include "desktoptest/DesktopTest.h"
#include "mrv/test/TestPaths.h"
#include "mrvlang/mdl_ml.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using mrv::client::AdapterEntry;
using mrv::client::frmIpInstall;
using mrv::client::frmIPSelect;
using mrv::desktoptest::spinUntil;

// Builds an entry from texts. The second member stays 0, as these tests tell adapters apart by
// name.
AdapterEntry adapter(const char* name, const char* address, const char* mask)
{
    return {QString::fromLatin1(name), 0, QHostAddress(QString::fromLatin1(address)),
            QHostAddress(QString::fromLatin1(mask))};
}

// A dialog over the stand-in helper, with its log in a folder of its own.
struct IpInstallRun {
    // Without choose, a call of the chooser is a test failure; tests with several adapters pass
    // their own. The dialog needs no further call to start listening: building it is enough.
    explicit IpInstallRun(QList<AdapterEntry> adapters, std::function<void(frmIPSelect&)> choose = {},
                          QString helper = QString::fromLatin1(
                              mrv::test::source("client/common/cameraprops/tests/fake_ipassign.sh")))
    {
        mrv::desktoptest::ensureApp();
        // A child process takes over the environment it is started with, so the log path must be
        // set before the dialog can run the helper.
        qputenv("FAKE_IPASSIGN_LOG", log().toLocal8Bit());
        frmIpInstall::Options o;
        o.helper = std::move(helper);
        // The list is captured by value because the dialog keeps the function after this
        // constructor has returned.
        o.adapters = [adapters] { return adapters; };
        o.chooseAdapter = choose ? choose : [](frmIPSelect&) { ADD_FAILURE() << "one adapter needs no choice"; };
        dialog = std::make_unique<frmIpInstall>(nullptr, o);
    }
    QString log() const { return dir.filePath(QStringLiteral("helper.log")); }
    // A log not yet written reads as an empty list, and value(n) then gives an empty string, so a
    // check fails instead of reading past the end.
    QStringList logLines() const
    {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // True once both devices are there and the first has its address. Column 1 holds the hardware
    // address, column 2 the IP address.
    bool listed() const
    {
        return dialog->LvwCams->topLevelItemCount() == 2 && dialog->LvwCams->topLevelItem(0)->text(2) == "192.168.1.5";
    }

    QTemporaryDir dir;
    mrv::desktoptest::ScriptedBoxes boxes;
    // Declared last and so destroyed first, while the log folder and the scripted boxes still
    // exist.
    std::unique_ptr<frmIpInstall> dialog;
};

TEST(IpInstall, NetworkPrefixTexts)
{
    const struct {
        AdapterEntry adapter;
        const char* prefix;
    } cases[] = {
        {adapter("a", "192.168.1.10", "255.255.255.0"), "192.168.1.0"},
        {adapter("b", "172.16.5.4", "255.255.240.0"), "172.16.0.0"},
        {adapter("c", "10.20.30.40", "255.0.0.0"), "10.0.0.0"},
        {adapter("d", "0.0.0.0", "0.0.0.0"), "0.0.0.0"}, // an adapter without an address
    };
    for (const auto& c : cases)
        EXPECT_EQ(mrv::client::NetworkPrefixText(c.adapter), c.prefix) << c.adapter.name.toStdString();
}

TEST(IpInstall, OneAdapterListsEachDeviceOnceAndStopsTheListenerOnClose)
{
    IpInstallRun run({adapter("eth-test", "192.168.1.10", "255.255.255.0")});
    frmIpInstall& d = *run.dialog;
    // The address box is filled from the adapter at once, before any device has answered.
    EXPECT_EQ(d.TxtIp->text(), "192.168.1.0");
    ASSERT_TRUE(spinUntil([&] { return run.listed(); }));
    EXPECT_EQ(d.LvwCams->topLevelItem(0)->text(1), "00-40-8C-12-34-56");
    EXPECT_EQ(d.LvwCams->topLevelItem(1)->text(1), "00-40-8C-AB-CD-EF");
    EXPECT_EQ(d.LvwCams->topLevelItem(1)->text(2), "192.168.1.77");
    // Both columns are wide enough for what they hold, from the first
    // layout on.
    d.show();
    QCoreApplication::processEvents();
    // Measured with the list's own font, so the check holds whatever fonts the machine has.
    const QFontMetrics metrics(d.LvwCams->font());
    EXPECT_GE(d.LvwCams->columnWidth(1), metrics.horizontalAdvance("00-40-8C-AB-CD-EF"));
    EXPECT_GE(d.LvwCams->columnWidth(2), metrics.horizontalAdvance("192.168.1.77"));
    // These are the adapters of the machine running the test; with none the loop checks nothing.
    for (const AdapterEntry& a : mrv::client::SystemAdapters())
        EXPECT_EQ(a.address.protocol(), QAbstractSocket::IPv4Protocol) << a.name.toStdString();
    EXPECT_TRUE(d.TxtIp->isEnabled());
    EXPECT_TRUE(d.CmdInstall->isEnabled());
    EXPECT_EQ(run.logLines().value(0), "listen --iface eth-test");
    d.close();
    EXPECT_FALSE(d.Listening());
    // Read straight after close() without waiting: closing must not return before the helper has
    // ended and written its line.
    EXPECT_EQ(run.logLines().value(1), "stopped");
    EXPECT_TRUE(run.boxes.shown.isEmpty()) << run.boxes.shown.join('|').toStdString();
}

TEST(IpInstall, SeveralAdaptersAreOfferedAndNoChoiceKeepsTheLast)
{
    const QList<AdapterEntry> adapters = {adapter("eth0", "192.168.1.10", "255.255.255.0"),
                                          adapter("eth1", "172.16.5.4", "255.255.240.0")};
    // -1 leaves the selection empty, and the last adapter, eth1, is used; 0 picks eth0 and so
    // proves that a choice overrides that.
    for (const int pick : {-1, 0}) {
        SCOPED_TRACE(pick);
        QStringList offered;
        // The chooser runs while the dialog is being built, so offered is complete once run
        // exists.
        IpInstallRun run(adapters, [&](frmIPSelect& select) {
            for (int i = 0; i < select.lvwAddresses->topLevelItemCount(); ++i)
                offered << select.lvwAddresses->topLevelItem(i)->text(0);
            if (pick >= 0)
                select.lvwAddresses->topLevelItem(pick)->setSelected(true);
        });
        EXPECT_EQ(offered, QStringList({"192.168.1.10 (eth0)", "172.16.5.4 (eth1)"}));
        const QString chosen = pick == 0 ? "eth0" : "eth1";
        ASSERT_TRUE(run.dialog->ChosenAdapter());
        EXPECT_EQ(run.dialog->ChosenAdapter()->name, chosen);
        EXPECT_EQ(run.dialog->TxtIp->text(), pick == 0 ? "192.168.1.0" : "172.16.0.0");
        EXPECT_FALSE(run.dialog->TxtIp->isEnabled()); // until a device is listed
        ASSERT_TRUE(spinUntil([&] { return run.listed(); }));
        EXPECT_EQ(run.logLines().value(0), "listen --iface " + chosen);
    }
}

TEST(IpInstall, AssignmentOutcomes)
{
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    const struct {
        const char* ip;
        QString message; // the box shown at the end
        const char* column3; // the device's address afterwards
        // The number of the message text, or 0 when the box shows the helper's own words, as for
        // 192.168.1.72.
        int result;
        int progress; // the progress bar's last value
    } cases[] = {
        {"192.168.1.50", GetTextOrEnglish(1067), "192.168.1.50", 1067, 6},
        {"192.168.1.66", GetTextOrEnglish(1066), "192.168.1.5", 1066, 0},
        {"192.168.1.71", GetTextOrEnglish(1071), "192.168.1.5", 1071, 6},
        {"192.168.1.72", "192.168.1.72 is outside the network of eth-cams (10.0.0.0/8)", "192.168.1.5", 0, 0},
    };
    // The listener runs on the other adapter; the echoes go out where the
    // address belongs.
    IpInstallRun run({adapter("eth-cams", "192.168.1.10", "255.255.255.0"), adapter("eth-office", "10.1.0.5", "255.255.0.0")},
                     [](frmIPSelect& select) { select.lvwAddresses->topLevelItem(1)->setSelected(true); });
    frmIpInstall& d = *run.dialog;
    ASSERT_TRUE(spinUntil([&] { return run.listed(); }));
    QSignalSpy ended(&d, &frmIpInstall::assignmentEnded);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        d.LvwCams->topLevelItem(0)->setText(2, "192.168.1.5");
        d.LvwCams->setCurrentItem(d.LvwCams->topLevelItem(0));
        d.TxtIp->setText(c.ip);
        // The spy keeps the signals of earlier cases; the wait below is for one more than there
        // were.
        const int before = static_cast<int>(ended.size());
        d.CmdInstall->click();
        // Checked right after the click, before events run: the controls must be locked at once,
        // so that a second assignment cannot begin.
        EXPECT_TRUE(d.Assigning());
        EXPECT_FALSE(d.frmMsg->isHidden());
        EXPECT_FALSE(d.CmdInstall->isEnabled());
        EXPECT_FALSE(d.TxtIp->isEnabled());
        ASSERT_TRUE(spinUntil([&] { return ended.size() > before; }));
        EXPECT_EQ(ended.last().value(0).toInt(), c.result);
        EXPECT_EQ(run.logLines().last(),
                  QStringLiteral("assign --iface eth-cams --mac 00-40-8C-12-34-56 --ip %1").arg(c.ip));
        EXPECT_EQ(run.boxes.shown.last(), c.message);
        EXPECT_EQ(d.LvwCams->topLevelItem(0)->text(2), c.column3);
        // A 0 following a case that ended at 6 shows that the bar starts anew for each assignment.
        EXPECT_EQ(d.Pb->value(), c.progress);
        EXPECT_TRUE(d.frmMsg->isHidden());
        EXPECT_TRUE(d.CmdInstall->isEnabled());
        EXPECT_TRUE(d.TxtIp->isEnabled());
    }
}

// Closing ends the assignment with result 0 like a failure, but without a box.
TEST(IpInstall, ClosingCancelsARunningAssignmentWithoutAMessage)
{
    IpInstallRun run({adapter("eth-test", "192.168.1.10", "255.255.255.0")});
    frmIpInstall& d = *run.dialog;
    ASSERT_TRUE(spinUntil([&] { return run.listed(); }));
    QSignalSpy ended(&d, &frmIpInstall::assignmentEnded);
    d.LvwCams->setCurrentItem(d.LvwCams->topLevelItem(1));
    d.TxtIp->setText("192.168.1.99");
    d.CmdInstall->click();
    // The window stays live while the helper works: its progress arrives.
    ASSERT_TRUE(spinUntil([&] { return d.Pb->value() == 1; }));
    d.close();
    EXPECT_FALSE(d.Assigning());
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.first().value(0).toInt(), 0);
    EXPECT_EQ(run.logLines().count("stopped"), 2); // the assignment and the listener
    EXPECT_TRUE(run.boxes.shown.isEmpty()) << run.boxes.shown.join('|').toStdString();
}

// Without an adapter the box is there as soon as the dialog is built, so nothing is waited for.
TEST(IpInstall, NoAdapterOrNoHelperIsReported)
{
    {
        IpInstallRun run({});
        EXPECT_FALSE(run.dialog->Listening());
        ASSERT_EQ(run.boxes.shown.size(), 1);
        EXPECT_TRUE(run.boxes.shown[0].contains("No network adapter"));
    }
    IpInstallRun run({adapter("eth-test", "192.168.1.10", "255.255.255.0")}, {},
                     QStringLiteral("/nonexistent/mrvipassign"));
    // A helper that cannot be started is reported through the event loop, so this box has to be
    // waited for.
    ASSERT_TRUE(spinUntil([&] { return !run.boxes.shown.isEmpty(); }));
    EXPECT_TRUE(run.boxes.shown[0].contains("cannot be started")) << run.boxes.shown[0].toStdString();
    // No device was ever listed, so the address box stays locked.
    EXPECT_FALSE(run.dialog->TxtIp->isEnabled());
}

} // namespace

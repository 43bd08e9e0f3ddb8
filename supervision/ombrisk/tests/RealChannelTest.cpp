// The console against the supervision service's own channel server (not
// the tests' fake): it logs in, lists the notices the server pushes from
// today's record files, and its window shows them.
#include "ConsoleFixture.h"

#include "C_Supfile.h"
#include "Gbl_NET.h"
#include "SupServer.h"

#include "desktoptest/DesktopTest.h"

#include <QHostAddress>
#include <QTreeWidget>

using namespace mrv::ombrisk;
using test::ConsoleHome;
using test::column;

namespace {

qint32 appendItem(const QString& item)
{
    mrv::supervision::C_Supfile file;
    if (file.LockFile() != 0)
        return 0;
    const int written = file.WriteFile(item);
    file.UnLockFile();
    return written == 0 ? file.SvcItm().section(QLatin1Char('#'), 0, 0).toInt() : 0;
}

TEST(OmbriskRealChannel, ListsTheNoticesTheServicesChannelPushes)
{
    // The console connects to this machine's own address, which the
    // channel's default allow-list takes.
    if (QHostAddress(mrv::supervision::Gbl_NET::GetLocalIP()).isNull())
        GTEST_SKIP() << "this machine's name does not resolve";
    ConsoleHome home;
    QStringList lines;
    mrv::tebbrin::SupServer server;
    server.setLog([&](const QString& text, bool) { lines << text; });
    ASSERT_EQ(server.StartServer(0), 0);
    home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('SUPPORT',?),('SUPCONF','1#0#1#30#0')")
              << QString::number(server.port()));
    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    frmMain* main = mdl_main::MainWindow();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return lines.join('\n').contains("LoginConf received - Socket 1 : "); }))
        << lines.join('\n').toStdString();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 1; }));

    for (const auto& [item, type, monitor] :
         {std::tuple<QString, quint8, quint8>{QStringLiteral("0#2#0#Poco espacio#/rec@10@5@ERROR"), 2, 0},
          {QStringLiteral("4#3#0#Fin#2$/rec/a.dsc$/rec/b.dsc"), 3, 4}}) {
        const qint32 position = appendItem(item);
        ASSERT_GT(position, 0);
        server.ExpandMsg(position, type, monitor, 1);
    }
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 3; }))
        << lines.join('\n').toStdString();
    EXPECT_EQ(column(main->Lvw, 1), (QStringList{QStringLiteral("Supervision service: OK"), mdl_main::MonitorName(0),
                                                 mdl_main::MonitorName(4)}));
    const QString tag = frmMain::rowTag(main->Lvw->topLevelItem(1));
    EXPECT_TRUE(tag.startsWith("0#2#") && tag.endsWith("#Poco espacio#/rec@10@5@ERROR")) << tag.toStdString();
    main->resize(900, 400);
    main->show();
    QCoreApplication::processEvents();
    const QImage grab = main->Lvw->grab().toImage();
    if (const QByteArray folder = qgetenv("MRV_GRAB_FOLDER"); !folder.isEmpty())
        grab.save(QString::fromLocal8Bit(folder) + QStringLiteral("/ombrisk-real-channel.png"));
    EXPECT_TRUE(mrv::desktoptest::grabContent(grab).drawn) << "the notice rows";

    // The service's end goes: the console shows the lost connection.
    server.StopServer();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 4; }));
    EXPECT_EQ(frmMain::rowTag(main->Lvw->topLevelItem(3)), QStringLiteral("NOSHOW1"));
}

} // namespace

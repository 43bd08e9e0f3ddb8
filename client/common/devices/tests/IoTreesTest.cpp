// The inputs and outputs trees: state lines decoded and sliced per module,
// nodes built once a module's state is known and removed when it is lost,
// only changed pictures touched, names from the device record and the
// virtual input rows, and the trees' menus with the requests they send.
#include "DevicesHome.h"
#include "InlineModule.h"

#include "devices/IoState.h"
#include "devices/frmDevViewer.h"

#include "mrvclient/PopupMenu.h"

#include <QTreeWidget>

using devtest::DevicesHome;
using devtest::InlineModule;
using mrv::brennix::Sql;
using mrv::client::frmDevViewer;
namespace iostate = mrv::client::iostate;

namespace {

TEST(IoTrees, DecodingSlicingAndPorts)
{
    struct Line {
        const char* line;
        const char* decoded;
    } lines[] = {
        {"5,-1", "05-1"}, {"-56", "C8"},  {"1,abc,2", "0102"}, {"255,256", "FF00"},
        {" 7 , 0", "0700"}, {"", ""},     {"-1,-1", "-1-1"},
    };
    for (const Line& l : lines)
        EXPECT_EQ(iostate::DecodeLine(QString::fromLatin1(l.line)), QString::fromLatin1(l.decoded)) << l.line;

    // A module of 16 ports takes four characters; input 9 is bit 1 of the
    // second pair.
    const QString decoded = iostate::DecodeLine(QStringLiteral("1,2,128,-1"));
    EXPECT_EQ(iostate::ModuleSlice(decoded, 0, 16), QStringLiteral("0102"));
    EXPECT_EQ(iostate::ModuleSlice(decoded, 1, 16), QStringLiteral("80-1"));
    EXPECT_TRUE(iostate::PortOn(QStringLiteral("0102"), 0));
    EXPECT_FALSE(iostate::PortOn(QStringLiteral("0102"), 8));
    EXPECT_TRUE(iostate::PortOn(QStringLiteral("0102"), 9));
    EXPECT_TRUE(iostate::PortOn(QStringLiteral("80-1"), 12)) << "a group without a state reads as on";
    EXPECT_FALSE(iostate::PortOn(QStringLiteral("01"), 8)) << "beyond the slice";
    EXPECT_EQ(iostate::NoStateMarker(16), QStringLiteral("-1-1"));
    EXPECT_EQ(iostate::ModuleSlice(decoded, 0, 0), QString()) << "no ports per module, no slice";

    // Seeds: groups of all modules, a half going to the even neighbour.
    EXPECT_EQ(iostate::SeedTag(8, 1), QStringLiteral("-1"));
    EXPECT_EQ(iostate::SeedTag(4, 1), QString());
    EXPECT_EQ(iostate::SeedTag(4, 3), QStringLiteral("-1-1"));
    EXPECT_EQ(iostate::SeedTag(4, 5), QStringLiteral("-1-1"));
    EXPECT_EQ(iostate::SeedTag(0, 4), QString());

    QString in, out;
    EXPECT_TRUE(iostate::SplitRecord(QStringLiteral("INPUTS=1,2\r\nOUTPUTS=3"), &in, &out));
    EXPECT_EQ(in, QStringLiteral("1,2"));
    EXPECT_EQ(out, QStringLiteral("3"));
    EXPECT_FALSE(iostate::SplitRecord(QStringLiteral("INPUTS=1,2"), &in, &out));
}

// A viewer of a stored device, fed state lines by the test.
struct Viewer {
    explicit Viewer(DevicesHome& home, int cod)
    {
        w = new frmDevViewer;
        w->writeUserLog = home.userLogWriter();
        w->setDBConn(&home.db);
        result = w->ShowDevice(static_cast<std::int16_t>(cod));
    }
    ~Viewer() { delete w; }
    frmDevViewer* w;
    std::int16_t result;
};

TEST(IoTrees, ModulesAreBuiltWhenKnownAndRemovedWhenLost)
{
    DevicesHome home;
    // Four modules of eight ports, numbered from 1; a stored name for input 3
    // of the first module ((1 + 0) * 8 + 3).
    home.device(1, QStringLiteral("Rack"), QStringLiteral("Morvane Net-ZEMB 4730K"), 1);
    home.namedInput(1, -1, QStringLiteral("Window"), 11);
    Viewer v(home, 1);
    ASSERT_EQ(v.result, 0);
    EXPECT_EQ(v.w->inputsTag(), QStringLiteral("-1-1-1-1"));

    v.w->UpdateInputs(QStringLiteral("5,-1,0,-1"));
    EXPECT_EQ(v.w->inputsTag(), QStringLiteral("05-100-1"));
    ASSERT_NE(v.w->inputNode(QStringLiteral("D0001")), nullptr);
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0002")), nullptr) << "a module without a state gets no node";
    ASSERT_NE(v.w->inputNode(QStringLiteral("D0003")), nullptr);
    EXPECT_EQ(v.w->tvwInputs->topLevelItemCount(), 2);
    for (int port = 0; port < 8; ++port)
        EXPECT_EQ(frmDevViewer::picture(v.w->inputNode(QStringLiteral("D0001P000%1").arg(port))),
                  port == 0 || port == 2 ? 3 : 2)
            << port;
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0003"))->text(0), QStringLiteral("Window"));
    EXPECT_TRUE(v.w->inputNode(QStringLiteral("D0003P0003"))->text(0).endsWith(QStringLiteral(" 3")));

    // Only changed pictures are written: a node replaced would be another
    // object, and an unchanged module is not visited.
    QTreeWidgetItem* port2 = v.w->inputNode(QStringLiteral("D0001P0002"));
    v.w->UpdateInputs(QStringLiteral("1,-1,128,-1"));
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0002")), port2);
    EXPECT_EQ(frmDevViewer::picture(port2), 2);
    EXPECT_EQ(frmDevViewer::picture(v.w->inputNode(QStringLiteral("D0001P0000"))), 3);
    EXPECT_EQ(frmDevViewer::picture(v.w->inputNode(QStringLiteral("D0003P0007"))), 3);

    // A module that loses its state loses its node; the next known state
    // builds it again.
    v.w->UpdateInputs(QStringLiteral("-1,-1,128,-1"));
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001")), nullptr);
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0000")), nullptr);
    v.w->UpdateInputs(QStringLiteral("2,-1,128,-1"));
    ASSERT_NE(v.w->inputNode(QStringLiteral("D0001P0001")), nullptr);
    EXPECT_EQ(frmDevViewer::picture(v.w->inputNode(QStringLiteral("D0001P0001"))), 3);
}

TEST(IoTrees, OutputsOfASixteenPortModuleAndTheirMenus)
{
    DevicesHome home;
    InlineModule module("admin", "pw");
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), module.port());
    home.activation(2, QStringLiteral("Siren"), 12);
    home.activation(2, QStringLiteral("Siren pulse"), 3002012);
    home.activation(2, QStringLiteral("Other output"), 1000011);
    Viewer v(home, 2);
    ASSERT_EQ(v.result, 0);

    // Output 12 lies in the first module's third group of four characters.
    v.w->UpdateOutputs(QStringLiteral("0,16"));
    QTreeWidgetItem* siren = v.w->outputNode(QStringLiteral("D0001P0012"));
    ASSERT_NE(siren, nullptr);
    EXPECT_EQ(siren->text(0), QStringLiteral("Siren"));
    EXPECT_EQ(siren->data(0, frmDevViewer::kTagRole).toString(), QStringLiteral("ACTV"));
    EXPECT_EQ(frmDevViewer::picture(siren), 5) << "named and on";
    EXPECT_EQ(frmDevViewer::picture(v.w->outputNode(QStringLiteral("D0001P0011"))), 6) << "unnamed and off";
    v.w->UpdateOutputs(QStringLiteral("0,0"));
    EXPECT_EQ(frmDevViewer::picture(siren), 4);

    // A named output's menu: its switches, then its advanced activations.
    v.w->tvwOutputs->setCurrentItem(siren);
    ASSERT_TRUE(v.w->PrepareMenu(v.w->tvwOutputs));
    auto* menu = v.w->popupMenu();
    ASSERT_EQ(menu->ItemCount(), 3);
    EXPECT_EQ(menu->ItemCaption(1), QStringLiteral("Siren ON"));
    EXPECT_EQ(v.w->menuData(1), QStringLiteral("012ON"));
    EXPECT_EQ(v.w->menuData(2), QStringLiteral("012OFF"));
    EXPECT_EQ(menu->ItemCaption(3), QStringLiteral("Siren pulse"));
    EXPECT_EQ(menu->ItemKey(3), QStringLiteral("ActivationADV#1"));
    EXPECT_EQ(v.w->menuData(3), QStringLiteral("ADV3002012"));
    // An unnamed output has no menu.
    v.w->tvwOutputs->setCurrentItem(v.w->outputNode(QStringLiteral("D0001P0011")));
    EXPECT_FALSE(v.w->PrepareMenu(v.w->tvwOutputs));

    // Input edges: the input's sensor number, plus the rising-edge weight
    // above every input (the next power of two over 16 + 1).
    v.w->UpdateInputs(QStringLiteral("0,0"));
    v.w->tvwInputs->setCurrentItem(v.w->inputNode(QStringLiteral("D0000P0005")));
    ASSERT_TRUE(v.w->PrepareMenu(v.w->tvwInputs));
    // (A request still under way when the next one starts is given up.)
    v.w->DoMenuCommand(menu->FindItem(QStringLiteral("SimulateFalling")));
    ASSERT_TRUE(devtest::spin([&] { return module.got("GET /cgi-bin/tools/forcealarm.cgi?sensor=5 "); }));
    v.w->DoMenuCommand(menu->FindItem(QStringLiteral("SimulateRising")));
    ASSERT_TRUE(devtest::spin([&] { return module.got("sensor=37 "); }));
    ASSERT_GE(home.log.size(), 2);
    EXPECT_TRUE(home.log.contains(QStringLiteral("5064 %1 1->0 %2:0000 %3:0005\tNet-ZEMB\tDoor")
                                      .arg(mrv::lang::mdl_ml::GetTextOrEnglish(650),
                                           mrv::lang::mdl_ml::GetTextOrEnglish(641),
                                           mrv::lang::mdl_ml::GetTextOrEnglish(103))))
        << home.log.join(QLatin1Char('\n')).toStdString();

    // The module node has the menu, but an edge there sends and logs nothing.
    const int before = static_cast<int>(module.requests().size());
    home.log.clear();
    v.w->tvwInputs->setCurrentItem(v.w->inputNode(QStringLiteral("D0000")));
    ASSERT_TRUE(v.w->PrepareMenu(v.w->tvwInputs));
    v.w->DoMenuCommand(menu->FindItem(QStringLiteral("SimulateRising")));
    v.w->DoMenuCommand(0);
    EXPECT_TRUE(home.log.isEmpty());
    // A request sent after them is the only one that arrives.
    v.w->tvwInputs->setCurrentItem(v.w->inputNode(QStringLiteral("D0000P0001")));
    ASSERT_TRUE(v.w->PrepareMenu(v.w->tvwInputs));
    v.w->DoMenuCommand(menu->FindItem(QStringLiteral("SimulateFalling")));
    ASSERT_TRUE(devtest::spin([&] { return module.got("sensor=1 "); }));
    EXPECT_EQ(static_cast<int>(module.requests().size()), before + 1);
}

TEST(IoTrees, VirtualModuleInputsComeFromTheVirtualInputRows)
{
    DevicesHome home;
    home.device(3, QStringLiteral("Module"), QStringLiteral("Morvane Virtual ZEMB"), 1, QStringLiteral("root"),
                QStringLiteral("yoft"), QStringLiteral("MORVANE"));
    const auto row = [&](int id, const char* name, int camid, int devid, int intype) {
        home.exec(Sql("insert into vzembin (id,name,camid,devid,intype,innum,params) values (?,?,?,?,?,0,'')")
                  << id << QString::fromLatin1(name) << camid << devid << intype);
    };
    row(0, "Motion hall", 4, -1, 0);
    row(1, "Door contact", -1, 2, 0);
    row(2, "Spare", -1, -1, 0);
    row(3, "Gate text", -1, -1, 1);
    row(300, "Beyond a byte", -1, -1, 0);
    home.activation(3, QStringLiteral("Light"), 5);
    Viewer v(home, 3);
    ASSERT_EQ(v.result, 0);

    // 256 inputs: 32 groups, input 1 and 3 on.
    QStringList groups(32, QStringLiteral("0"));
    groups[0] = QStringLiteral("10");
    v.w->UpdateInputs(groups.join(QLatin1Char(',')));
    for (const char* key : {"C0001", "D0001", "V0001", "T0001"})
        ASSERT_NE(v.w->inputNode(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0000"))->parent(), v.w->inputNode(QStringLiteral("C0001")));
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0001"))->parent(), v.w->inputNode(QStringLiteral("D0001")));
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0002"))->parent(), v.w->inputNode(QStringLiteral("V0001")));
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0003"))->parent(), v.w->inputNode(QStringLiteral("T0001")));
    EXPECT_EQ(frmDevViewer::picture(v.w->inputNode(QStringLiteral("D0001P0001"))), 3);
    EXPECT_EQ(frmDevViewer::picture(v.w->inputNode(QStringLiteral("D0001P0003"))), 3);
    EXPECT_EQ(frmDevViewer::picture(v.w->inputNode(QStringLiteral("D0001P0002"))), 2);

    // An edge on an input whose number is beyond a byte is not sent.
    home.log.clear();
    v.w->tvwInputs->setCurrentItem(v.w->inputNode(QStringLiteral("D0001P0300")));
    ASSERT_TRUE(v.w->PrepareMenu(v.w->tvwInputs));
    v.w->DoMenuCommand(v.w->popupMenu()->FindItem(QStringLiteral("SimulateFalling")));
    EXPECT_TRUE(home.log.isEmpty());

    // The outputs module lists only named outputs.
    v.w->UpdateOutputs(QStringList(32, QStringLiteral("0")).join(QLatin1Char(',')));
    ASSERT_NE(v.w->outputNode(QStringLiteral("D0001P0005")), nullptr);
    EXPECT_EQ(v.w->outputNode(QStringLiteral("D0001"))->childCount(), 1);

    // A record without any state drops the device group with its rows; the
    // next known one brings them back.
    v.w->UpdateInputs(QStringList(32, QStringLiteral("-1")).join(QLatin1Char(',')));
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001")), nullptr);
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0001")), nullptr);
    ASSERT_NE(v.w->inputNode(QStringLiteral("C0001")), nullptr) << "the other groups stay";
    EXPECT_NE(v.w->inputNode(QStringLiteral("D0001P0002")), nullptr) << "with their rows";
    v.w->UpdateInputs(groups.join(QLatin1Char(',')));
    ASSERT_NE(v.w->inputNode(QStringLiteral("D0001P0001")), nullptr);
    EXPECT_EQ(v.w->inputNode(QStringLiteral("D0001P0001"))->parent(), v.w->inputNode(QStringLiteral("D0001")));
}

} // namespace

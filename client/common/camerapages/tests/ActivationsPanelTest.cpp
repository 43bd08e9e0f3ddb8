// The activations panel: entries by value class for cameras and devices,
// the panel's height, a click and a pulse's two halves (the second one also
// when the panel closes early or another entry runs meanwhile), the
// closing timer.
#include "TestPeer.h"
#include "desktoptest/DesktopTest.h"

#include "camerapages/frmActivations.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"

#include "CHawkridge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>

using mrv::brennix::Sql;
using mrv::client::frmActivations;
using mrv::desktoptest::spinUntil;

namespace {

template <typename Record>
void activation(Record& record, const QString& name, std::int32_t value)
{
    auto a = std::make_shared<mrv::brennix::C_Actvs>();
    a->Nm = name;
    a->actv = value;
    record.actvsCll().Add(a);
}

struct CameraRecord {
    mrv::brennix::C_DBCam cam;
    CameraRecord()
    {
        mrv::desktoptest::ensureApp();
        cam.Brand = "AXIS";
        cam.setModel("X");
    }
};

QStringList entries(frmActivations& panel)
{
    QStringList out;
    QListWidget* list = panel.lvwActivations();
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + "|" + list->item(i)->data(Qt::UserRole + 1).toString();
    return out;
}

QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& call : spy)
        out << call.at(0).toString();
    return out;
}

} // namespace

TEST(ActivationsPanel, EntriesByValueAndHeight)
{
    CameraRecord r;
    const int ports = r.cam.Hawkridge().PortCam();
    ASSERT_GE(ports, 1);
    activation(r.cam, "Light", 1);
    activation(r.cam, "Bell", 5 + ports);
    activation(r.cam, "Buzzer", 17);
    activation(r.cam, "Help", 18);
    activation(r.cam, "Blink", 300500);
    activation(r.cam, "Latch", 100000);
    auto* panel = new frmActivations;
    panel->DBCam(&r.cam);
    const QString bell = QStringLiteral("%1").arg(5 + ports, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(entries(*panel), QStringList({"Light ON|01ON", "Light OFF|01OFF", "Bell ON|" + bell + "ON",
                                            "Bell OFF|" + bell + "OFF", "Buzzer ON|17ON", "Buzzer OFF|17OFF",
                                            "Help|SOS", "Blink|ADV300500", "Latch|ADV100000"}));
    EXPECT_EQ(panel->height(), 9 * 17 + 4);
    EXPECT_EQ(panel->width(), 2325 / 15);
    panel->deleteLater();

    mrv::brennix::C_DBIODevice dev;
    activation(dev, "Siren", 12);
    activation(dev, "Door", 2005012);
    activation(dev, "Gate", 3);
    auto* devPanel = new frmActivations;
    devPanel->DBDev(&dev);
    EXPECT_EQ(entries(*devPanel), QStringList({"Siren ON|012ON", "Siren OFF|012OFF", "Door|ADV2005012", "Gate ON|003ON",
                                               "Gate OFF|003OFF"}));
    devPanel->deleteLater();

    // Three simple activations: six entries; none: one blank entry, 19 pixels.
    mrv::brennix::C_DBIODevice three;
    for (int v : {1, 2, 3})
        activation(three, "Out", v);
    frmActivations a, b;
    a.DBDev(&three);
    EXPECT_EQ(a.height(), 106);
    mrv::brennix::C_DBIODevice none;
    b.DBDev(&none);
    EXPECT_EQ(b.height(), 19);
    EXPECT_EQ(entries(b), QStringList({"|"}));
}

TEST(ActivationsPanel, ClicksAndPulses)
{
    CameraRecord r;
    activation(r.cam, "Blink", 300100);   // on, off after 1 s
    activation(r.cam, "Latch", 100000);   // mode on, length 0
    activation(r.cam, "Odd", 500000);     // a mode no host acts on
    activation(r.cam, "Flash", 300000);   // a pulse of length 0
    activation(r.cam, "Gate", 3);
    activation(r.cam, "Door", 3);         // the same tag as Gate's

    struct Case {
        const char* tag;
        QStringList raised;
    } cases[] = {{"ADV100000", {"00ON"}}, {"ADV500000", {}}, {"03ON", {"03ON"}}, {"ADV300000", {"00ON", "00OFF"}}};
    for (const Case& c : cases) {
        QPointer<frmActivations> panel = new frmActivations;
        QSignalSpy raised(panel.data(), &frmActivations::ActClick);
        QSignalSpy unloaded(panel.data(), &frmActivations::FrmUnload);
        panel->DBCam(&r.cam);
        panel->RunActivation(c.tag);
        ASSERT_TRUE(spinUntil([&] { return unloaded.count() == 1; }, 20000)) << c.tag;
        EXPECT_EQ(texts(raised), c.raised) << c.tag;
        if (c.raised.value(0) == "03ON") {
            EXPECT_EQ(raised.at(0).at(1).toString(), "Gate ON"); // the first of equal tags
        }
        EXPECT_TRUE(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return panel.isNull();
        }, 20000)) << c.tag;
    }

    // An on-off pulse: on now, the panel disabled, off when the timer ticks.
    QPointer<frmActivations> panel = new frmActivations;
    QSignalSpy raised(panel.data(), &frmActivations::ActClick);
    QSignalSpy unloaded(panel.data(), &frmActivations::FrmUnload);
    panel->DBCam(&r.cam);
    panel->RunActivation("ADV300100");
    EXPECT_EQ(texts(raised), QStringList({"00ON"}));
    EXPECT_TRUE(panel->pulsePending());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(panel->tmrMulti().interval(), 1000);
    ASSERT_TRUE(spinUntil([&] { return unloaded.count() == 1; }, 20000));
    EXPECT_EQ(texts(raised), QStringList({"00ON", "00OFF"}));
}

// The second half of a pulse is raised when the host closes the panel early
// or runs another entry meanwhile.
TEST(ActivationsPanel, PendingSecondHalfIsNeverLost)
{
    CameraRecord r;
    activation(r.cam, "Blink", 302000); // off after 20 s
    activation(r.cam, "Gate", 3);
    {
        auto* panel = new frmActivations;
        QSignalSpy raised(panel, &frmActivations::ActClick);
        QSignalSpy unloaded(panel, &frmActivations::FrmUnload);
        panel->DBCam(&r.cam);
        panel->RunActivation("ADV302000");
        ASSERT_TRUE(panel->pulsePending());
        panel->close();
        EXPECT_EQ(texts(raised), QStringList({"00ON", "00OFF"}));
        EXPECT_EQ(unloaded.count(), 1);
    }
    {
        auto* panel = new frmActivations;
        QSignalSpy raised(panel, &frmActivations::ActClick);
        QSignalSpy unloaded(panel, &frmActivations::FrmUnload);
        panel->DBCam(&r.cam);
        panel->RunActivation("ADV302000");
        panel->RunActivation("03OFF");
        EXPECT_EQ(texts(raised), QStringList({"00ON", "00OFF", "03OFF"}));
        EXPECT_EQ(unloaded.count(), 1);
    }
}

TEST(ActivationsPanel, ClosingTimerAndMouse)
{
    CameraRecord r;
    activation(r.cam, "Gate", 3);
    // Never entered: it closes by itself.
    QPointer<frmActivations> idle = new frmActivations;
    idle->DBCam(&r.cam);
    idle->popUpAt(QPoint(10, 10));
    EXPECT_TRUE(idle->TmOut().isActive());
    ASSERT_TRUE(spinUntil([&] { return idle.isNull(); }, 20000));

    // Entered: it stays until the mouse leaves.
    QPointer<frmActivations> panel = new frmActivations;
    panel->DBCam(&r.cam);
    panel->popUpAt(QPoint(10, 10));
    QWidget* viewport = panel->lvwActivations()->viewport();
    auto move = [&](QPoint local) {
        QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(viewport->mapToGlobal(local)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    move(QPoint(5, 5));
    EXPECT_FALSE(panel->TmOut().isActive());
    move(QPoint(5, panel->height() + 40));
    EXPECT_TRUE(spinUntil([&] { return panel.isNull(); }, 20000));
}

// mrvtool activation against a module on loopback: the list, then a pulse
// run through the hidden panel: on now, off after its two seconds, each
// request sent with the module's login (a password with "@") and printed
// without it.
TEST(ActivationsPanel, ToolListsAndRunsAPulse)
{
    mrv::desktoptest::TestHome home;
    mrv::falloway::test::Peer module;
    module.auth("basic", "admin", "p@ss");
    module.route("*", 200, "OK");
    home.exec(Sql("insert into netzemb (cod,nm,brnd,mdl,ip,port,usr,pwd) values "
                  "(5,'Door','MOXA','ioLogik E1210','127.0.0.1',?,'admin','p@ss')")
              << module.port());
    home.exec("insert into refactvs (ccam,nm,actv) values (-6,'Siren',3002012)");
    home.exec("insert into refactvs (ccam,nm,actv) values (-6,'Lamp',4)");
    const auto listed = home.tool({"activation", "--db", home.dbPath(), "--dev", "5", "--list"});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out, "text=Siren icon=8 tag=ADV3002012\ntext=Lamp ON icon=9 tag=004ON\n"
                          "text=Lamp OFF icon=10 tag=004OFF\n");

    const auto ran = home.tool({"activation", "--db", home.dbPath(), "--dev", "5", "--run", "ADV3002012"});
    ASSERT_EQ(ran.code, 0) << ran.out.toStdString() << ran.err.toStdString();
    const QString base = QStringLiteral("http://127.0.0.1:%1/cgi-bin/io/writeoutput.cgi?dev=0&port=12&action=").arg(module.port());
    EXPECT_EQ(ran.out, "activation=012ON\nsent=" + base + "1\nactivation=012OFF\nsent=" + base + "0\n");
    EXPECT_FALSE(ran.out.contains("p@ss"));
    QStringList paths;
    // (The HTTP client asks once without the login, and is told to use it.)
    for (const auto& v : module.takeLog())
        if (v.toObject().value("authorization").toString() == "Basic")
            paths << v.toObject().value("path").toString();
    EXPECT_EQ(paths, QStringList({"/cgi-bin/io/writeoutput.cgi?dev=0&port=12&action=1",
                                  "/cgi-bin/io/writeoutput.cgi?dev=0&port=12&action=0"}));
}

// The new I/O device wizard: detection of a module on loopback (make,
// model, MAC), the properties step and the stored row; a refused login; a
// store that fails keeps the wizard open; a stored device opened again.
#include "DevicesHome.h"
#include "InlineModule.h"

#include "devices/frmIODevProps.h"
#include "devices/frmNewZEMB.h"

#include "detection/CDevDetect.h"
#include "mrvlogin/UserState.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTest>

using devtest::DevicesHome;
using devtest::InlineModule;
using mrv::client::frmNewZEMB;

namespace {

// MacValue gives an optional of eight bytes: the six of the address in written order, then two
// zeros. A string with no address is still a value, all zeros, while a malformed one gives no
// value at all, which is what the EXPECT_FALSE lines test.
TEST(NewDevice, MacValues)
{
    using Bytes = std::array<std::uint8_t, 8>;
    EXPECT_EQ(frmNewZEMB::MacValue(QStringLiteral("00:1A:2B:3C:4D:5E")), (Bytes{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}));
    EXPECT_EQ(frmNewZEMB::MacValue(QString()), Bytes{});
    EXPECT_FALSE(frmNewZEMB::MacValue(QStringLiteral("00:1A:2B")));
    EXPECT_FALSE(frmNewZEMB::MacValue(QStringLiteral("00:1A:2B:3C:4D:ZZ")));
    // Each part must fit one byte: "100" is hexadecimal for 256, one above the largest value, so
    // the whole address is refused instead of being cut to 00.
    EXPECT_FALSE(frmNewZEMB::MacValue(QStringLiteral("00:1A:2B:3C:4D:100")));
}

// Holds one wizard with its message boxes scripted, for the length of a test. Declare it after the
// DevicesHome: the wizard works on home.db, so it has to be destroyed first.
struct Wizard {
    explicit Wizard(DevicesHome& home)
    {
        // The boxes are in place before the wizard exists, so a message it shows is recorded in
        // `boxes` and the test reads it there.
        mrv::login::setMessageBoxes(&boxes);
        w = new frmNewZEMB(home.db);
        w->writeUserLog = home.userLogWriter();
        w->saved = [this] { ++saves; };
        w->show();
    }
    ~Wizard()
    {
        // A wizard that stored its device has deleted itself and `w` is null by now, which delete
        // accepts. One still open is deleted here, while the scripted boxes can still take its
        // messages; only then is the pointer to them withdrawn.
        delete w.data();
        mrv::login::setMessageBoxes(nullptr);
    }
    // A QPointer, as it turns null when the wizard deletes itself; the tests wait for that to know
    // that it closed.
    QPointer<frmNewZEMB> w;
    mrv::desktoptest::ScriptedBoxes boxes;
    int saves = 0;
};

// The first page speaks of the device being added: an I/O module has no
// picture to test, and is no camera.
TEST(NewDevice, TheFirstPageSpeaksOfADevice)
{
    DevicesHome home;
    Wizard wizard(home);
    const QList<QLabel*> labels = wizard.w->findChildren<QLabel*>();
    // With no labels found the loop below would pass without having looked at anything.
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_FALSE(label->text().contains(QStringLiteral("camera's"), Qt::CaseInsensitive));
        EXPECT_FALSE(label->text().contains(QStringLiteral("a test picture is taken."), Qt::CaseInsensitive));
    }
}

TEST(NewDevice, DetectsAModuleAndStoresIt)
{
    DevicesHome home;
    InlineModule module("admin", "pa@ss");
    Wizard wizard(home);
    frmNewZEMB* w = wizard.w;
    EXPECT_FALSE(w->Cmd_next->isEnabled());
    EXPECT_FALSE(w->CmdBack->isEnabled());
    EXPECT_EQ(w->txt_pwd->echoMode(), QLineEdit::Password);
    w->txt_ip->setText(QStringLiteral(" 127.0.0.1 "));
    w->txt_port->setText(QString::number(module.port()));
    w->txt_usr->setText(QStringLiteral("admin"));
    w->txt_pwd->setText(QStringLiteral("pa@ss"));
    // Detect only starts the questions to the module and returns. The answer arrives through the
    // event loop, which spin() keeps running until Next is enabled.
    w->Detect();
    EXPECT_TRUE(w->detecting());
    ASSERT_TRUE(devtest::spin([&] { return w->Cmd_next->isEnabled(); })) << wizard.boxes.shown.join(' ').toStdString();
    EXPECT_FALSE(w->detecting());
    EXPECT_EQ(w->Lbl_mdl->text(), QStringLiteral("ioLogik E1210"));
    auto& record = w->record();
    EXPECT_EQ(record.Brand, QStringLiteral("MOXA"));
    EXPECT_EQ(record.Nm, mrv::lang::mdl_ml::GetTextOrEnglish(367) + QStringLiteral(" ioLogik E1210"));
    // Id is compared through its raw bytes in memory, so the test also fixes their order: the six
    // of the MAC first, then two zeros, as MacValue gives them.
    std::array<std::uint8_t, 8> id{};
    std::memcpy(id.data(), &record.Id, sizeof record.Id);
    EXPECT_EQ(id, (std::array<std::uint8_t, 8>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}));

    w->Next();
    ASSERT_NE(w->properties(), nullptr);
    EXPECT_TRUE(w->properties()->isVisible());
    EXPECT_TRUE(w->properties()->NewDev);
    EXPECT_TRUE(w->Cmd_end->isEnabled());
    EXPECT_FALSE(w->properties()->page(mrv::client::frmIODevProps::Alarms)->findChild<QPushButton*>("Command1")->isEnabled())
        << "a device not stored yet starts no alarm manager";
    // A copy, since `record` is a reference into the wizard and the wizard is gone by the time the
    // log is read.
    const QString name = record.Nm;
    w->Finish();
    // The wizard deletes itself from the event loop, not inside Finish. From here on neither `w`
    // nor `record` may be used.
    ASSERT_TRUE(devtest::spin([&] { return wizard.w.isNull(); })) << "a stored device closes the wizard";
    EXPECT_EQ(wizard.saves, 1);
    EXPECT_EQ(home.rows("select brnd,mdl,ip,usr,pwd from netzemb where brnd='MOXA'"),
              QStringList{QStringLiteral("MOXA|ioLogik E1210|127.0.0.1|admin|pa@ss")});
    // 5108 is the log entry of a newly stored device; a stored one that was changed is logged as
    // 5109, as the test of the stored device shows.
    EXPECT_TRUE(home.log.contains(QStringLiteral("5108 Net-ZEMB\t") + name));
    EXPECT_TRUE(home.log.contains(QStringLiteral("5069 ") + mrv::lang::mdl_ml::GetTextOrEnglish(647)));
}

TEST(NewDevice, TheConnectionTypedWhileDetectingIsNotStored)
{
    // The address was checked when Detect was pressed: what is typed while
    // the module is asked neither changes the boxes nor reaches the record.
    DevicesHome home;
    InlineModule module("admin", "pa@ss");
    Wizard wizard(home);
    frmNewZEMB* w = wizard.w;
    w->txt_ip->setText(QStringLiteral("127.0.0.1"));
    w->txt_port->setText(QString::number(module.port()));
    w->txt_usr->setText(QStringLiteral("admin"));
    w->txt_pwd->setText(QStringLiteral("pa@ss"));
    w->Detect();
    // Asserted because the test means something only while the module has not answered yet; typing
    // after the answer is accepted.
    ASSERT_TRUE(w->detecting());
    for (QLineEdit* box : {w->txt_ip, w->txt_port, w->txt_usr, w->txt_pwd}) {
        box->setFocus();
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("/x;y"));
    }
    EXPECT_EQ(w->txt_ip->text(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(devtest::spin([&] { return w->Cmd_next->isEnabled(); })) << wizard.boxes.shown.join(' ').toStdString();
    auto& record = w->record();
    EXPECT_EQ(QStringList({record.ip, QString::number(record.Port), record.usr, record.Pwd}),
              QStringList({"127.0.0.1", QString::number(module.port()), "admin", "pa@ss"}));
    // Once the module has answered the boxes take typing again.
    QTest::keyClicks(w->txt_usr, QStringLiteral("2"));
    EXPECT_EQ(w->txt_usr->text(), QStringLiteral("admin2"));
}

TEST(NewDevice, ARefusedLoginAndAFailedStoreKeepTheWizard)
{
    DevicesHome home;
    InlineModule module("admin", "right");
    Wizard wizard(home);
    frmNewZEMB* w = wizard.w;
    w->txt_ip->setText(QStringLiteral("127.0.0.1"));
    w->txt_port->setText(QString::number(module.port()));
    w->txt_usr->setText(QStringLiteral("admin"));
    w->txt_pwd->setText(QStringLiteral("wrong"));
    w->Detect();
    // A refused login ends the detection without enabling Next, so the wait is for the end of the
    // detection and not for the button.
    ASSERT_TRUE(devtest::spin([&] { return !w->detecting(); }));
    ASSERT_EQ(wizard.boxes.messages.size(), 1);
    EXPECT_EQ(wizard.boxes.messages[0], mrv::lang::mdl_ml::GetTextOrEnglish(5328));
    EXPECT_FALSE(w->Cmd_next->isEnabled());

    // An empty port is port 80; pressing Detect again cancels.
    w->txt_port->clear();
    w->Detect();
    // The port is read from the detection under way, so before the second press, which cancels it
    // at once with no wait.
    EXPECT_EQ(w->detection()->Port, 80);
    w->Detect();
    EXPECT_FALSE(w->detecting());
    EXPECT_EQ(w->Cmd_detect->text(), mrv::lang::mdl_ml::GetTextOrEnglish(307));

    w->txt_port->setText(QString::number(module.port()));
    w->txt_pwd->setText(QStringLiteral("right"));
    w->Detect();
    ASSERT_TRUE(devtest::spin([&] { return w->Cmd_next->isEnabled(); }));
    w->Next();
    // Without its table the store must fail. The table is dropped only after Next, so that
    // detection and the properties page have worked normally before.
    home.exec("drop table netzemb");
    w->Finish();
    EXPECT_FALSE(wizard.w.isNull()) << "the wizard stays open";
    EXPECT_TRUE(w->isVisible());
    // One message from the refused login and one from the failed store; the cancelled detection
    // added none.
    EXPECT_EQ(wizard.boxes.messages.size(), 2);
    EXPECT_EQ(wizard.saves, 0);
    EXPECT_FALSE(std::any_of(home.log.begin(), home.log.end(), [](const QString& l) { return l.startsWith("5108 "); }));
}

TEST(NewDevice, AStoredDeviceOpensOnItsProperties)
{
    DevicesHome home;
    home.device(4, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), 1);
    Wizard wizard(home);
    frmNewZEMB* w = wizard.w;
    w->ShowDevice(4);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Door"));
    EXPECT_EQ(w->Cmd_end->text(), mrv::lang::mdl_ml::GetTextOrEnglish(301));
    ASSERT_NE(w->properties(), nullptr);
    w->record().Nm = QStringLiteral("Back door");
    auto* general = w->properties()->page(mrv::client::frmIODevProps::General);
    general->findChild<QLineEdit*>(QStringLiteral("txt_nm"))->setText(QStringLiteral("Back door"));
    w->Finish();
    ASSERT_TRUE(devtest::spin([&] { return wizard.w.isNull(); })) << wizard.boxes.shown.join(' ').toStdString();
    EXPECT_EQ(home.rows("select nm from netzemb where cod=4"), QStringList{QStringLiteral("Back door")});
    EXPECT_TRUE(home.log.contains(QStringLiteral("5109 Net-ZEMB\tBack door")));
    // The second entry ends with the device's code, 4, the one given to ShowDevice.
    EXPECT_TRUE(home.log.contains(QStringLiteral("5081 %1\tNet-ZEMB\t4").arg(mrv::lang::mdl_ml::GetTextOrEnglish(272))));
}

// Every tab of a stored device's properties (the most a root with logins
// on sees) stands whole in the wizard's tab bar: none behind scroll arrows.
TEST(NewDevice, EveryPropertiesTabIsInSight)
{
    DevicesHome home(70);
    // These are globals of the login library, not of this home: logins are switched off again at
    // the end so that later tests in the same program do not run with them on.
    mrv::login::g_UsersOn = true;
    mrv::login::g_UserName = QStringLiteral("root");
    home.device(4, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), 1);
    Wizard wizard(home);
    wizard.w->ShowDevice(4);
    ASSERT_NE(wizard.w->properties(), nullptr);
    auto* tabs = wizard.w->properties()->findChild<QTabBar*>(QStringLiteral("Tab_props"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 6);
    // The tab bar has its final size only once the window is really shown; rectangles read earlier
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.w));
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabRect(i).right() << " > " << tabs->width();
    }
    // QTabBar owns its scroll buttons even when it does not need them, so the test asks whether
    // they are visible, not whether they exist.
    for (const QToolButton* arrow : tabs->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "a scroll arrow";
    mrv::login::g_UsersOn = false;
}

} // namespace

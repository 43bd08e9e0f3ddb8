// The pop-up editor against a database of cameras and I/O modules: the
// lists it offers, what each pop-up kind stores, and how stored actions of
// kinds 4, 11 and 12 open.
#include "EditorTestSupport.h"

#include "kestraniui/FrmNotify.h"

#include "kestrani/CodedMac.h"

#include "camera/C_DBIODevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <cstring>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;

// Runs FrmNotify against a test database and checks its camera or module list, the parameter text
// it stores and the controls it shows for a stored action. The helper here packs six MAC bytes
// into a double, the form in which the refid column and the device's Id carry them, and MacText
// turns that back into the text found in list entries and REFID. The fixture fills the tables and
// names the configured module before a test opens an editor. Most round trips then store, open the
// action at index 0 and compare again.
double coded(std::array<unsigned char, 6> mac)
{
    // Eight zeroed bytes match the size of the double, so the two bytes behind the MAC are defined
    // and equal MACs give equal values.
    unsigned char bytes[8] = {};
    std::memcpy(bytes, mac.data(), 6);
    double d = 0;
    // Copying the bytes keeps the bit pattern; a numeric conversion would not. The resulting
    // double is a container for bytes and its numeric value means nothing.
    std::memcpy(&d, bytes, sizeof d);
    return d;
}

// These values must stay above the fixture and tests that use them. Their bytes include ones below
// 0x10, so a MacText that lost a leading zero would be noticed.
const double kGate = coded({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
const double kAlpha = coded({0xAA, 0xBB, 0xCC, 0x0D, 0x0E, 0x0F});
const double kDoor = coded({0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0xFE});

// Gives the tests a database in which two cameras share one MAC and differ by channel, some rows
// have no usable MAC, and one module, Door, is also the device being configured. Tests may insert
// further rows or change the device before they open an editor.
class PopUpEditor : public EditorTest {
protected:
    PopUpEditor()
    {
        using mrv::brennix::Sql;
        // Brand and model are the same for all cameras; what tells them apart is refid together
        // with num, the channel.
        const auto camera = [&](int cod, double refid, const char* name, int num) {
            home.exec(Sql("insert into ref (cod,refid,nm,brnd,mdl,num) values (?,?,?,'AXIS','AXIS 211',?)")
                      << cod << refid << QString::fromLatin1(name) << num);
        };
        camera(1, kGate, "Gate", 1);
        camera(2, kAlpha, "Alpha", 2);
        // A refid of 0 counts as no MAC, just as NULL does in the row further down, so neither
        // camera may show up in the list.
        camera(3, 0, "No MAC", 1);
        camera(4, kGate, "Gate second channel", 2);
        // A row without any MAC sorted before the others: it is left out
        // and the rows behind it are still listed.
        home.exec(Sql("insert into ref (cod,refid,nm,brnd,mdl,num) values (5,NULL,'Beta','AXIS','AXIS 211',1)"));
        home.exec(Sql("insert into netzemb (cod,refid,nm,brnd,mdl) values (2,?,'Door','MOXA','Morvane Net-ZEMB 4730K')")
                  << kDoor);
        EXPECT_TRUE(home.openConnection(mdl_main::Db()));
        // Code and MAC both match the Door row, which makes it the module an I/O pop-up is about.
        device(2, kDoor);
    }
    // Sets the shared device object, so it affects editors opened afterwards. Code 0 or MAC 0
    // stands for a module that cannot be named.
    static void device(int code, double mac)
    {
        mdl_main::Device().DbDevID = static_cast<std::int16_t>(code);
        mdl_main::Device().Id = mac;
    }
    // Joins the visible text and the hidden item data with "=", so one comparison covers order,
    // names and the MAC text behind them.
    static QStringList entries(const QComboBox& list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.itemText(i) + QLatin1Char('=') + list.itemData(i).toString();
        return out;
    }

    mrv::desktoptest::TestHome home;
};

// Covers the text form the other expectations rely on: capitals, two digits for each byte and
// colons between. Zero still gives a full text of six pairs, not an empty one.
TEST(CodedMacText, SixBytesAsUpperCaseHexPairs)
{
    EXPECT_EQ(MacText(kGate), "00:11:22:33:44:55");
    EXPECT_EQ(MacText(kAlpha), "AA:BB:CC:0D:0E:0F");
    EXPECT_EQ(MacText(0), "00:00:00:00:00:00");
}

TEST_F(PopUpEditor, ListsCamerasOrModulesByNameWithoutThoseLackingAMac)
{
    auto editor = openEditor<FrmNotify>(model, 3, -1, 4);
    EXPECT_TRUE(editor->OptVideoPopUp()->isChecked());
    // The entries are in name order, not row order. Camera data ends in "#" and the channel,
    // without which the two Gate entries would be alike; module data has no such ending.
    EXPECT_EQ(entries(*editor->cmbCameras()),
              (QStringList{"Alpha=AA:BB:CC:0D:0E:0F#2", "Gate=00:11:22:33:44:55#1", "Gate second channel=00:11:22:33:44:55#2"}));
    for (int i = 0; i < editor->cmbCameras()->count(); ++i)
        EXPECT_FALSE(editor->cmbCameras()->itemIcon(i).isNull()) << "the model's small picture";
    // Clicking another kind refills the same list box, so entries and index from before the click
    // no longer apply.
    editor->optIOPopUp()->click();
    EXPECT_EQ(entries(*editor->cmbCameras()), QStringList{"Door=00:0A:0B:0C:0D:FE"}) << "the virtual module has no MAC";
    EXPECT_FALSE(editor->cmbCameras()->itemIcon(0).isNull());
    EXPECT_EQ(editor->cmbCameras()->currentIndex(), 0) << "the module being configured";
    EXPECT_FALSE(editor->cmbCameras()->isEnabled());
    editor->OptTextPopUp()->click();
    EXPECT_EQ(editor->cmbCameras()->count(), 0);
    EXPECT_FALSE(editor->cmbCameras()->isEnabled());
}

TEST_F(PopUpEditor, EachPopUpKindStoresItsParameterText)
{
    // Kind 4 serves both text and video pop-ups; the text one is marked by a REFID of all FF and
    // CAMNUM=0. An I/O pop-up is kind 11 and has no CAMNUM. An empty port, like "inf", is stored
    // as 9034.
    struct Case {
        const char* option; // OptVideoPopUp, OptTextPopUp, optIOPopUp
        const char* camera; // entry chosen in the list (video)
        const char* port;
        bool sound;
        const char* desc;
        std::int32_t kind;
        std::string params;
        std::string description;
    } cases[] = {
        {"OptTextPopUp", "", "9034", false, "Pop-up", 4,
         "CLNT=10.0.0.9$PORT=9034$SEN=3$DESC=Pop-up$SND=0$REFID=FF:FF:FF:FF:FF:FF$CAMNUM=0$", "Pop-up"},
        {"OptVideoPopUp", "Gate second channel", "", true, "Gate", 4,
         "CLNT=10.0.0.9$PORT=9034$SEN=3$DESC=Gate$SND=1$REFID=00:11:22:33:44:55$CAMNUM=2$", "Gate"},
        {"optIOPopUp", "", "9100", false, "   ", 11,
         "CLNT=10.0.0.9$PORT=9100$SEN=3$DESC=   $SND=0$REFID=00:0A:0B:0C:0D:FE$", ""},
        // A pasted word a number reader takes is no port.
        {"OptTextPopUp", "", "inf", false, "Pop-up", 4,
         "CLNT=10.0.0.9$PORT=9034$SEN=3$DESC=Pop-up$SND=0$REFID=FF:FF:FF:FF:FF:FF$CAMNUM=0$", "Pop-up"},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        auto editor = openEditor<FrmNotify>(m, 3, -1, 4);
        // The kind is clicked before a camera is chosen, because the click refills the list and
        // would discard an earlier choice.
        editor->findChild<QRadioButton*>(c.option)->click();
        if (*c.camera)
            editor->cmbCameras()->setCurrentIndex(editor->cmbCameras()->findText(c.camera));
        editor->IPTxt1()->setText("10.0.0.9");
        editor->txtPort()->setText(c.port);
        editor->chkSound()->setChecked(c.sound);
        editor->TxtDesc()->setText(c.desc);
        ASSERT_TRUE(store(*editor)) << c.option;
        const ActionRecord& r = m.sensor(3).Actions.at(0);
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(shown(r.Params), c.params);
        EXPECT_EQ(r.Description, c.description);

        auto again = openEditor<FrmNotify>(m, 3, 0, c.kind);
        EXPECT_TRUE(again->findChild<QRadioButton*>(c.option)->isChecked()) << c.option;
        EXPECT_EQ(again->chkSound()->isChecked(), c.sound);
        EXPECT_EQ(again->IPTxt1()->text(), "10.0.0.9");
        if (*c.camera) {
            EXPECT_EQ(again->cmbCameras()->currentText(), c.camera);
        }
        ASSERT_TRUE(store(*again));
        // Opened again, the box shows the action's description, which DESC
        // then follows.
        std::string params = c.params;
        // Only the blank description changes the expected text: the first store keeps DESC with
        // its three blanks but gives the action an empty description, so the second store writes
        // "DESC=$". For the other cases the replacement puts back the same text.
        const std::string typed = std::string("DESC=") + c.desc + "$";
        params.replace(params.find(typed), typed.size(), "DESC=" + c.description + "$");
        EXPECT_EQ(shown(m.sensor(3).Actions.at(0).Params), params) << "stored again";
    }
}

// A new pop-up goes where the site takes device notices: its alarm port
// (moved from 9034 on this site) at this machine's address; a port that is
// no number stores that port too, and a stored action keeps its own.
TEST_F(PopUpEditor, ANewPopUpProposesTheSitesAlarmPortAndThisMachinesAddress)
{
    // Must be in the database before the editor opens, since the proposed port is checked without
    // any input.
    home.exec(mrv::brennix::Sql("insert or replace into prms (nm, val) values ('ALMPORT', '9134')"));
    QStringList addresses;
    // What may be proposed depends on the machine running the test, so the IPv4 addresses are
    // gathered here, and any of them is accepted below.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            addresses << a.toString();
    AlarmAppModel m;
    auto editor = openEditor<FrmNotify>(m, 3, -1, 4);
    EXPECT_EQ(editor->txtPort()->text(), "9134");
    if (addresses.isEmpty())
        EXPECT_EQ(editor->IPTxt1()->text(), "") << "no address but loopback";
    else
        EXPECT_TRUE(addresses.contains(editor->IPTxt1()->text())) << editor->IPTxt1()->text().toStdString();
    editor->OptTextPopUp()->click();
    editor->IPTxt1()->setText("10.0.0.9");
    // An empty port is no number, so the stored text gets the site's 9134.
    editor->txtPort()->setText("");
    ASSERT_TRUE(store(*editor));
    EXPECT_EQ(shown(m.sensor(3).Actions.at(0).Params),
              "CLNT=10.0.0.9$PORT=9134$SEN=3$DESC=Pop-up$SND=0$REFID=FF:FF:FF:FF:FF:FF$CAMNUM=0$");

    auto again = openEditor<FrmNotify>(m, 3, 0, 4);
    EXPECT_EQ(again->txtPort()->text(), "9134");
    EXPECT_EQ(again->IPTxt1()->text(), "10.0.0.9");
}

TEST_F(PopUpEditor, StoredActionsOpenAsTheirItemsSay)
{
    // Kind 12 holds a URL whose type picks the pop-up: 4 is video, 5 text and 6 I/O. A missing SND
    // means sound for kind 4 but none for kind 12. Kind 11 with a REFID of all FF opens as text
    // and is stored as kind 4. List places follow the names, so Alpha is 0 and the first Gate is
    // 1.
    struct Case {
        std::int32_t kind;
        const char* params;
        const char* option; // chosen when opened
        int selected;       // list entry, -1 none
        bool sound;
        std::int32_t storedKind; // -1: storing is refused until a choice
    } cases[] = {
        {4, "CLNT=pc$PORT=9034$SEN=1$DESC=x$REFID=FF:FF:FF:FF:FF:FF$CAMNUM=0$", "OptTextPopUp", -1, true, 4},
        {11, "CLNT=pc$PORT=9034$SEN=1$DESC=x$SND=0$REFID=FF:FF:FF:FF:FF:FF$", "OptTextPopUp", -1, false, 4},
        {4, "CLNT=pc$PORT=9034$SEN=1$DESC=x$SND=1$REFID=AA:BB:CC:0D:0E:0F$CAMNUM=2$", "OptVideoPopUp", 0, true, 4},
        // A camera no longer in the database.
        {4, "CLNT=pc$PORT=9034$SEN=1$DESC=x$SND=1$REFID=01:02:03:04:05:06$CAMNUM=1$", "OptVideoPopUp", -1, true, -1},
        {12, "IP=pc$PORT=9034$URL=http://pc/popup?type=6&deviceid=00:0A:0B:0C:0D:FE&$", "optIOPopUp", 0, false, 11},
        {12, "IP=pc$PORT=9034$URL=http://pc/popup?type=4&deviceid=00:11:22:33:44:55&$", "OptVideoPopUp", 1, false, 4},
        {12, "IP=pc$PORT=9034$URL=http://pc/popup?type=5&deviceid=&$", "OptTextPopUp", -1, false, 4},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        m.AddAction(1, c.kind, "x", nuls(c.params), {});
        auto editor = openEditor<FrmNotify>(m, 1, 0, c.kind);
        EXPECT_TRUE(editor->findChild<QRadioButton*>(c.option)->isChecked()) << c.params;
        EXPECT_EQ(editor->cmbCameras()->currentIndex(), c.selected) << c.params;
        EXPECT_EQ(editor->chkSound()->isChecked(), c.sound) << c.params;
        EXPECT_EQ(editor->IPTxt1()->text(), "pc");
        EXPECT_TRUE(editor->BTL1()->isEnabled());
        const bool stored = store(*editor);
        // Storing is refused for the camera that is gone, as a video pop-up has to name one from
        // the list; the action then keeps its old kind.
        EXPECT_EQ(stored, c.storedKind >= 0) << c.params;
        EXPECT_EQ(m.sensor(1).Actions.at(0).Kind, stored ? c.storedKind : c.kind);
        if (stored) {
            // Kind 12 had the address under IP, so finding it under CLNT shows that the whole text
            // was rewritten, not just the kind.
            EXPECT_EQ(GetParamValue("CLNT", m.sensor(1).Actions.at(0).Params), "pc") << "the newer form";
        }
    }
}

// A stored I/O pop-up about another module than the one being configured
// (or one no longer listed) opens with the list open, so it can be stored
// again as it is or pointed elsewhere.
TEST_F(PopUpEditor, AStoredPopUpAboutAnotherModuleCanBeStoredAgain)
{
    // Annex sorts before Door, so with both rows present Annex is entry 0 and Door entry 1, the
    // places the cases expect.
    const double annex = coded({0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x01});
    home.exec(mrv::brennix::Sql("insert into netzemb (cod,refid,nm,brnd,mdl) values (3,?,'Annex','MOXA','Morvane Net-ZEMB 4730K')")
              << annex);
    struct Case {
        const std::string refid;
        int selected;
    } cases[] = {{MacText(annex), 0}, {"01:02:03:04:05:06", -1}, {MacText(kDoor), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refid);
        AlarmAppModel m;
        m.AddAction(1, 11, "x", nuls("CLNT=pc$PORT=9034$SEN=1$DESC=x$SND=1$REFID=" + c.refid + "$"), {});
        auto editor = openEditor<FrmNotify>(m, 1, 0, 11);
        EXPECT_TRUE(editor->optIOPopUp()->isChecked());
        EXPECT_EQ(editor->cmbCameras()->currentIndex(), c.selected);
        // The list is locked only when the action is about the configured module; otherwise the
        // user must be able to choose another.
        const bool own = c.refid == MacText(kDoor);
        EXPECT_EQ(editor->cmbCameras()->isEnabled(), !own);
        if (c.selected < 0) {
            EXPECT_FALSE(store(*editor)) << "nothing chosen yet";
            // Entry 1 is Door, so for the unknown MAC the text stored below carries Door's MAC in
            // place of the old one.
            editor->cmbCameras()->setCurrentIndex(1);
        }
        ASSERT_TRUE(store(*editor));
        const std::string stored = c.selected < 0 ? MacText(kDoor) : c.refid;
        EXPECT_EQ(shown(m.sensor(1).Actions.at(0).Params), "CLNT=pc$PORT=9034$SEN=1$DESC=x$SND=1$REFID=" + stored + "$");
    }
}

TEST_F(PopUpEditor, WithoutACodeOrAMacTheModuleCannotBeNamed)
{
    // Either half missing is enough: first the code is 0 with a valid MAC, then the code is valid
    // with a MAC of 0.
    for (auto [code, mac] : {std::pair{0, kDoor}, std::pair{2, 0.0}}) {
        device(code, mac);
        auto editor = openEditor<FrmNotify>(model, 0, -1, 4);
        EXPECT_FALSE(editor->optIOPopUp()->isEnabled()) << code;
    }
    device(2, kDoor);
    auto editor = openEditor<FrmNotify>(model, 0, -1, 4);
    EXPECT_TRUE(editor->optIOPopUp()->isEnabled());
    // A new pop-up starts as video, so clearing the choice leaves it without a camera, and the
    // refusal must add no action.
    editor->cmbCameras()->setCurrentIndex(-1);
    EXPECT_FALSE(store(*editor)) << "a video pop-up needs a camera";
    EXPECT_EQ(model.sensor(0).ActionCount, 0);
    editor->txtPort()->clear();
    // The letter, the blank and the semicolon are dropped one by one while the digits around them
    // get through, which leaves 9031.
    QTest::keyClicks(editor->txtPort(), "9a0 3;1");
    EXPECT_EQ(editor->txtPort()->text(), "9031");
    // Keyboard focus needs a shown, active window, unlike the checks above. The move to the next
    // control is waited for, as focus may arrive only after events have been handled.
    editor->show();
    QApplication::setActiveWindow(editor.get());
    editor->txtPort()->setFocus();
    QTest::keyClick(editor->txtPort(), Qt::Key_Tab);
    EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return editor->chkSound()->hasFocus(); })) << "Tab moves on";
}

} // namespace

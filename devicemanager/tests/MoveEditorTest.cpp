// The camera move editor against a database of cameras and a scripted
// camera that lists its presets: the cameras offered, the positions of each,
// the request stored for a position, and a stored action opened again.
#include "EditorTestSupport.h"

#include "kestraniui/FrmMove.h"

#include "mrvclient/CameraTables.h"

#include "TestPeer.h"

#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>

#include <cstring>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;
using namespace std::string_literals;
using mrv::brennix::Sql;

TEST(MoveRequestPath, PathAndQueryOfTheDriversUrl)
{
    struct Case {
        const char* request;
        const char* path;
    };
    const Case cases[] = {
        {"http://op:s%2Fe%40c@10.0.0.9:8080/axis-cgi/com/ptz.cgi?camera=1&gotoserverpresetname=Door%20A",
         "/axis-cgi/com/ptz.cgi?camera=1&gotoserverpresetname=Door%20A"},
        {"http://10.0.0.9/p", "/p"},
        {"http://a/cgi?x=1#frag", "/cgi?x=1"},
        // Requests a driver cannot make.
        {"", ""},
        {"http://10.0.0.9", ""},
        {"no url", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrmMove::RequestPath(QLatin1String(c.request)).toStdString(), c.path) << c.request;
}

class MoveEditor : public EditorTest {
protected:
    MoveEditor()
    {
        mrv::client::modVersion::SetAppVersion();
        const auto camera = [&](int cod, const char* name, const char* brand, const char* cameraModel,
                                const char* password, bool presetMode) {
            home.exec(Sql("insert into ref (cod,refid,nm,brnd,mdl,num,ip,port,usr,pwd,presetmode) "
                          "values (?,0,?,?,?,1,'127.0.0.1',?,'op',?,?)")
                      << cod << QString::fromLatin1(name) << QString::fromLatin1(brand)
                      << QString::fromLatin1(cameraModel) << peer.port() << QString::fromLatin1(password)
                      << (presetMode ? 1 : 0));
        };
        // A login holding "/" and "@" stays out of the stored path.
        camera(kDome, "Dome", "AXIS", "AXIS Q6135-LE PTZ Network Camera", "s/e@c", true);
        camera(kHik, "Hik", "HIKVISION", "HIKVISION DS-2DE4220W", "pw", true);
        camera(kFixed, "Fixed", "AXIS", "AXIS M3045-V Network Camera", "pw", false);
        camera(kStored, "Stored", "SONY", "SONY SNC-RZ25N", "pw", false);
        home.exec(Sql("insert into refpos (ccam,nm,x,y,z,vr) values (?,'Lobby',100,20,3,0)") << kStored);
        // A camera without PTZ is not offered, even with positions.
        home.exec(Sql("insert into refpos (ccam,nm,x,y,z,vr) values (?,'Door',1,2,3,0)") << kFixed);
        peer.route("/axis-cgi/com/ptz.cgi?camera=1&query=presetposcam", 200,
                   "presetposcam=1\r\npresetposno1=Home\r\npresetposno2=DoorZZZ\r\n");
        peer.route("/PSIA/PTZ/channels/1/presets", 200,
                   "<PTZPresetList><PTZPreset><id>1</id><presetName>Home</presetName></PTZPreset>"
                   "<PTZPreset><id>4</id><presetName>Gate</presetName></PTZPreset></PTZPresetList>");
        EXPECT_TRUE(home.openConnection(mdl_main::Db()));
    }
    static constexpr int kDome = 1, kHik = 2, kFixed = 3, kStored = 4;

    static QComboBox* cameras(const FrmMove& e) { return e.findChild<QComboBox*>(QStringLiteral("cmbCameras")); }
    static QListWidget* positions(const FrmMove& e) { return e.findChild<QListWidget*>(QStringLiteral("LvwPrepos")); }
    // The operator's choice of a camera.
    static void choose(const FrmMove& e, const QString& name)
    {
        QComboBox* list = cameras(e);
        const int i = list->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
    }

    mrv::falloway::test::Peer peer;
    mrv::desktoptest::TestHome home;
};

TEST_F(MoveEditor, StoresTheRequestOfTheChosenPositionAndShowsItAgain)
{
    struct Case {
        const char* camera;
        int code;
        const char* position;
        QStringList rows;
        const char* login;
        const char* brandAndUrl;
    };
    const Case cases[] = {
        // By name, "ZZZ" given back for a camera-side name that had it.
        {"Dome", kDome, "Door", {"Home", "Door"}, "USR=op$PWD=s/e@c$",
         "BRAND=AXIS$URL=/axis-cgi/com/ptz.cgi?speed=100&camera=1&gotoserverpresetname=DoorZZZ$"},
        // Other makes by the preset's number.
        {"Hik", kHik, "Gate", {"Home", "Gate"}, "USR=op$PWD=pw$",
         "BRAND=HIKVISION$URL=/gotopreset?camera=1&id=4&ptzmode=1$"},
        // A position of the database: moved to by its coordinates.
        {"Stored", kStored, "Lobby", {"Lobby"}, "USR=op$PWD=pw$",
         "BRAND=SONY$URL=/command/ptzf.cgi?AbsolutePTZF=0064,0014,0003,0000$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        model.ClearSensors();
        auto e = openEditor<FrmMove>(model, 3, -1, 3);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->TxtDesc()->text(), "Motion");
        QStringList offered;
        for (int i = 0; i < cameras(*e)->count(); ++i)
            offered << cameras(*e)->itemText(i);
        EXPECT_EQ(offered, (QStringList{"Dome", "Hik", "Stored"}));
        choose(*e, QLatin1String(c.camera));
        QStringList rows;
        for (int i = 0; i < positions(*e)->count(); ++i)
            rows << positions(*e)->item(i)->text();
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(e->isEnabled()) << "enabled again after the camera's answer";
        // Without a chosen position the form stays and stores nothing.
        EXPECT_FALSE(store(*e));
        EXPECT_EQ(model.sensor(3).ActionCount, 0);
        positions(*e)->setCurrentRow(static_cast<int>(c.rows.indexOf(QLatin1String(c.position))));
        e->TxtDesc()->setText(QStringLiteral(" "));
        ASSERT_TRUE(store(*e));
        EXPECT_EQ(shown(action(3, 0).Params), "IP=127.0.0.1$PORT="s + std::to_string(peer.port()) + "$" + c.login
                                                  + "CAMID=" + std::to_string(c.code) + "$POSNAME=" + c.position
                                                  + "$" + c.brandAndUrl);
        EXPECT_EQ(action(3, 0).Description, " ") << "kept as typed";
        EXPECT_EQ(action(3, 0).Kind, 3);

        // Opened again: the camera, and the position in any case of letters.
        std::string stored = action(3, 0).Params;
        stored.replace(stored.find("POSNAME=") + 8, std::strlen(c.position),
                       QString::fromLatin1(c.position).toUpper().toStdString());
        model.ClearSensors();
        model.AddAction(3, 3, "moved", stored, {});
        auto again = openEditor<FrmMove>(model, 3, 0, 3);
        EXPECT_EQ(cameras(*again)->currentText(), c.camera);
        QListWidgetItem* row = positions(*again)->currentItem();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(), c.position);
        EXPECT_EQ(again->TxtDesc()->text(), "moved");
        EXPECT_TRUE(again->BTL1()->isEnabled());
    }
    for (const QJsonValue& v : peer.takeLog())
        EXPECT_FALSE(v.toObject()["path"].toString().contains("s/e")) << "no login in a request line";
}

TEST_F(MoveEditor, AStoredCameraNoLongerThereOpensUnchosen)
{
    model.AddAction(3, 3, "gone", nuls("IP=x$CAMID=77$POSNAME=Home$"), {});
    auto e = openEditor<FrmMove>(model, 3, 0, 3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TxtDesc()->text(), "gone");
    EXPECT_EQ(cameras(*e)->currentIndex(), -1);
    EXPECT_EQ(positions(*e)->count(), 0);
    EXPECT_FALSE(e->BTL1()->isEnabled());
    EXPECT_FALSE(store(*e));
    EXPECT_EQ(shown(action(3, 0).Params), "IP=x$CAMID=77$POSNAME=Home$");
}

} // namespace

// The connection profiles editor and the stream type list it shares with the
// connection page, against a small model database and a private
// installation's views and recording programs.
#include "PropsHome.h"
#include "PropsModels.h"

#include "cameraprops/StreamTypeList.h"
#include "cameraprops/frmConnectionProfiles.h"

#include "CHawkridge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

using namespace mrv::cameraprops::test;
using mrv::client::frmConnectionProfiles;
using mrv::lang::mdl_ml::GetText;

namespace {

const std::vector<std::string> kProfileModels = {
    tripleEncoderModel(),
    model("AXIS", "Single", {{H264, "1"}, {MULTICAST, "1"}, {CAPS_H264, "13"}, {ENCODERS, "1"}}),
    model("AXIS", "Legacy", {{MJPEG, "1"}, {M2, "1"}, {MXPEG, "1"}, {MULTICAST, "1"}, {CAPS_MJPEG, "13"}, {CAPS_MX, "15"}, {ENCODERS, "2"}}),
    model("AXIS", "Mpeg4", {{M4, "1"}, {MULTICAST, "1"}, {CAPS_M4, "8"}, {ENCODERS, "2"}}),
    model("AXIS", "Bare", {}),
};

QList<int> codes(const QList<mrv::client::StreamTypeEntry>& entries)
{
    QList<int> out;
    for (const auto& e : entries)
        out << e.code;
    return out;
}

// A stored camera of `mdl` with its default profile, loaded.
std::unique_ptr<mrv::brennix::C_DBCam> profileCamera(PropsHome& home, const QString& mdl, int flags = 0)
{
    home.exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags) values (4,'Dock','10.0.0.4',80,'AXIS',?,'',?)")
              << mdl << flags);
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (4,0,'##DEFAULT##',5,1,12,0,15)");
    return home.load(4);
}

void addProfile(frmConnectionProfiles& editor, const QString& name)
{
    editor.txtName->setText(name);
    editor.Add();
}

} // namespace

TEST(StreamTypeList, OffersEachCodecOncePerEncoderWhereTheModelStreamsPerEncoder)
{
    Models models(kProfileModels);
    const struct {
        const char* model;
        QList<int> codes;
        QStringList texts; // the first entries
    } cases[] = {
        {"Triple", {0, 5, 21, 37, 6, 22, 38}, {"MJPEG Unicast", "#1 H.264 Unicast", "#2 H.264 Unicast"}},
        {"Single", {5, 6}, {"H.264 Unicast", "H.264 Multicast"}},
        // MPEG-2 and MxPEG never per encoder, MJPEG never multicast.
        {"Legacy", {0, 16, 1, 2, 7, 8}, {"#1 MJPEG Unicast", "#2 MJPEG Unicast", "MPEG-2 Unicast"}},
        {"Mpeg4", {3, 19, 4, 20}, {"#1 MPEG-4 Unicast", "#2 MPEG-4 Unicast", "#1 MPEG-4 Multicast"}},
        {"Bare", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        mrv::hawkridge::CHawkridge m;
        m.setBrand("AXIS");
        m.setModel(c.model);
        m.LoadProperties();
        ASSERT_TRUE(m.Found());
        const auto entries = mrv::client::StreamTypeList(m);
        EXPECT_EQ(codes(entries), c.codes);
        for (int i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(entries.value(i).text, c.texts.at(i));
    }
}

TEST(Profiles, NewProfilesTakeNegativeIdsThatGoOnAfterReopening)
{
    Models models(kProfileModels);
    PropsHome home;
    auto cam = profileCamera(home, "Triple");
    {
        frmConnectionProfiles editor;
        editor.DBCam(cam.get());
        // The default profile is listed, and kept, under the text of the
        // camera's own settings.
        ASSERT_EQ(editor.lvwCxProfiles->topLevelItemCount(), 1);
        EXPECT_EQ(editor.lvwCxProfiles->topLevelItem(0)->text(0), GetText(459));
        EXPECT_EQ(cam->CxProfilesCll().Item("k0")->Nm, GetText(459));
        // The first row's values are in the controls: H.264 #1, CIF, 12 fps.
        EXPECT_EQ(editor.cmbStreamType->currentData().toInt(), 5);
        EXPECT_EQ(editor.CmbQu->currentIndex(), 1);
        EXPECT_EQ(editor.udFR->value(), 12);
        EXPECT_EQ(editor.udCompression->value(), 50) << "compression 0 shows 50";
        addProfile(editor, "  Night ");
        addProfile(editor, "Night");
        EXPECT_EQ(editor.nextNewId(), -3);
    }
    ASSERT_EQ(cam->CxProfilesCll().Count(), 3);
    EXPECT_EQ(cam->CxProfilesCll().Item("k-1")->ProfileId, -1);
    EXPECT_EQ(cam->CxProfilesCll().Item("k-1")->Nm, "  Night ") << "names are kept as typed";
    EXPECT_EQ(cam->CxProfilesCll().Item("k-2")->ProfileId, -2);
    EXPECT_EQ(cam->CxProfilesCll().Item("k-2")->Flags, 15);
    EXPECT_EQ(cam->CxProfilesCll().Item("k-2")->StreamType, 5);
    {
        frmConnectionProfiles again;
        again.DBCam(cam.get());
        EXPECT_EQ(again.lvwCxProfiles->topLevelItemCount(), 3);
        addProfile(again, "Day");
    }
    EXPECT_EQ(cam->CxProfilesCll().Item("k-3")->ProfileId, -3);
    const QStringList logged = home.log.filter(QStringLiteral("5057 "));
    ASSERT_EQ(logged.size(), 3);
    EXPECT_EQ(logged.at(2), QStringLiteral("5057 %1\tDay\t%2\tDock").arg(GetText(859), GetText(144)));
}

TEST(Profiles, DeleteKeepsAProfileInUseAndNamesItsUsers)
{
    Models models(kProfileModels);
    PropsHome home;
    auto cam = profileCamera(home, "Triple");
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (4,3,'Views',5,0,5,50,15)");
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (4,7,'Recorded',5,0,5,50,15)");
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (4,8,'Free',5,0,5,50,15)");
    home.exec("insert into vr (cod,nm,rgn) values (1,'Lobby',0)");
    home.exec("insert into vr (cod,nm,rgn) values (2,'Gate',0)");
    home.exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,4,0,3)");
    home.exec("insert into vrcam (cvr,ccam,tm,profileid) values (2,4,0,3)");
    // The same profile id on another camera is no use of this one.
    home.exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,9,0,8)");
    home.exec("insert into prog (cod,nm,tpe) values (1,'Nights',0)");
    home.exec("insert into progcam (cpr,ccam,pth,wv,wvl,profileid) values (1,4,'','',0,7)");
    cam = home.load(4);

    mrv::desktoptest::ScriptedBoxes boxes;
    frmConnectionProfiles editor;
    editor.setDBConn(&home.db);
    editor.DBCam(cam.get());
    addProfile(editor, "Fresh");
    const struct {
        const char* key;
        bool stays;
        QString message; // empty: none
    } cases[] = {
        {"k0", true, {}},
        {"k3", true, "Lobby, Gate"},
        {"k7", true, "Nights"},
        {"k8", false, {}},
        {"k-1", false, {}}, // added in this opening: no view can use it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        boxes.messages.clear();
        home.log.clear();
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < editor.lvwCxProfiles->topLevelItemCount(); ++i)
            if (frmConnectionProfiles::rowKey(editor.lvwCxProfiles->topLevelItem(i)) == c.key)
                row = editor.lvwCxProfiles->topLevelItem(i);
        ASSERT_NE(row, nullptr);
        const QString name = row->text(0);
        editor.lvwCxProfiles->setCurrentItem(row);
        editor.Delete();
        EXPECT_EQ(cam->CxProfilesCll().contains(c.key), c.stays);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join('|').toStdString();
        } else {
            ASSERT_EQ(boxes.messages.size(), 1);
            const QString text = boxes.messages.first();
            EXPECT_TRUE(text.startsWith(GetText(c.message == "Nights" ? 1137 : 1136) + "\n\n")) << text.toStdString();
            // Both views, in either order.
            for (const QString& user : c.message.split(", "))
                EXPECT_TRUE(text.contains(user)) << text.toStdString();
            EXPECT_EQ(text.count(", "), c.message.count(", "));
        }
        EXPECT_EQ(home.log.filter("5059 ").size(), c.stays ? 0 : 1);
        if (!c.stays) {
            EXPECT_TRUE(home.log.contains(QStringLiteral("5059 %1\t%2\t%3\tDock").arg(GetText(859), name, GetText(144))));
        }
    }
}

TEST(Profiles, OneRemoteDefaultAndTheFrameRateUnitTravelWithTheProfile)
{
    Models models(kProfileModels);
    PropsHome home;
    auto cam = profileCamera(home, "Triple");
    frmConnectionProfiles editor;
    editor.DBCam(cam.get());
    editor.chkDefForRemote->setChecked(true);
    addProfile(editor, "A");
    editor.chkDefForRemote->setChecked(true);
    editor.chkDispatcher->setChecked(true);
    editor.cbofps->setCurrentText("fpm");
    editor.udFR->setValue(3);
    addProfile(editor, "B");
    auto a = cam->CxProfilesCll().Item("k-1");
    auto b = cam->CxProfilesCll().Item("k-2");
    EXPECT_FALSE(a->RemoteDefault);
    EXPECT_TRUE(b->RemoteDefault);
    EXPECT_EQ(b->Flags, 15 | 16);
    EXPECT_EQ(b->FrameRate, 3);
    QTreeWidgetItem* rowA = editor.lvwCxProfiles->topLevelItem(1);
    QTreeWidgetItem* rowB = editor.lvwCxProfiles->topLevelItem(2);
    EXPECT_EQ(rowA->text(5), GetText(227));
    EXPECT_EQ(rowB->text(5), GetText(226));
    EXPECT_EQ(rowB->text(3), "3fpm");
    editor.RowClick(rowA);
    EXPECT_FALSE(editor.chkDefForRemote->isChecked());
    EXPECT_FALSE(editor.chkDispatcher->isChecked());
    EXPECT_EQ(editor.cbofps->currentText(), "fps");
    editor.RowClick(rowB);
    EXPECT_EQ(editor.cbofps->currentText(), "fpm");
    EXPECT_TRUE(editor.chkDispatcher->isChecked());
    // Saving B renamed keeps its id, its key and its unit.
    editor.txtName->setText("B2");
    editor.Save();
    EXPECT_EQ(b->Nm, "B2");
    EXPECT_EQ(b->ProfileId, -2);
    EXPECT_EQ(b->Flags & 16, 16);
    EXPECT_TRUE(home.log.contains(QStringLiteral("5061 %1\tB2\t%2\tDock").arg(GetText(859), GetText(144))));
}

TEST(Profiles, StreamCapabilitiesDecideWhichValuesCanBeSet)
{
    Models models(kProfileModels);
    PropsHome home;
    const struct {
        const char* model;
        int code;
        bool rate, compression;
    } cases[] = {
        {"Triple", 0, true, true},   // MJPEG: frame rate, resolution, quality
        {"Triple", 5, true, true},   // #1 H.264
        {"Triple", 21, false, false}, // later encoders: none
        {"Legacy", 0, true, true},
        {"Legacy", 16, false, false},
        {"Legacy", 1, false, false}, // MPEG-2: never
        {"Legacy", 7, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.code));
        home.exec("delete from ref");
        home.exec("delete from cxprofiles");
        auto cam = profileCamera(home, c.model);
        frmConnectionProfiles editor;
        editor.DBCam(cam.get());
        const int index = mrv::client::FindStreamType(*editor.cmbStreamType, c.code);
        ASSERT_GE(index, 0);
        editor.cmbStreamType->setCurrentIndex(index);
        emit editor.cmbStreamType->activated(index);
        EXPECT_EQ(editor.udFR->isEnabled(), c.rate);
        EXPECT_EQ(editor.cbofps->isEnabled(), c.rate);
        EXPECT_EQ(editor.udCompression->isEnabled(), c.compression);
        EXPECT_TRUE(editor.CmbQu->isEnabled());
    }
}

TEST(Profiles, ModelWithoutStreamsOpensEmptyAndAFailingAddChangesNothing)
{
    Models models(kProfileModels);
    PropsHome home;
    auto cam = profileCamera(home, "Bare");
    mrv::desktoptest::ScriptedBoxes boxes;
    frmConnectionProfiles editor;
    editor.DBCam(cam.get());
    EXPECT_EQ(editor.cmbStreamType->count(), 0);
    for (QWidget* w : std::initializer_list<QWidget*> {editor.cmbStreamType, editor.CmbQu, editor.udFR, editor.cbofps,
                                                       editor.udCompression})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // The default profile sets a stream type the list cannot give.
    addProfile(editor, "Any");
    EXPECT_EQ(cam->CxProfilesCll().Count(), 1);
    EXPECT_EQ(editor.lvwCxProfiles->topLevelItemCount(), 1);
    EXPECT_EQ(editor.nextNewId(), -1);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages.first(), GetText(21301));
    EXPECT_TRUE(home.log.filter("5057 ").isEmpty());
}

// The record editor against a database of cameras: each camera named by its
// MAC text and channel, what is stored, and a stored action opened again.
#include "EditorTestSupport.h"

#include "kestraniui/FrmSave.h"

#include "kestrani/DeviceTransfer.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstring>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;
using mrv::brennix::Sql;

// Checks how FrmSave names a camera in the text it stores and finds it again on opening. The
// helper here packs MAC bytes into the double kept in the refid column; the editor writes it as
// REFID text, with the channel as CAMNUM. The fixture fills the camera table and connects to it
// before a test opens an editor, since the list is read from there. Tests then store through the
// editor and compare the action held by the model.
double refidOf(std::initializer_list<unsigned char> mac)
{
    // Zeroed so that the bytes behind a six-byte MAC are defined; the list passed in must not
    // exceed eight values.
    unsigned char bytes[8] = {};
    std::copy(mac.begin(), mac.end(), bytes);
    double d = 0;
    std::memcpy(&d, bytes, sizeof d);
    return d;
}

// Supplies cameras for the awkward cases: two that are alike in MAC and channel, one whose MAC is
// zero, and one whose refid cannot be read as a number.
class RecordEditor : public EditorTest {
protected:
    RecordEditor()
    {
        // refid is taken as a QVariant so that a text can be put into a column that otherwise gets
        // doubles.
        const auto camera = [&](int cod, const QVariant& refid, const char* name, int num) {
            home.exec(Sql("insert into ref (cod,refid,nm,brnd,mdl,num) values (?,?,?,'AXIS','AXIS 211',?)")
                      << cod << refid << QString::fromLatin1(name) << num);
        };
        camera(1, refidOf({0x00, 0x1B, 0x2C, 0x03, 0x04, 0xFF}), "Gate", 2);
        camera(2, 0.0, "Yard", 1);
        camera(3, refidOf({0x00, 0x1B, 0x2C, 0x03, 0x04, 0xFF}), "Twin", 2);
        // A refid that is no number ends the list at that camera.
        camera(4, QStringLiteral("x"), "Broken", 1);
        // A valid row behind the broken one: its absence from the list shows that reading stopped
        // there and did not merely skip a row.
        camera(5, 1.0, "After", 1);
        EXPECT_TRUE(home.openConnection(mdl_main::Db()));
    }
    template <typename T>
    static T* control(const FrmSave& e, const char* name)
    {
        T* w = e.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    mrv::desktoptest::TestHome home;
};

TEST_F(RecordEditor, StoresTheCameraByMacAndChannelAndShowsItAgain)
{
    struct Case {
        const char* camera;
        const char* description;
        const char* params;
        const char* storedDescription;
    };
    // FR=4 and TIME=10 are the editor's own starting values, as the test never sets them. A
    // description of blanks alone is stored empty, while the leading blanks of "  front" are kept.
    const Case cases[] = {
        {"Gate", "   ", "PC=10.0.0.7$FR=4$TIME=10$REFID=00:1B:2C:03:04:FF$CAMNUM=2$", ""},
        {"Yard", "  front", "PC=10.0.0.7$FR=4$TIME=10$REFID=00:00:00:00:00:00$CAMNUM=1$", "  front"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        model.ClearSensors();
        auto e = openEditor<FrmSave>(model, 3, -1, 1);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->TxtDesc()->text(), Text(196));
        auto* cams = control<QComboBox>(*e, "cmbCameras");
        QStringList listed;
        for (int i = 0; i < cams->count(); ++i)
            listed << cams->itemText(i);
        // Yard is listed despite its zero MAC, and the order is that of the rows, not of the
        // names.
        EXPECT_EQ(listed, (QStringList{"Gate", "Yard", "Twin"}));
        // No camera is chosen in advance, so the test has to pick one before storing can succeed.
        EXPECT_EQ(cams->currentIndex(), -1);
        cams->setCurrentIndex(cams->findText(QLatin1String(c.camera)));
        control<QLineEdit>(*e, "IPTxt1")->setText(QStringLiteral("10.0.0.7"));
        e->TxtDesc()->setText(QLatin1String(c.description));
        ASSERT_TRUE(store(*e));
        EXPECT_EQ(shown(action(3, 0).Params), c.params);
        EXPECT_EQ(action(3, 0).Description, c.storedDescription);
        EXPECT_EQ(action(3, 0).Kind, 1);

        auto again = openEditor<FrmSave>(model, 3, 0, 1);
        // Of two cameras alike (Gate and Twin), the first.
        EXPECT_EQ(control<QComboBox>(*again, "cmbCameras")->currentText(), c.camera);
        EXPECT_EQ(control<QLineEdit>(*again, "IPTxt1")->text(), "10.0.0.7");
        EXPECT_EQ(control<QLineEdit>(*again, "txtTime")->text(), "10");
        EXPECT_TRUE(again->BTL1()->isEnabled());
    }
}

TEST_F(RecordEditor, StoredRateAndUnknownCameraAndChecks)
{
    // Actions 0 and 1 of the sensor: the first has a rate other than the usual 4, the second a MAC
    // that matches no camera.
    model.AddAction(3, 1, "rec", nuls("PC=pc$FR=10$TIME=25$REFID=00:1B:2C:03:04:FF$CAMNUM=2$"), {});
    model.AddAction(3, 1, "rec", nuls("PC=pc$FR=4$TIME=25$REFID=AA:AA:AA:AA:AA:AA$CAMNUM=2$"), {});
    {
        // The rate is never shown, and a stored one is kept.
        auto e = openEditor<FrmSave>(model, 3, 0, 1);
        EXPECT_EQ(control<QLineEdit>(*e, "txtTime")->text(), "25");
        // The editor is never shown, so isVisible would be false for any child; isVisibleTo tells
        // whether the box itself is hidden within the editor.
        EXPECT_FALSE(control<QLineEdit>(*e, "txtFR")->isVisibleTo(e.get()));
        ASSERT_TRUE(store(*e));
        EXPECT_EQ(shown(action(3, 0).Params), "PC=pc$FR=10$TIME=25$REFID=00:1B:2C:03:04:FF$CAMNUM=2$");
    }
    // A camera no longer listed: nothing chosen, but the filling completes.
    auto e = openEditor<FrmSave>(model, 3, 1, 1);
    EXPECT_EQ(control<QComboBox>(*e, "cmbCameras")->currentIndex(), -1);
    EXPECT_TRUE(e->BTL1()->isEnabled());
    // No camera: nothing happens. A camera but no PC: message 824.
    EXPECT_FALSE(store(*e));
    EXPECT_TRUE(home.boxes.messages.isEmpty());
    // With Gate chosen the camera check passes, so the cleared address is what causes the refusal.
    control<QComboBox>(*e, "cmbCameras")->setCurrentIndex(0);
    control<QLineEdit>(*e, "IPTxt1")->clear();
    EXPECT_FALSE(store(*e));
    EXPECT_EQ(home.boxes.messages, QStringList{Text(824)});
    // Neither refusal may touch the action, so the unknown MAC is still there.
    EXPECT_EQ(shown(action(3, 1).Params), "PC=pc$FR=4$TIME=25$REFID=AA:AA:AA:AA:AA:AA$CAMNUM=2$");
}

} // namespace

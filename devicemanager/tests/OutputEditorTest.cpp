// The output activation editor: the module and output numbered as the
// configured device's model numbers them, the switching modes and the
// duration, stored and shown again.
#include "EditorTestSupport.h"

#include "kestraniui/FrmActvs.h"

#include "camera/C_DBIODevice.h"
#include "camera/IODeviceProperties.h"
#include "mrv/devprops/DevicePropertiesFactory.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;
using namespace std::string_literals;

// Drives FrmActvs through its named child controls and compares the parameter text it stores. The
// fixture first loads a device model, because the ranges of the module and output boxes and the
// DISP number follow from it. A test then opens an editor on sensor 3, with index -1 for a new
// action or 0 for the stored one, sets controls, stores, and reads the action back from the shared
// model. Opening a second editor on the stored action checks the way back from text to controls.
class OutputEditor : public EditorTest {
protected:
    // The configured device: four modules (1 to 4) of eight outputs (1 to 8)
    // unless a test says otherwise.
    OutputEditor()
    {
        // Installed before deviceModel runs, so that the factory is in place when LoadProperties
        // is called.
        mrv::devprops::InstallDevicePropertiesFactory();
        deviceModel("MOXA", "Morvane Net-ZEMB 4730K");
    }
    static void deviceModel(const char* brand, const char* model)
    {
        // The device is reached through mdl_main, not held by the fixture, so a test that needs
        // another model must call this before it opens its editor. Brand and model are set first
        // because LoadProperties takes no arguments and works from what the object holds.
        auto& props = mdl_main::Device().DevProps();
        props.setBrand(brand);
        props.setModel(model);
        props.LoadProperties();
    }
    template <typename T>
    static T* control(const ActionEditor& editor, const char* name)
    {
        // findChild gives null when no child has both this name and type T. The failure is
        // recorded with the name, since ASSERT_TRUE cannot be used in a function that returns a
        // value.
        T* w = editor.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
};

TEST_F(OutputEditor, ControlsStoreTheirParameterTextAndShowItAgain)
{
    struct Case {
        const char* name;
        int module, output;
        const char* option;
        const char* duration;
        int unit;
        const char* params;
    };
    // DISP is module * 8 + output for this device: module 2, output 3 gives 2 * 8 + 3 = 19, and
    // module 4, output 8 gives 40. ON is 1 for on, 0 for off, 2 for on-off and 3 for off-on. With
    // a duration of 0, on-off leaves TM out while off-on still writes TM=0S.
    const Case cases[] = {
        {"on", 2, 3, "OptOn", "0", 0, "DISP=19$ON=1$DEV=1"},
        {"off", 4, 8, "OptOff", "0", 0, "DISP=40$ON=0$DEV=1"},
        // Output 8 of module 1 is 16, which divided up is output 0 of
        // module 2.
        {"last output of a module", 1, 8, "OptOn", "0", 0, "DISP=16$ON=1$DEV=1"},
        {"on-off without a duration", 1, 1, "OptONOFF", "0", 0, "DISP=9$ON=2$DEV=1"},
        {"off-on without a duration", 1, 1, "OptOFFON", "0", 0, "DISP=9$ON=3$TM=0S$DEV=1"},
        {"on-off in minutes", 3, 2, "OptONOFF", "5", 1, "DISP=26$ON=2$TM=5M$DEV=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is shared by the cases, so it is emptied to make the new action index 0 again.
        model.ClearSensors();
        auto e = openEditor<FrmActvs>(model, 3, -1, 0);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->TxtDesc()->text(), Text(123));
        EXPECT_TRUE(control<QRadioButton>(*e, "OptOn")->isChecked());
        EXPECT_FALSE(control<QLineEdit>(*e, "TxtSeg")->isEnabled());
        auto* module = control<QSpinBox>(*e, "udDevID");
        auto* output = control<QSpinBox>(*e, "udPortID");
        // Both limits are checked in one number: 1 * 10 + 4 = 14 for modules 1 to 4, and 1 * 10 +
        // 8 = 18 for outputs 1 to 8.
        EXPECT_EQ(module->minimum() * 10 + module->maximum(), 14);
        EXPECT_EQ(output->minimum() * 10 + output->maximum(), 18);
        module->setValue(c.module);
        output->setValue(c.output);
        control<QRadioButton>(*e, c.option)->click();
        control<QLineEdit>(*e, "TxtSeg")->setText(QLatin1String(c.duration));
        control<QComboBox>(*e, "Cmbd")->setCurrentIndex(c.unit);
        ASSERT_TRUE(store(*e));
        EXPECT_EQ(shown(action(3, 0).Params), c.params);
        EXPECT_EQ(action(3, 0).Kind, 0);

        auto again = openEditor<FrmActvs>(model, 3, 0, 0);
        EXPECT_EQ(control<QSpinBox>(*again, "udDevID")->value(), c.module);
        EXPECT_EQ(control<QSpinBox>(*again, "udPortID")->value(), c.output);
        EXPECT_TRUE(control<QRadioButton>(*again, c.option)->isChecked());
        // The duration box is enabled only for the two modes that switch back after a time; plain
        // on and off leave it disabled.
        const bool timed = std::string(c.option) == "OptONOFF" || std::string(c.option) == "OptOFFON";
        EXPECT_EQ(control<QLineEdit>(*again, "TxtSeg")->isEnabled(), timed);
        EXPECT_TRUE(again->BTL1()->isEnabled());
    }
}

TEST_F(OutputEditor, StoredDurationsAndModesAreReadBack)
{
    struct Case {
        const char* stored;
        const char* option;
        const char* duration;
        int unit;
        const char* storedAgain;
    };
    // Reading is more lenient than writing: a small s comes back as S, the unknown unit X is taken
    // as minutes, and the unknown mode 7 opens as off and is stored as ON=0. DISP=10 is 1 * 8 + 2,
    // hence module 1 and output 2 in the checks below.
    const Case cases[] = {
        {"DISP=10$ON=3$TM=30s$DEV=1", "OptOFFON", "30", 0, "DISP=10$ON=3$TM=30S$DEV=1"},
        {"DISP=10$ON=2$TM=2M$DEV=1", "OptONOFF", "2", 1, "DISP=10$ON=2$TM=2M$DEV=1"},
        {"DISP=10$ON=2$TM=2X$DEV=1", "OptONOFF", "2", 1, "DISP=10$ON=2$TM=2M$DEV=1"},
        {"DISP=10$ON=7$DEV=1", "OptOff", "0", 0, "DISP=10$ON=0$DEV=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        model.ClearSensors();
        model.AddAction(3, 0, "lamp", nuls(c.stored), {});
        auto e = openEditor<FrmActvs>(model, 3, 0, 0);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->TxtDesc()->text(), "lamp");
        EXPECT_TRUE(control<QRadioButton>(*e, c.option)->isChecked());
        EXPECT_EQ(control<QLineEdit>(*e, "TxtSeg")->text(), c.duration);
        EXPECT_EQ(control<QComboBox>(*e, "Cmbd")->currentIndex(), c.unit);
        EXPECT_EQ(control<QSpinBox>(*e, "udDevID")->value(), 1);
        EXPECT_EQ(control<QSpinBox>(*e, "udPortID")->value(), 2);
        ASSERT_TRUE(store(*e));
        EXPECT_EQ(shown(action(3, 0).Params), c.storedAgain);
    }

    // A new action again, now for the duration box alone; on-off is clicked first because the box
    // is disabled in the on mode a new editor starts with.
    auto e = openEditor<FrmActvs>(model, 3, -1, 0);
    control<QRadioButton>(*e, "OptONOFF")->click();
    QLineEdit* seg = control<QLineEdit>(*e, "TxtSeg");
    // Typed keys other than digits do not reach the duration box.
    seg->clear();
    QTest::keyClicks(seg, QStringLiteral("4a-"));
    EXPECT_EQ(seg->text(), "4");
    // Left blank, it says 0 again.
    seg->setText(QStringLiteral(" "));
    // The event is sent straight to the box, so the test needs no shown or active window.
    // sendEvent returns after delivery, so the text can be checked at once and the event may live
    // on the stack.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(seg, &out);
    EXPECT_EQ(seg->text(), "0");
}

// An action written for another numbering (a module the arrows do not
// offer) keeps its output when stored untouched; moving an arrow chooses.
TEST_F(OutputEditor, AnOutputTheArrowsDoNotOfferIsKeptUntilChosen)
{
    model.AddAction(3, 0, "far", nuls("DISP=99$ON=1$DEV=1"), {});
    auto e = openEditor<FrmActvs>(model, 3, 0, 0);
    ASSERT_TRUE(e);
    // 99 is 12 * 8 + 3, output 3 of module 12, beyond the four modules offered. Nothing was
    // touched, so the number must come back unchanged.
    ASSERT_TRUE(store(*e));
    EXPECT_EQ(shown(action(3, 0).Params), "DISP=99$ON=1$DEV=1");

    auto again = openEditor<FrmActvs>(model, 3, 0, 0);
    // Moving just the output is enough to drop the old number: the module box supplies 1, and 1 *
    // 8 + 2 gives DISP=10.
    control<QSpinBox>(*again, "udPortID")->setValue(2);
    ASSERT_TRUE(store(*again));
    EXPECT_EQ(shown(action(3, 0).Params), "DISP=10$ON=1$DEV=1");
}

// The installation's virtual module: module 1 of 256 outputs from 0.
TEST_F(OutputEditor, TheVirtualModuleIsNumberedAsItActs)
{
    deviceModel("MORVANE", "Morvane Virtual ZEMB");
    auto e = openEditor<FrmActvs>(model, 3, -1, 0);
    ASSERT_TRUE(e);
    auto* module = control<QSpinBox>(*e, "udDevID");
    auto* output = control<QSpinBox>(*e, "udPortID");
    // The factor is 1000 here because the output limit has three digits: 1 * 1000 + 1 = 1001 for
    // the single module, and 0 * 1000 + 255 = 255 for outputs 0 to 255.
    EXPECT_EQ(module->minimum() * 1000 + module->maximum(), 1001);
    EXPECT_EQ(output->minimum() * 1000 + output->maximum(), 255);
    output->setValue(3);
    ASSERT_TRUE(store(*e));
    // With 256 outputs to a module the number is 1 * 256 + 3 = 259, so the multiplier follows the
    // device model and is not fixed at 8.
    EXPECT_EQ(shown(action(3, 0).Params), "DISP=259$ON=1$DEV=1");
    auto again = openEditor<FrmActvs>(model, 3, 0, 0);
    EXPECT_EQ(control<QSpinBox>(*again, "udPortID")->value(), 3);
}

TEST_F(OutputEditor, AModelWithoutOutputsIsRefused)
{
    deviceModel("MOXA", "no such model");
    auto e = openEditor<FrmActvs>(model, 3, -1, 0);
    ASSERT_TRUE(e);
    EXPECT_FALSE(store(*e));
    // The editor still opens for an unknown model; it is storing that fails, with message 911 and
    // no action added to the sensor.
    EXPECT_EQ(boxes.messages, QStringList{Text(911)});
    EXPECT_EQ(model.sensor(3).ActionCount, 0);
}

} // namespace

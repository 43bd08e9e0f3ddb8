// The simulate event editor: a camera's sensor by type and entry, or a
// Net-ZEMB module's input event by edge, module and input, stored and shown
// again, and the stored texts it meets.
#include "EditorTestSupport.h"

#include "kestraniui/FrmAlarm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;
using namespace std::string_literals;

class SimulateEditor : public EditorTest {
protected:
    std::unique_ptr<FrmAlarm> open(int position = -1) { return openEditor<FrmAlarm>(model, 3, position, 5); }
    template <typename T>
    static T* control(const FrmAlarm& e, const char* name)
    {
        T* w = e.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // The code of a list's chosen entry ("" when none is).
    static QString chosen(const FrmAlarm& e, const char* list)
    {
        return control<QComboBox>(e, list)->currentData().toString();
    }
    // The operator's choice of an entry.
    static void choose(const FrmAlarm& e, const char* list, const QString& code)
    {
        QComboBox* box = control<QComboBox>(e, list);
        const int i = box->findData(code);
        ASSERT_GE(i, 0) << list << " has no " << code.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
};

TEST_F(SimulateEditor, ChoicesStoreTheirSensorAndShowItAgain)
{
    struct Case {
        const char* name;
        bool module;
        const char* first;  // camera: type code; module: edge code
        const char* second; // camera: entry code; module: "D<d>/P<p>"
        const char* params; // after the target's address and login
    };
    const Case cases[] = {
        {"first camera port", false, "PCAM", "PCAM50", "DEV=0$SEN=50$"},
        {"tenth motion detection", false, "SDMC", "SDMC79", "DEV=0$SEN=79$"},
        {"temperature", false, "OTHC", "OTHC102", "DEV=0$SEN=102$"},
        {"SOS", false, "EZEM", "EZEM0", "DEV=0$SEN=0$"},
        {"virtual sensor", false, "SVIR", "SVIR99", "DEV=0$SEN=99$"},
        // Four modules (1 to 4) of eight inputs (1 to 8): W = 64.
        {"rising edge of module 1 input 1", true, "E1", "D1/P1", "DEV=1$SEN=73$"},
        // 16 divided up would be input 0 of module 2, which is not offered.
        {"falling edge of module 1 input 8", true, "E0", "D1/P8", "DEV=1$SEN=16$"},
        {"rising edge of module 4 input 8", true, "E1", "D4/P8", "DEV=1$SEN=104$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.ClearSensors();
        auto e = open();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->TxtDesc()->text(), "Simulation");
        EXPECT_TRUE(control<QRadioButton>(*e, "optDevice0")->isChecked());
        control<QLineEdit>(*e, "IPTxt1")->setText(QStringLiteral("10.0.0.5"));
        control<QLineEdit>(*e, "TxtUsr")->setText(QStringLiteral("op"));
        control<QLineEdit>(*e, "TxtPwd")->setText(QStringLiteral("pw"));
        if (c.module) {
            control<QRadioButton>(*e, "optDevice1")->click();
            EXPECT_FALSE(control<QComboBox>(*e, "cmbNameSens")->isEnabled());
            choose(*e, "cmbEdge", QLatin1String(c.first));
            const QStringList dp = QString::fromLatin1(c.second).split('/');
            choose(*e, "cmbDevice", dp[0]);
            choose(*e, "cmbPort", dp[1]);
        } else {
            EXPECT_FALSE(control<QComboBox>(*e, "cmbEdge")->isEnabled());
            choose(*e, "cmbNameSens", QLatin1String(c.first));
            choose(*e, "cmbListSens", QLatin1String(c.second));
        }
        ASSERT_TRUE(store(*e));
        EXPECT_EQ(control<QLineEdit>(*e, "TxtPort")->text(), "80") << "an empty port is 80";
        EXPECT_EQ(shown(action(3, 0).Params), "IP=10.0.0.5$PORT=80$USR=op$PWD=pw$"s + c.params);
        EXPECT_EQ(action(3, 0).Kind, 5);
        EXPECT_TRUE(action(3, 0).timeTable.empty());

        auto again = open(0);
        EXPECT_EQ(again->CmdAdd()->text(), Text(304));
        EXPECT_TRUE(again->BTL1()->isEnabled());
        EXPECT_EQ(control<QLineEdit>(*again, "IPTxt1")->text(), "10.0.0.5");
        EXPECT_EQ(control<QLineEdit>(*again, "TxtPwd")->text(), "pw");
        EXPECT_EQ(control<QRadioButton>(*again, "optDevice1")->isChecked(), c.module);
        if (c.module) {
            EXPECT_EQ(chosen(*again, "cmbEdge"), c.first);
            EXPECT_EQ(chosen(*again, "cmbDevice") + "/" + chosen(*again, "cmbPort"), c.second);
            EXPECT_TRUE(control<QComboBox>(*again, "cmbEdge")->isEnabled());
        } else {
            EXPECT_EQ(chosen(*again, "cmbNameSens"), c.first);
            EXPECT_EQ(chosen(*again, "cmbListSens"), c.second);
        }
    }
}

TEST_F(SimulateEditor, IncompleteChoicesStoreNothing)
{
    auto e = open();
    ASSERT_TRUE(e);
    // No address: message 800, nothing stored, the form stays.
    choose(*e, "cmbNameSens", QStringLiteral("SZEM"));
    choose(*e, "cmbListSens", QStringLiteral("SZEM1"));
    EXPECT_FALSE(store(*e));
    EXPECT_EQ(boxes.messages, QStringList{Text(800)});
    // A type without its sensor, and a module without its input: silently
    // nothing.
    control<QLineEdit>(*e, "IPTxt1")->setText(QStringLiteral("10.0.0.5"));
    choose(*e, "cmbNameSens", QStringLiteral("PCAM"));
    EXPECT_EQ(control<QComboBox>(*e, "cmbListSens")->count(), 4);
    EXPECT_EQ(chosen(*e, "cmbListSens"), "") << "another type empties the sensor choice";
    EXPECT_FALSE(store(*e));
    control<QRadioButton>(*e, "optDevice1")->click();
    choose(*e, "cmbEdge", QStringLiteral("E0"));
    choose(*e, "cmbDevice", QStringLiteral("D2"));
    EXPECT_FALSE(store(*e));
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(model.sensor(3).ActionCount, 0);
    // Typed, the port box takes digits only.
    QLineEdit* port = control<QLineEdit>(*e, "TxtPort");
    port->clear();
    QTest::keyClicks(port, QStringLiteral("8a0;8"));
    EXPECT_EQ(port->text(), "808");
}

TEST_F(SimulateEditor, StoredTextsItMeets)
{
    struct Case {
        const char* params;
        bool filled; // BTL1 enabled
        const char* type;
        const char* entry;
    };
    const Case cases[] = {
        // A camera number in no range selects nothing; the filling completes.
        {"IP=h$PORT=81$USR=$PWD=$DEV=0$SEN=30$", true, "", ""},
        // Not a number: 0, the SOS entry.
        {"IP=h$PORT=81$USR=$PWD=$DEV=0$SEN=x$", true, "EZEM", "EZEM0"},
        // No DEV: the filling stops after the boxes.
        {"IP=h$PORT=81$USR=$PWD=$SEN=3$", false, "", ""},
        // A module number that no offered input has.
        {"IP=h$PORT=81$USR=$PWD=$DEV=1$SEN=8$", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        model.ClearSensors();
        model.AddAction(3, 5, "sim", nuls(c.params), {});
        auto e = open(0);
        ASSERT_TRUE(e);
        EXPECT_EQ(control<QLineEdit>(*e, "IPTxt1")->text(), "h");
        EXPECT_EQ(control<QLineEdit>(*e, "TxtPort")->text(), "81");
        EXPECT_EQ(e->BTL1()->isEnabled(), c.filled);
        EXPECT_EQ(chosen(*e, "cmbNameSens"), c.type);
        EXPECT_EQ(chosen(*e, "cmbListSens"), c.entry);
        EXPECT_EQ(chosen(*e, "cmbEdge") + chosen(*e, "cmbDevice") + chosen(*e, "cmbPort"), "");
    }
}

} // namespace

// The readers of the cameras' preset lists, one table over the makes: each
// make's answer as the camera (or its query handler) gives it, and damaged,
// empty and large answers.
#include "PresetText.h"
#include "mrvclient/modCamPresets.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace mrv::client::modCamPresets;

namespace {

QString repeated(const QString& line, int times)
{
    QString out;
    for (int i = 1; i <= times; ++i)
        out += QString(line).replace(QLatin1String("#"), QString::number(i));
    return out;
}

struct Case {
    const char* what;
    const char* brand;
    const char* model;
    int api;
    int channel;
    QString answer;
    std::size_t count;                          // 0: the list was unreadable
    std::vector<std::pair<int, QString>> records; // index, shown(record)
};

const QString kBlank = QStringLiteral("||0");

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        // Makes that are not asked.
        {"make without a row", "MOBOTIX", "", 2, 1, "1|Home\r\n", 1, {{0, kBlank}}},
        {"SIQURA generation 2", "SIQURA", "", 2, 1, "", 127, {{0, "Preset 1|P1|1"}, {126, "Preset 127|P127|127"}}},
        {"SIQURA generation 3", "SIQURA", "", 3, 1, "", 255, {{254, "Preset 255|P255|255"}}},
        {"DAHUA without a blank", "DAHUA", "", 2, 1, "", 80, {{0, "Preset1|P1|1"}, {79, "Preset80|P80|80"}}},
        {"PANASONIC generation 4", "PANASONIC", "", 4, 1, "<select name=\"presetSelect\">", 16, {{15, "Preset 16|P16|16"}}},
        {"BOSCH", "BOSCH", "", 2, 1, "", 64, {{63, "Preset 64|P64|64"}}},
        {"CISCO other than generation 2", "CISCO", "", 3, 1, "preset1=Home\r", 1, {{0, kBlank}}},

        // AXIS: a heading, then name=value lines.
        {"AXIS list", "AXIS", "", 2, 1, "presetposcam=1\r\npresetposno1=Home\r\npresetposno2=DoorZZZ\r\n", 2,
         {{0, "Home|P0|0"}, {1, "Door*|P1|0"}}},
        {"AXIS line without =", "AXIS", "", 2, 1, "presetposcam=1\r\nError\r\npresetposno2=Door\r\n", 1, {{0, kBlank}}},
        {"AXIS line not ended", "AXIS", "", 2, 1, "h\nA=Home\nB=Gate", 1, {{0, "Home|P0|0"}}},
        {"AXIS empty answer", "AXIS", "", 2, 1, "", 1, {{0, kBlank}}},

        // CISCO generation 2: lines ended by CR, numbered from 1.
        {"CISCO list", "CISCO", "", 2, 1, "preset1=Home\r\npreset2=Gate\r\n", 2, {{0, "Home|P0|1"}, {1, "Gate|P1|2"}}},
        {"CISCO empty value ends", "CISCO", "", 2, 1, "a=Home\rb=\rc=Gate\r", 1, {{0, "Home|P0|1"}}},

        // SONY: the PresetName piece alternates numbers and names.
        {"SONY list", "SONY", "", 2, 1, "a=0&PresetName=1,Gate,2,Yard&b=1", 2, {{0, "Gate|P1|1"}, {1, "Yard|P2|2"}}},
        {"SONY list not ended", "SONY", "", 2, 1, "a=0&PresetName=1,Gate,2,Yard", 1, {{0, kBlank}}},
        {"SONY name missing", "SONY", "", 2, 1, "PresetName=1,Gate,2&b=1", 0, {}},
        {"SONY number not a number", "SONY", "", 2, 1, "PresetName=x,Gate&b=1", 0, {}},
        {"SONY number beyond 16 bits", "SONY", "", 2, 1, "PresetName=70000,Gate&b=1", 0, {}},

        // 3S: "name:...:number:channel"; a server numbers channel c from 16^c.
        {"3S server channel 2", "3S", "3S S2071", 1, 2,
         "p1=\"Home:a:b:3:1\"\np2=\"Gate:a:b:4:0\"\np3=\"YardZZZ:a:b:5:1\"\nend\n", 2,
         {{0, "Home|P19|19"}, {1, "Yard*|P21|21"}}},
        {"3S server channel 1", "3S", "3S S2071", 1, 1, "p1=\"Home:a:b:3:0\"\np2=\"Gate:a:b:4:1\"\nend\n", 1,
         {{0, "Home|P3|3"}}},
        {"3S line without = ends", "3S", "3S N1072", 2, 1, "p1=\"Home:a:b:7\"\nbroken\np2=\"Gate:a:b:8\"\nend\n", 1,
         {{0, "Home|P7|7"}}},
        {"3S field missing", "3S", "3S N1072", 2, 1, "p1=\"Home:a\"\nend\n", 0, {}},

        // HIKVISION, TRUVISION: "number|name" lines at their line's index.
        {"HIKVISION list", "HIKVISION", "", 2, 1, "1|Home\r\n2|Gate\r\n", 2, {{0, "Home|P1|1"}, {1, "Gate|P2|2"}}},
        {"TRUVISION line without |", "TRUVISION", "", 2, 1, "junk\r\n5|Yard", 2, {{0, kBlank}, {1, "Yard|P5|5"}}},
        {"HIKVISION number not a number", "HIKVISION", "", 2, 1, "x|Home\r\n", 0, {}},
        {"HIKVISION number beyond 16 bits", "HIKVISION", "", 2, 1, "40000|Home\r\n", 0, {}},
        {"HIKVISION many presets", "HIKVISION", "", 2, 1, repeated("#|P#\r\n", 20000), 20000,
         {{19999, "P20000|P20000|20000"}}},

        // ONVIF: "token=name" lines, numbered by their index.
        {"ONVIF list", "ONVIF", "", 2, 1, "tok1=Home\r\ntok2=Gate\r\n", 2, {{0, "Home|Ptok1|0"}, {1, "Gate|Ptok2|1"}}},
        {"ONVIF client's lines", "ONVIF", "", 2, 1, "tok1|Home\r\ntok2|A=B\r\n", 2,
         {{0, "Home|Ptok1|0"}, {1, "A=B|Ptok2|1"}}},
        {"ONVIF name rule", "ONVIF", "", 2, 1, "t=ZZZ\r\nu=ABZZZ\r\n", 2, {{0, "ZZZ|Pt|0"}, {1, "AB*|Pu|1"}}},
        {"ONVIF long texts cut", "ONVIF", "", 2, 1, QString(200, u'k') + "=" + QString(300, u'n'), 1,
         {{0, QString(256, u'n') + "|P" + QString(127, u'k') + "|0"}}},
        {"ONVIF index beyond 16 bits", "ONVIF", "", 2, 1, QString("\r\n").repeated(40000) + "t=Late", 0, {}},

        // PANASONIC pages: the options of the presetSelect list.
        {"PANASONIC page", "PANASONIC", "", 3, 1,
         "<html><SELECT NAME=\"presetSelect\" size=1>\n<option value=\"HomePosition\">Home position</option>\n"
         "<option value=\"3\">3:GateZZZ</option>\n<option value=\"x\">junk</option>\n</select></html>",
         2, {{0, "Home position|P0|0"}, {1, "Gate*|P3|3"}}},
        {"PANASONIC page without list", "PANASONIC", "", 3, 1, "<html><body>login</body></html>", 1, {{0, kBlank}}},

        // INDIGOVISION: names over 256 generated records.
        {"INDIGOVISION page", "INDIGOVISION", "", 2, 1,
         "<select name=\"presetname_ptz1\"><option value=\"2\">2 (gate)</option>\n<option value=\"7\">7 (YardZZZ)"
         "</option><option value=\"-1\">none</option><option value=\"9\">9 (late)</option></select>",
         256, {{0, "1 - none|P1|1"}, {1, "GATE|P2|2"}, {6, "YARD*|P7|7"}, {8, "9 - none|P9|9"}}},
        {"INDIGOVISION nothing answered", "INDIGOVISION", "", 2, 1, "", 256, {{255, "256 - none|P256|256"}}},
        {"INDIGOVISION number beyond 256", "INDIGOVISION", "", 2, 1,
         "PRESETNAME_PTZ1\"><OPTION VALUE=\"300\">300 (FAR)</SELECT>", 0, {}},
        {"INDIGOVISION option without (", "INDIGOVISION", "", 2, 1,
         "PRESETNAME_PTZ1\"><OPTION VALUE=\"3\">3 FAR</SELECT>", 0, {}},

        // DLINK, VIVOTEK generation 7: one line of items.
        {"DLINK item list", "DLINK", "", 7, 1, "presets=Home,,Gate\r\n", 3,
         {{0, "Home|P1|1"}, {1, kBlank}, {2, "Gate|P3|3"}}},
        {"DLINK item list empty", "DLINK", "", 7, 1, "presets=\r\n", 1, {{0, kBlank}}},
        {"DLINK nothing answered", "DLINK", "", 7, 1, "", 0, {}},

        // DLINK, VIVOTEK parameter lines.
        {"VIVOTEK parameters", "VIVOTEK", "", 3, 1,
         "camctrl_c0_preset_i0_name='Home'\r\ncamctrl_c0_preset_i1_name=''\r\n"
         "camctrl_c0_preset_i2_name='GateZZZ'\r\ncamctrl_c0_preset_i2_speed=5\r\n",
         2, {{0, "Home|P0|0"}, {1, "Gate*|P2|2"}}},
        {"DLINK presetname lines", "DLINK", "", 3, 1, "PresetName_4='Gate'\r\npresetname_5=''\r\n", 1,
         {{0, "Gate|P4|4"}}},
        {"DLINK only empty names", "DLINK", "", 3, 1, "presetname_1=''\r\n", 1, {{0, kBlank}}},
        // A one-letter name on a line ended by LF alone is read with the rest.
        {"DLINK short line", "DLINK", "", 3, 1, "presetname_1='Gate'\r\npresetname_2='a'\npresetname_3='Yard'\r\n", 3,
         {{0, "Gate|P1|1"}, {1, "a|P2|2"}, {2, "Yard|P3|3"}}},
        {"DLINK number not a number", "DLINK", "", 3, 1, "presetname_x='Gate'\r\n", 0, {}},
        {"VIVOTEK nothing answered", "VIVOTEK", "", 3, 1, "", 1, {{0, kBlank}}},
    };
    return all;
}

class PresetReaders : public testing::TestWithParam<Case> {};

TEST_P(PresetReaders, GiveTheMakesTable)
{
    const Case& c = GetParam();
    const PresetSource source = PresetSourceFor(c.brand, c.brand, c.model, c.api, c.channel);
    const PresetTable table = PresetsFromAnswer(source, c.answer);
    ASSERT_EQ(table.size(), c.count);
    for (const auto& [index, text] : c.records)
        EXPECT_EQ(shown(table.at(static_cast<std::size_t>(index))), text) << "record " << index;
}

INSTANTIATE_TEST_SUITE_P(Makes, PresetReaders, testing::ValuesIn(cases()), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(PresetSources, OnlyMakesThatAnswerAreAsked)
{
    // "AXIS" and "PANASONIC" follow the driver's key, the others the record's.
    const struct {
        const char* record;
        const char* driver;
        int api;
        bool asks;
    } rows[] = {{"MOBOTIX", "MOBOTIX", 2, false}, {"BOSCH", "BOSCH", 2, false},  {"AXIS", "AXIS", 2, true},
                {"", "AXIS", 2, true},            {"AXIS", "", 2, false},        {"PANASONIC", "PANASONIC", 4, false},
                {"", "PANASONIC", 3, true},       {"CISCO", "CISCO", 2, true},   {"CISCO", "CISCO", 1, false},
                {"ONVIF", "", 2, true},           {"axis", "axis", 2, false}};
    for (const auto& r : rows)
        EXPECT_EQ(PresetSourceFor(r.record, r.driver, "", r.api, 1).asksCamera(), r.asks)
            << r.record << "/" << r.driver;
}

TEST(PresetSources, NoPresetsIsOneRecordWithoutName)
{
    EXPECT_TRUE(HasNoPresets(PresetTable(1)));
    PresetTable padded(1);
    padded[0].Nm = QString(3, QChar(0)) + "  ";
    EXPECT_TRUE(HasNoPresets(padded));
    EXPECT_FALSE(HasNoPresets({}));
    EXPECT_FALSE(HasNoPresets(PresetTable(2)));
}

TEST(PresetPositions, TheViewerListsEachPresetOnce)
{
    const PresetSource hikvision = PresetSourceFor("HIKVISION", "HIKVISION", "", 2, 1);
    mrv::brennix::C_DBCam camera;
    // A skipped line leaves a blank record; a number listed twice keeps its
    // first name.
    EXPECT_EQ(AddToPositions(PresetsFromAnswer(hikvision, "1|Home\r\njunk\r\n4|GateZZZ\r\n1|Again\r\n"),
                             camera.positionsCll()),
              3);
    ASSERT_EQ(camera.positionsCll().Count(), 3);
    EXPECT_EQ(camera.positionsCll().Item("P1")->Nm, "Home");
    const auto gate = camera.positionsCll().Item("P4");
    EXPECT_EQ(gate->Nm, "Gate");
    EXPECT_TRUE(gate->vr);
    EXPECT_EQ(gate->nPos, 4);
    EXPECT_EQ(gate->nKey, "P4");
    EXPECT_EQ(camera.positionsCll().keyAt(2), "");

    mrv::brennix::C_DBCam none;
    EXPECT_EQ(AddToPositions(PresetsFromAnswer(hikvision, ""), none.positionsCll()), 0);
    EXPECT_EQ(AddToPositions({}, none.positionsCll()), 0);
    EXPECT_EQ(none.positionsCll().Count(), 0);
}

} // namespace

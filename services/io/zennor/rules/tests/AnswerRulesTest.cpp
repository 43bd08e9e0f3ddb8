// Per-make reading of polled answers and event-stream texts.
#include "mrv/zennor/AnswerRules.h"

#include <gtest/gtest.h>

using namespace mrv::zennor;

namespace {

// One row for either test. The rows are filled by position, so a new field belongs at the end with
// a default, or every row must change. ParseStreamText's rows put the event text into `answer`.
struct AnswerCase {
    const char* make;
    int kind, n, api;
    const char* answer;
    // Compared as an optional, so a row tells an expected 0 (off) from an expected "no state".
    std::optional<int> state;
    const char* model = "";
    int channels = 1;
};

constexpr std::optional<int> kNone = std::nullopt;

// Two ports whose states 2 and 3 differ in the lowest bit, the one that is read: port 0 must come
// out off and port 1 on. The same text also checks the raw list in ValueReaders.
const char* kCiscoXml = "<?xml version=\"1.0\"?><DeviceInfo><IOPortStatus><InputPortList>"
                        "<InputPortEntry><ioPortID>0</ioPortID><ioStateType>2</ioStateType></InputPortEntry>"
                        "<InputPortEntry><ioPortID>1</ioPortID><ioStateType>3</ioStateType></InputPortEntry>"
                        "</InputPortList></IOPortStatus></DeviceInfo>";

} // namespace

// Each row is a format, and the pairs show the traps: Sony's mode value in front of the sensor's,
// the inverted levels of Panasonic and Lilin, motion windows counted from 0, the bit positions of
// ACTi and Dahua, and a line ended with or without CR. ONVIF stands for makes without a reading of
// their own, which give 0 and not "no state".
TEST(AnswerRules, PolledAnswersByMakeAndKind)
{
    const AnswerCase cases[] = {
        {"AXIS", kInput, 1, 2, "input1=1\r\n", 1},
        {"AXIS", kInput, 1, 2, "input1=0\r\n", 0},
        {"AXIS", kOutput, 1, 2, "garbage", kNone}, // unreadable: no state
        {"SONY", kInput, 1, 2, "ModeSensor1=0&Sensor1=1", 1},
        {"SONY", kMotion, 0, 5, "AlmStatusAo1=1&x=0", 1},
        {"SONY", kMotion, 1, 2, "Ao1Status=0&Ao2Status=1", 1},
        {"PANASONIC", kInput, 1, 2, "in:1", 0},
        {"PANASONIC", kInput, 1, 3, "in:high", 1},
        {"PANASONIC", kMotion, 1, 2, "in:1", 0},
        {"CISCO", kInput, 1, 1, kCiscoXml, 1},
        {"CISCO", kInput, 0, 1, kCiscoXml, 0},
        {"CISCO", kInput, 1, 1, "<Other><IOPortStatus/></Other>", kNone},
        {"CISCO", kInput, 2, 2, "Input_2=1\r\n", 1},
        {"HONEYWELL", kInput, 1, 2, " 1\r\n", 1},
        {"PELCO", kOutput, 1, 2, "0", 0},
        {"LILIN", kInput, 1, 2, "input1=1\n", 0},
        {"LILIN", kInput, 1, 2, "input1=0\n", 1},
        {"CANON", kInput, 1, 3, "i.1:=1\n", 1},
        {"CANON", kMotion, 2, 3, "r.2:=1\n", 1},
        {"CANON", kOutput, 1, 3, "o.1:=0\n", 0},
        {"BOSCH", kMotion, 1, 2, "1", 1},
        {"MOBOTIX", kInput, 1, 2, "Input1_check=1\n", 1},
        {"VIVOTEK", kInput, 1, 1, "di1=H\r\n", 1},
        {"VIVOTEK", kInput, 1, 4, "di1=L\r\n", 0},
        {"VIVOTEK", kInput, 1, 2, "di1=1\r\n", 1},
        {"VIVOTEK", kOutput, 1, 2, "do1=1\r\n", 1},
        {"ACTI", kInput, 1, 2, "DIO_STATUS='0x05'\r\n", 1},
        {"ACTI", kInput, 2, 2, "DIO_STATUS='0x05'\r\n", 0},
        {"ACTI", kInput, 3, 2, "DIO_STATUS='0x05'\r\n", 1},
        {"ACTI", kOutput, 1, 2, "DIO_STATUS=16\r\n", 1},
        {"DLINK", kInput, 1, 6, "in1=on\r\n", 1},
        {"DLINK", kInput, 1, 1, "di1=H\r\n", 1},
        {"DLINK", kInput, 1, 2, "x=0\r\n", 0},
        {"DLINK", kMotion, 0, 9, "md1=on\r\n", 1},
        {"DLINK", kOutput, 1, 2, "x=1\r\n", 1},
        {"PLANET", kInput, 1, 2, "Input_1=1\r\n", 1},
        {"PLANET", kInput, 1, 2, "Input_1=1\n", 1}, // a bare LF keeps the digit
        {"SAMSUNG", kInput, 1, 2, "status=1\r\n", 1},
        {"SAMSUNG", kInput, 1, 3, "IO01:H\r\n", 1},
        {"SAMSUNG", kInput, 1, 3, "IO00:1\r\n", 1, "SAMSUNG SNP-3430H"},
        {"SAMSUNG", kInput, 2, 4, "IO01:0\r\n", 0},
        {"TRUEN", kInput, 1, 2, "GIS_SENSOR1=1\n", 1},
        {"TRUEN", kMotion, 0, 2, "GIS_MOTION1=1\n", 1},
        {"3S", kInput, 1, 2, "in1=\"1\"", 1},
        {"3S", kOutput, 1, 2, "out1=\"0\"", 0},
        {"ARECONT", kMotion, 1, 2, "mdresult= 1 2", 1},
        {"ARECONT", kMotion, 1, 2, "mdresult=no motion", 0},
        {"HIKVISION", kInput, 1, 2, "1", 1},
        {"TRUVISION", kOutput, 1, 2, "0", 0},
        {"FOSCAM", kInput, 1, 2, "var alarm_status=2;\n", 1},
        {"FOSCAM", kMotion, 1, 2, "var alarm_status=1;\n", 1},
        {"XTS", kInput, 1, 2, "\"in1\": \"on\", \"in2\": \"off\"", 1},
        {"XTS", kOutput, 2, 2, "\"out2\": \"on\"\r\n", 1},
        {"INDIGOVISION", kInput, 1, 2, "Input1=1\n", 1},
        {"INDIGOVISION", kOutput, 1, 2, "Output1=0\n", 0},
        {"DAHUA", kInput, 2, 2, "result=2\r\n", 1},
        {"DAHUA", kMotion, 0, 2, "channels=2\r\n", 1, "", 2},
        {"ONVIF", kInput, 1, 2, "anything=1", 0},
    };
    for (const AnswerCase& c : cases) {
        // Filled by position up to the channel count; ioDevice keeps its default of false, so
        // every row goes through the make's branch.
        SourceInfo s{QString::fromLatin1(c.make), c.kind, c.n, c.api, QString::fromLatin1(c.model), c.channels};
        EXPECT_EQ(ParseAnswer(s, QString::fromLatin1(c.answer)), c.state)
            << c.make << " kind " << c.kind << " n " << c.n << " api " << c.api << ": " << c.answer;
    }
    // The make is set on purpose: Sony's own branch would find no Sensor key in a bare "1" and
    // give no state, so a 1 proves that the device flag is looked at first.
    SourceInfo device;
    device.ioDevice = true;
    device.make = QStringLiteral("SONY");
    EXPECT_EQ(ParseAnswer(device, QStringLiteral("1\r\n")), 1) << "an I/O device answers the bare number";
}

// The kNone rows matter as much as the others: an alarm line without motion, another window's
// event and a motion event without its state must leave the input alone. The Axis pair checks that
// a level equal to the threshold is still off.
TEST(AnswerRules, EventStreamTexts)
{
    const AnswerCase cases[] = {
        {"AXIS", kMotion, 0, 2, "group=0;level=41;threshold=40", 1},
        {"AXIS", kMotion, 0, 2, "group=0;level=40;threshold=40", 0},
        {"SAMSUNG", kMotion, 0, 2, "x motion:H", 1},
        {"PANASONIC", kMotion, 0, 2, "Content-Type: text\r\n\r\nmotiondetect true\r\n", 1},
        {"PANASONIC", kMotion, 0, 2, "Content-Type: text\r\n\r\nalarm 1\r\n", kNone},
        {"LILIN", kMotion, 0, 2, "motiondetect=1\r\n", 1},
        {"3S", kMotion, 1, 2, "motion.m1.status=\"1\"\r\n", 1},
        {"3S", kMotion, 1, 2, "motion.m2.status=\"1\"\r\n", kNone},
        {"SIQURA", kInput, 0, 2, "<x state=\"close\"/>", 1},
        {"SIQURA", kMotion, 0, 2, "<x STATE=\"OFF\"/>", 0},
        {"HIKVISION", kMotion, 0, 2, "<eventType>VMD</eventType><eventState>active</eventState>", 1},
        {"HIKVISION", kMotion, 0, 2, "<eventType>IO</eventType>", 0},
        {"TRUVISION", kMotion, 0, 2, "<eventType>vmd</eventType>", kNone},
        {"INDIGOVISION", kMotion, 0, 2, "Triggered=1", 1},
        {"ONVIF", kMotion, 0, 2, "anything", 0},
    };
    for (const AnswerCase& c : cases) {
        // Model and channel count are fixed, as the stream reading uses neither.
        SourceInfo s{QString::fromLatin1(c.make), c.kind, c.n, c.api, {}, 1};
        EXPECT_EQ(ParseStreamText(s, QString::fromLatin1(c.answer)), c.state) << c.make << ": " << c.answer;
    }
}

TEST(AnswerRules, ValueReaders)
{
    // The key is found without case, and the value keeps the CR in front of its LF; the converters
    // rely on that and drop it themselves.
    EXPECT_EQ(GetValueAfter(QStringLiteral("a=1\r\nB=2\r\n"), u'=', QStringLiteral("b")), QStringLiteral("2\r"));
    // With an empty key the first '=' counts, whatever stands before it.
    EXPECT_EQ(GetValueAfter(QStringLiteral("x:y=1"), u'=', {}), QStringLiteral("1"));
    EXPECT_EQ(GetValueAfter(QStringLiteral("no separator"), u'=', {}), QString());
    // Port and state of each entry follow one another, with no '#' at the end; the Cisco reading
    // takes them in pairs.
    EXPECT_EQ(GetIOPortStatus(QString::fromLatin1(kCiscoXml), QStringLiteral("ioPortID#ioStateType")),
              QStringLiteral("0#2#1#3"));
    // The opening and closing tag may differ in case from the name asked for and from each other.
    EXPECT_EQ(GetXmlTagValue(QStringLiteral("<A>x</a>"), QStringLiteral("a")), QStringLiteral("x"));
}

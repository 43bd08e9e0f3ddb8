// Text helpers, settings rows and the camera tables.
#include "desktoptest/DesktopTest.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvclient/mdl_ResJPG.h"

#include "database/CGlobal.h"
#include "database/DateValue.h"
#include "database/PrmSettings.h"

#include "mrv/platform/ComError.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace mrv::client;
using mrv::platform::ComError;

TEST(ClientText, RepliesTitlesHexAndSplitting)
{
    const QString reply = QStringLiteral("a=1\r\nb=2");
    EXPECT_EQ(gbl_funcs::GetParam(reply, "b", "="), "2");
    EXPECT_EQ(gbl_funcs::GetParam(reply, "B", "="), "2");
    EXPECT_EQ(gbl_funcs::GetParam(reply, "c", "="), "");
    EXPECT_EQ(gbl_funcs::GetParam(reply, "", "="), "1");
    EXPECT_EQ(gbl_funcs::GetParamAfter(QStringLiteral("x\nroot.Time=12:00\n"), "root.", "="), "12:00");
    EXPECT_EQ(gbl_funcs::GetHtmlTitle(QStringLiteral("<html><head><title>Cam</title></head>")), "Cam");
    EXPECT_EQ(gbl_funcs::HexToByte("0a"), 10);
    EXPECT_EQ(gbl_funcs::HexToByte("FF"), 255);
    for (const char* bad : {"G0", "!0", "0-"})
        EXPECT_THROW(gbl_funcs::HexToByte(QString::fromLatin1(bad)), ComError) << bad;

    struct Split {
        const char* text;
        int result;
        QStringList list;
    };
    for (const Split& c : {Split{"a,b,c", 2, {"a", "b", "c"}}, Split{"a,b,", 2, {"a", "b"}}, Split{"abc", 0, {"abc"}}}) {
        QStringList list{"old"};
        EXPECT_EQ(gbl_funcs::SplitText(QString::fromLatin1(c.text), ",", list), c.result) << c.text;
        EXPECT_EQ(list, c.list) << c.text;
    }
    QStringList kept{"kept"};
    EXPECT_EQ(gbl_funcs::SplitText(QString(), ",", kept), 0);
    EXPECT_EQ(kept, QStringList{"kept"});
}

TEST(ClientText, DateFromHoursAndBackgroundPictures)
{
    EXPECT_EQ(gbl_funcs::DateFromHours(0), 0.0);
    EXPECT_EQ(gbl_funcs::DateFromHours(-5), 0.0);
    const double before = mrv::brennix::toDayNumber(QDateTime::currentDateTime());
    const double ahead = gbl_funcs::DateFromHours(48);
    const double after = mrv::brennix::toDayNumber(QDateTime::currentDateTime());
    EXPECT_GE(ahead, before + 2.0 - 1e-6);
    EXPECT_LE(ahead, after + 2.0 + 1e-6);

    // State 7 shows the picture of state 0; each picture decodes.
    EXPECT_EQ(gbl_funcs::CamBackgroundBytes(7), gbl_funcs::CamBackgroundBytes(0));
    EXPECT_NE(gbl_funcs::CamBackgroundBytes(1), gbl_funcs::CamBackgroundBytes(0));
    mrv::desktoptest::ensureApp();
    const QPixmap back = mdl_ResJPG::PictureFromResource("MWBACK");
    EXPECT_EQ(back.size(), QSize(1018, 663));
    EXPECT_EQ(mdl_ResJPG::PictureFromResource("MWBACK2").size(), QSize(208, 156));
    // The side pictures of the "new" dialogs.
    for (const char* side : {"GROUPPROPS", "HAWKRIDGE", "ZEMBPROPS"})
        EXPECT_EQ(mdl_ResJPG::PictureFromResource(side).size(), QSize(120, 240)) << side;
    EXPECT_TRUE(mdl_ResJPG::PictureFromResource("NOSUCH").isNull());
    EXPECT_TRUE(mdl_ResJPG::PictureFromResource("../x").isNull());
    EXPECT_TRUE(mdl_ResJPG::PictureFromBytes("not a picture").isNull());

    struct Control {
        QByteArray shown;
        void SetImage(const QVariant& v, long size) { shown = v.toByteArray().left(size); }
    } control;
    gbl_funcs::SetCamBackground(control, 2);
    EXPECT_EQ(control.shown, mdl_ResJPG::ResourceBytes("CVBACKNC"));

    gbl_funcs::GetComctlVersion();
    EXPECT_EQ(gbl_funcs::ComctlVersion(), 60);
    EXPECT_TRUE(gbl_funcs::FlatToolbars());
}

TEST(ClientSettings, RowsAreBoundBlanksStoreNullAndNumbersUseAPoint)
{
    mrv::desktoptest::TestHome home;
    mrv::brennix::C_DBConnection db;
    ASSERT_TRUE(home.openConnection(db));
    using namespace mrv::brennix;
    EXPECT_EQ(GetPrmDef(db, "it's", "def"), "def");
    EXPECT_EQ(SetPrm(db, " it's ", " x' or '1'='1 "), -1);
    EXPECT_EQ(GetPrm(db, "it's"), "x' or '1'='1");
    EXPECT_EQ(SetPrm(db, "it's", "  "), -1);
    EXPECT_EQ(GetPrmDef(db, "it's", "def"), "");
    EXPECT_EQ(GetPrmRcd(db, "it's", "def"), "");
    EXPECT_EQ(GetPrmRcd(db, "missing", "def"), "def");

    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(mrv::brennix::NumToSql(2.5), "2.5");
    EXPECT_EQ(mrv::brennix::NumToSql(1234), "1234");
    QLocale::setDefault(before);

    db.CloseDB();
    EXPECT_THROW(GetPrm(db, "x"), ComError);
    EXPECT_EQ(SetPrm(db, "x", "1"), 0);
}

TEST(CameraTables, BrandsMasksAndStreamTypes)
{
    struct Brand {
        const char* key;
        int camCtrl;
        int camQuery;
        int ptz; // at generation 2
    };
    for (const Brand& b : {Brand{"TRUVISION", 20, 15, 59}, Brand{"HIKVISION", 20, 15, 59}, Brand{"MORVANE", 2, 2, 0},
                           Brand{"EQUITEL", 0, 8, 59}, Brand{"VIVOTEK", 8, 0, 74}, Brand{"axis", 0, 0, 0},
                           Brand{"AXIS", 0, 1, 127}, Brand{"CANON", 4, 5, 86}, Brand{"LILIN", 19, 0, 10}}) {
        EXPECT_EQ(modICCTools::GetCamCtrlBrand(b.key), b.camCtrl) << b.key;
        EXPECT_EQ(modICQTools::GetCamQueryBrand(b.key), b.camQuery) << b.key;
        EXPECT_EQ(modICCTools::GetPTZMode(b.key, 2), b.ptz) << b.key;
    }
    EXPECT_EQ(modICCTools::GetPTZMode("PANASONIC", 4), 90);
    EXPECT_EQ(modICCTools::GetPTZMode("DLINK", 7), 82);
    EXPECT_EQ(modICCTools::GetFrameCodec(4, "BOSCH"), 2);
    EXPECT_EQ(modICCTools::GetFrameCodec(4, "AXIS"), 1);
    EXPECT_EQ(modICCTools::GetFrameCodec(11, "AXIS"), 0);
    EXPECT_EQ(modStreamTypes::StreamTypeName(5), "H.264 Unicast");
    EXPECT_EQ(modStreamTypes::StreamTypeName(11), "");
    EXPECT_EQ(modICCTools::FindBytes("abcab", "ab", 4), -1);
    EXPECT_EQ(modICCTools::FindBytes("abcab", "ab", 1), 3);

    modVersion::SetAppVersion();
    EXPECT_EQ(mrv::brennix::CGlobal::version(), 70);
    EXPECT_EQ(mrv::brennix::CGlobal::revision(), 63);
}

namespace {

// One frame of a one-second test pattern, as ffmpeg writes it.
QByteArray ffmpegFrame(const QStringList& codecArgs, const QString& format)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("frame");
    QStringList args{"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240:r=25", "-frames:v", "1"};
    args << codecArgs << "-f" << format << out;
    QProcess p;
    p.start("ffmpeg", args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The camera control hands frames over with a four-byte start code before
// every unit; ffmpeg writes three-byte ones after the parameter sets.
QByteArray withFourByteStartCodes(const QByteArray& annexB)
{
    QByteArray out;
    const QByteArray three = QByteArray::fromHex("000001");
    qsizetype at = annexB.indexOf(three);
    while (at >= 0) {
        const qsizetype next = annexB.indexOf(three, at + 3);
        QByteArray unit = annexB.mid(at + 3, next < 0 ? -1 : next - at - 3);
        while (unit.endsWith('\0'))
            unit.chop(1);
        out += QByteArray::fromHex("00000001") + unit;
        at = next;
    }
    return out;
}

} // namespace

TEST(CameraTables, ConfigurationHeadersOfEncodedFrames)
{
    const QByteArray h264 = ffmpegFrame({"-c:v", "libx264", "-bsf:v", "filter_units=remove_types=6"}, "h264");
    const QByteArray hevc = ffmpegFrame({"-c:v", "libx265", "-x265-params", "log-level=none"}, "hevc");
    const QByteArray mpeg4 = ffmpegFrame({"-c:v", "mpeg4"}, "m4v");
    ASSERT_FALSE(h264.isEmpty());
    ASSERT_FALSE(hevc.isEmpty());
    ASSERT_FALSE(mpeg4.isEmpty());

    // H.264: SPS and PPS with their start codes.
    QByteArray header = "untouched";
    const QByteArray h264Frame = withFourByteStartCodes(h264);
    ASSERT_EQ(modICCTools::ExtractConfigHeader(h264Frame, header, 3), -1);
    const qsizetype pps = header.indexOf(QByteArray::fromHex("00000001"), 4);
    ASSERT_GT(pps, 0);
    EXPECT_EQ(header[4] & 0x1f, 7);
    EXPECT_EQ(header[pps + 4] & 0x1f, 8);
    EXPECT_EQ(h264Frame.at(header.size() + 4) & 0x1f, 5);
    // Three-byte start codes, as ffmpeg writes them, count as well.
    header = "untouched";
    EXPECT_EQ(modICCTools::ExtractConfigHeader(h264, header, 3), -1);
    EXPECT_TRUE(h264.startsWith(header));
    EXPECT_EQ(h264.at(header.size() + (h264.at(header.size() + 2) == 1 ? 3 : 4)) & 0x1f, 5);
    // Parameter sets missing before the picture: nothing, header untouched.
    header = "untouched";
    EXPECT_EQ(modICCTools::ExtractConfigHeader(h264Frame.mid(pps), header, 3), 0);
    EXPECT_EQ(header, "untouched");

    // H.265: everything before the IDR picture (VPS, SPS, PPS and SEI). The
    // encoder marks a lone IDR picture as one without leading pictures.
    const QByteArray hevcFrame = withFourByteStartCodes(hevc);
    ASSERT_EQ(modICCTools::ExtractConfigHeader(hevcFrame, header, 5), -1);
    EXPECT_EQ((header[4] >> 1) & 0x3f, 32);
    const int idrType = (hevcFrame.at(header.size() + 4) >> 1) & 0x3f;
    EXPECT_TRUE(idrType == 19 || idrType == 20) << idrType;
    EXPECT_TRUE(hevcFrame.startsWith(header));

    // MPEG-4: the visual object sequence up to the first plane.
    ASSERT_EQ(modICCTools::ExtractConfigHeader(mpeg4, header, 1), -1);
    EXPECT_EQ(header, mpeg4.left(mpeg4.indexOf(QByteArray::fromHex("000001B6"))));
    EXPECT_EQ(modICCTools::ExtractConfigHeader(QByteArray::fromHex("000001B0AA"), header, 1), -1);
    EXPECT_EQ(header, QByteArray::fromHex("000001B0AA"));
    EXPECT_EQ(modICCTools::ExtractConfigHeader(QByteArray::fromHex("000001B2000001B0"), header, 1), 0);

    // Frames too short for the tests find nothing; neither do codecs 0, 2 and 4.
    EXPECT_EQ(modICCTools::ExtractConfigHeader(QByteArray::fromHex("0000"), header, 3), 0);
    EXPECT_EQ(modICCTools::ExtractConfigHeader(QByteArray::fromHex("00000001"), header, 5), 0);
    EXPECT_EQ(modICCTools::ExtractConfigHeader(h264Frame, header, 2), 0);
}

// Renderer set-up of the control: the kind follows RenderMode and the
// registry value beside it, RenderMode and Overlay then report what was
// used, and the deinterlacer follows the stream's picture.
#include "CamCtrlFixture.h"

#include "../../Pesgrove/tests/MediaClips.h"
#include "mrv/platform/Registry.h"

using namespace mrv::camctrl;
using namespace camtest;

namespace {
constexpr const char* kKey = "software\\morvane\\MRVCamControl";
}

TEST(CamCtrlRenderer, KindFromRenderModeAndTheRegistry)
{
    app();
    mrv::platform::Registry registry(mrv::platform::Hive::LocalMachine);
    // value -1: no key. kind: the renderer type made (1 the intermediate-buffer
    // kind, 0 the default window kind, 3, 4, 5 the others, 6 the null one).
    const struct {
        int mode;
        int value;
        int kind;
        int modeAfter;
        short overlay;
    } cases[] = {
        {RM_DDRAW, -1, 1, 1, 0}, {RM_DDRAW, 0, 1, 1, 0},  {RM_DDRAW, 1, 0, 0, 0},   {RM_DDRAW, 3, 1, 1, -1},
        {RM_DDRAW, 4, 3, 0, 0},  {RM_DDRAW, 5, 4, 0, 0},  {RM_DDRAW, 6, 5, 0, 0},   {RM_DDRAW, 12, 1, 1, 0},
        {RM_GDI, 4, 3, 0, 0},    {RM_GDI, 5, 0, 0, 0},    {RM_DIRECTDRAW, 1, 1, 1, 0}, {RM_DIRECT2D, 1, 4, 0, 0},
        {RM_DIRECT3D, 0, 5, 0, 0}, {RM_NULL, 3, 6, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        if (c.value < 0)
            registry.deleteKey(kKey);
        else
            ASSERT_TRUE(registry.writeDword(kKey, "RenderMode", static_cast<std::uint32_t>(c.value)));
        CMorvaneCamCtrl ctl;
        ctl.resize(160, 120);
        ctl.setRenderMode(c.mode);
        ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
        EXPECT_EQ(ctl.rendererKind(), c.kind);
        EXPECT_EQ(ctl.RenderMode(), c.modeAfter);
        EXPECT_EQ(ctl.Overlay(), c.overlay);
        // Every kind gives the picture back.
        const Picture p = readOut(ctl);
        ASSERT_EQ(p.width, 160);
        EXPECT_GT(p.at(80, 60)[1], 150) << "green";
    }

    // A Direct2D set-up leaves RenderMode 0, so the next set-up takes the
    // default window kind until the host asks for RM_DDRAW again.
    ASSERT_TRUE(registry.writeDword(kKey, "RenderMode", 5));
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    EXPECT_EQ(ctl.rendererKind(), 4);
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    EXPECT_EQ(ctl.rendererKind(), 0);
    ctl.setRenderMode(RM_DDRAW);
    ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
    EXPECT_EQ(ctl.rendererKind(), 4);
    registry.deleteKey(kKey);
}

// An H.263 picture of 704 or 720 x 576 or 480 is interlaced: the set-up puts
// the deinterlacer in the chain; any other picture takes it out again, one
// the host added too.
TEST(CamCtrlRenderer, DeinterlacerFollowsThePicture)
{
    app();
    using namespace mrv::testclips;
    TempDir dir;
    auto frame = [&](const char* size, const char* codec, const char* format) {
        const std::string file = dir.file(std::string(size) + "." + format);
        EXPECT_TRUE(makeClip(std::string("testsrc=size=") + size, std::string("-frames:v 1 -pix_fmt yuv420p -c:v ") +
                                                                       codec + " -f " + format + " " + file));
        const Bytes b = readFile(file);
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    };
    const QByteArray fourCif = frame("704x576", "h263", "h263"), cif = frame("352x288", "h263", "h263");
    const QByteArray wideJpeg = frame("720x576", "mjpeg", "mjpeg");
    CMorvaneCamCtrl ctl;
    ctl.resize(352, 288);
    ASSERT_EQ(ctl.InitializeDecoder(fourCif, 2), 0);
    EXPECT_TRUE(ctl.hasDeinterlacer());
    EXPECT_EQ(readOut(ctl).width, 704);

    ASSERT_EQ(ctl.InitializeDecoder(cif, 2), 0);
    EXPECT_FALSE(ctl.hasDeinterlacer());
    EXPECT_EQ(ctl.AddFilter(8), 0);
    ASSERT_EQ(ctl.Decode(cif, 1), 0);
    EXPECT_FALSE(ctl.hasDeinterlacer()) << "a 352 x 288 picture loses the one the host added";
    EXPECT_EQ(readOut(ctl).width, 352);

    ASSERT_EQ(ctl.InitializeDecoder(wideJpeg, 0), 0);
    EXPECT_FALSE(ctl.hasDeinterlacer()) << "only H.263 pictures";
}

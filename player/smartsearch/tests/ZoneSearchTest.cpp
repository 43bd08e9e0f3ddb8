// The zone search on recordings written by mrvtool from ffmpeg clips: a grey
// picture with a white box in seconds 3 to 5, searched here and by the motion
// filter of a real lindqvar on a loopback port; the zone block's bytes; the
// failures that end a search with a reason.
#include "SearchTestHome.h"

#include "CMorvaneVideoDec.h"
#include "channel/CRemoteImageProc.h"

#include <gtest/gtest.h>

namespace {

using namespace mrv::smartsearch::test;
using mrv::smartsearch::ZoneRect;
using mrv::smartsearch::ZoneSearch;

// A zone's right and bottom are the places of its last pixel, not of the one after it: a box as
// large as a picture 100 wide ends at 99 / 100, which is 990 thousandths and not 1000. In the
// second case the right side is (25 + 51 - 1) / 101 = 742.6, rounded to 743.
TEST(ZoneBlock, ZonesInThousandthsAfterTheFilterHead)
{
    struct Case {
        double l, t, w, h, W, H;
        ZoneRect zone;
    } cases[] = {
        {0, 0, 100, 50, 100, 50, {0, 0, 990, 980}},
        {25, 10, 51, 21, 101, 41, {248, 244, 743, 732}},
        // Halves go to the even thousandth: 0.5 and 1.5 per mille.
        {1, 3, 1, 1, 2000, 2000, {0, 2, 0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mrv::smartsearch::ZoneOfBox(c.l, c.t, c.w, c.h, c.W, c.H), c.zone) << c.l << "," << c.t;

    // The first byte of the head is the number of zones. The length is given with the literal
    // because the bytes hold zeros, at which a plain string would end.
    EXPECT_EQ(mrv::smartsearch::ZoneBlock({}), QByteArray("\x00\x19\x00\x00", 4)) << "no zone: the whole picture";
    const QByteArray two = mrv::smartsearch::ZoneBlock({{1, 2, 3, 4}, {-1, 1000, 260, 7}});
    // A zone takes 16 bytes: left, top, right and bottom, 32 bits each with the low byte first.
    // The second zone therefore starts at byte 20.
    ASSERT_EQ(two.size(), 4 + 32);
    EXPECT_EQ(two.left(4), QByteArray("\x02\x19\x00\x00", 4));
    EXPECT_EQ(two.mid(4, 16), QByteArray("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0", 16));
    // Values go in as they are, without being held to the range 0 to 1000: -1 becomes four FF
    // bytes, and 1000, hex 3E8, becomes E8 03 00 00.
    EXPECT_EQ(two.mid(20, 8), QByteArray("\xFF\xFF\xFF\xFF\xE8\x03\0\0", 8));
}

// The same clip goes through several video formats, with the filter here or on the server, and
// with the full or the fast run. The first hit must be the same frame in all of them, whatever the
// decoder or the place of the filter.
TEST(ZoneSearch, FindsTheBoxFromItsFirstFrameInItsZoneOnlyHereAndOnTheServer)
{
    SearchHome home;
    const QString jpeg = home.boxRecording("gatej", "jpeg");
    if (jpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    const QString h264 = home.boxRecording("gateh", "h264");
    const QString mpeg4 = home.boxRecording("gatem", "mpeg4");
    const QString h263 = home.boxRecording("gate3", "h263");
    Server server(home);
    ASSERT_TRUE(server.log().contains("Listening on port")) << server.log().toStdString();

    struct Case {
        const char* what;
        QString base;
        bool remote;
        bool fast;
    } cases[] = {
        {"jpeg here", jpeg, false, false},
        {"h264 here", h264, false, false},
        {"jpeg on the server", jpeg, true, false},
        {"h264 on the server", h264, true, false},
        {"jpeg fast", jpeg, false, true},
        {"h264 fast", h264, false, true},
        {"h264 fast on the server", h264, true, true},
        {"mpeg4 here", mpeg4, false, false},
        {"mpeg4 on the server", mpeg4, true, false},
        {"h263 4CIF here", h263, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mrv::brennix::CRecording rec;
        if (c.remote)
            server.open(rec);
        ASSERT_EQ(rec.LoadRecording(c.base.toStdString()), 0);
        ASSERT_EQ(rec.TotalFrames(), 80);
        ZoneSearch search(rec);
        if (c.remote)
            search.setRemote(server.remote());
        std::vector<std::int32_t> seen;
        // The range is given in indexes from 0 with both ends included. The callback gets the
        // index of a frame and returns true to go on; false would cancel the run.
        ASSERT_TRUE(search.Run({kOverBox}, c.fast, 0, 79, [&](std::int32_t i) {
            seen.push_back(i);
            return true;
        })) << search.Error().toStdString();
        const auto hits = hitFrames(search.Results());
        ASSERT_FALSE(hits.empty());
        // The clip has ten frames a second, so second 3 begins at index 30, and hitFrames counts
        // from 1. The last hit is only bounded: none may come after frame 60, where second 5 ends.
        EXPECT_EQ(hits.front(), 31) << "the box shows from frame 31";
        EXPECT_LE(hits.back(), 60);
        if (!c.fast) {
            EXPECT_EQ(search.Analysed(), 80) << "both ends of the range are searched";
            EXPECT_EQ(seen.front(), 0);
            EXPECT_EQ(seen.back(), 79);
        } else {
            // With 80 frames, a step of 5 for jpeg makes about 16 analysed frames and a step of 10
            // for h264 about 8. Since a result is spread over its whole step, the number of hits
            // must be a multiple of that step.
            EXPECT_LT(search.Analysed(), 20);
            // A frame stands for the frames after it up to the next one
            // analysed: jpeg every half second, h264 each key frame.
            EXPECT_EQ(hits.size() % (c.base == jpeg ? 5 : 10), 0u);
        }

        // The same object searches again on purpose: hits left over from the first zone would show
        // up here as hits in the second.
        ASSERT_TRUE(search.Run({kElsewhere}, c.fast, 0, 79)) << search.Error().toStdString();
        EXPECT_TRUE(hitFrames(search.Results()).empty()) << "nothing moves in the other zone";
    }
}

// Both recordings have video format 2, so the picture size alone must decide the flag: 704 x 576
// gets it, 352 x 288 does not. This has to hold for the decoder of a search and for the other one
// alike.
TEST(SetUpDecoder, DeinterlacesH263AboveCifOnly)
{
    SearchHome home;
    struct Case {
        const char* format;
        int width, height;
        short flags;
    } cases[] = {
        {"h263", 704, 576, CMorvaneVideoDec::IVD_FLAG_INTERLACED},
        {"h263cif", 352, 288, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString base = home.boxRecording(c.format, c.format);
        if (base.isEmpty())
            GTEST_SKIP() << "ffmpeg is missing";
        mrv::brennix::CRecording rec;
        ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
        ASSERT_EQ(rec.VideoFormat(), 2);
        ASSERT_EQ(rec.TotalFrames(), 80);
        for (const bool search : {false, true}) {
            CMorvaneVideoDec decoder;
            mrv::smartsearch::DecoderPlan plan;
            QString why;
            ASSERT_TRUE(mrv::smartsearch::SetUpDecoder(rec, decoder, search, 255, 255, &why, &plan)) << why.toStdString();
            EXPECT_EQ(plan.format, CMorvaneVideoDec::IVD_VF_H263);
            EXPECT_EQ(plan.flags, c.flags) << "search decoder " << search;
            QByteArray frame;
            std::int32_t size = 0;
            std::int64_t date = 0;
            ASSERT_EQ(rec.GetImageUTC(1, frame, size, date), 0);
            // The size reported with the picture says how much of the buffer to hand on. Decoding
            // one frame is also what fills in the frame header checked below.
            EXPECT_FALSE(decoder.Decode(QVariant(frame.left(size))).toByteArray().isEmpty());
            EXPECT_EQ(decoder.FrameHeader().biWidth, c.width);
            // A bitmap header may carry a negative height for rows stored from the top down, so
            // only the amount counts.
            EXPECT_EQ(std::abs(decoder.FrameHeader().biHeight), c.height);
        }
    }
}

TEST(ZoneSearch, KeepsToItsRangeAndStopsWhenCancelled)
{
    SearchHome home;
    const QString h264 = home.boxRecording("range", "h264");
    if (h264.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(h264.toStdString()), 0);
    ZoneSearch search(rec);
    // Started in the middle of a key frame's group: the frames before it
    // come from the key frame, and only the range gets results.
    ASSERT_TRUE(search.Run({kOverBox}, false, 34, 44)) << search.Error().toStdString();
    // 44 - 34 + 1 = 11: the frames decoded on the way from the key frame to index 34 are not
    // counted as analysed.
    EXPECT_EQ(search.Analysed(), 11);
    // Results stay indexed by the place in the recording, not in the range, so the places outside
    // it must exist and hold zero.
    for (std::size_t i = 0; i < search.Results().size(); ++i) {
        if (i < 34 || i > 44) {
            EXPECT_EQ(search.Results()[i], 0.0F) << i;
        }
    }
    // This one counts frames from 1: index 44 is frame 45.
    EXPECT_EQ(search.LastSearched(), 45);

    int calls = 0;
    // The 36th call returns false, and the frame it announces is left out, so 35 frames are
    // analysed. That is just enough to include the hit on frame 31. A cancelled run still returns
    // true, as it is no failure.
    ASSERT_TRUE(search.Run({kOverBox}, false, 0, 79, [&](std::int32_t) { return ++calls < 36; }));
    EXPECT_TRUE(search.Cancelled());
    EXPECT_EQ(search.Analysed(), 35);
    EXPECT_EQ(hitFrames(search.Results()).front(), 31) << "the results so far stay";

    // Cancelled on its first call, this run analyses nothing, so a hit found afterwards could only
    // come from the run before.
    ASSERT_TRUE(search.Run({}, false, 0, 79, [](std::int32_t) { return false; }));
    EXPECT_EQ(search.Analysed(), 0);
    EXPECT_TRUE(hitFrames(search.Results()).empty()) << "a new search starts from zeros";
}

// The search's own decoder gives its pictures some frames late; the results
// are those of a decoder that gives each picture at once, for a whole run,
// a range begun inside a key frame's group, a fast run and a cancelled one.
TEST(ZoneSearch, ResultsOfLatePicturesAreThoseOfADecoderWithoutDelay)
{
    SearchHome home;
    const QString h264 = home.boxRecording("late", "h264");
    if (h264.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(h264.toStdString()), 0);
    // Set up as the search's decoder is, without the delay: BGR, from the
    // stream headers and the first picture.
    CMorvaneVideoDec plain;
    QByteArray headers, first;
    std::int32_t size = 0, firstSize = 0;
    std::int64_t date = 0;
    // Image 0 gives the stream headers and image 1 the first frame; the decoder is initialised
    // with the two joined in that order.
    ASSERT_EQ(rec.GetImageUTC(0, headers, size, date), 0);
    ASSERT_EQ(rec.GetImageUTC(1, first, firstSize, date), 0);
    ASSERT_EQ(plain.Initialize(QVariant(headers.left(size) + first.left(firstSize)), CMorvaneVideoDec::IVD_VF_H264,
                               CMorvaneVideoDec::IVD_COLOR_BGR, 0, 0),
              0);
    struct Case {
        const char* what;
        bool fast;
        std::int32_t first, last;
        int stopAfter; // progress calls before a cancel; 0: none
    } cases[] = {
        {"run", false, 0, 79, 0},
        {"range", false, 34, 44, 0},
        {"fast", true, 0, 79, 0},
        {"cancelled", false, 0, 79, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> results[2];
        std::int32_t analysed[2] = {};
        for (int i = 0; i < 2; ++i) {
            ZoneSearch search(rec);
            // The search gets only a pointer, so the decoder is declared outside the loops and
            // outlives every search that uses it. It also serves all four cases, so a run must
            // give right results on a decoder that has already been used.
            if (i == 1)
                search.setDecoder(&plain);
            int calls = 0;
            ASSERT_TRUE(search.Run({kOverBox}, c.fast, c.first, c.last,
                                   [&](std::int32_t) { return c.stopAfter == 0 || ++calls < c.stopAfter; }))
                << search.Error().toStdString();
            results[i] = search.Results();
            analysed[i] = search.Analysed();
        }
        EXPECT_EQ(analysed[0], analysed[1]);
        // The range 34 to 44 lies wholly inside the time the box shows, so its arrival is not seen
        // there and no hit is demanded.
        if (c.first == 0) {
            EXPECT_FALSE(hitFrames(results[1]).empty()) << "the box comes in";
        }
        // Compared exactly, without a tolerance: a picture credited to the frame before or after
        // its own would shift the results and show here.
        EXPECT_EQ(results[0], results[1]);
    }
}

// The order matters: the wrong password and the surplus zone are tried while the files are whole,
// so that neither failure can be put down to missing frames. The files are cut only after that.
TEST(ZoneSearch, FailuresEndTheSearchWithAReason)
{
    SearchHome home;
    const QString jpeg = home.boxRecording("broken", "jpeg");
    if (jpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    Server server(home);

    {
        // A server that refuses the password runs no filter.
        mrv::brennix::CRecording rec;
        server.open(rec);
        ASSERT_EQ(rec.LoadRecording(jpeg.toStdString()), 0);
        ZoneSearch search(rec);
        // Only the filter's settings carry the wrong password. The recording has loaded by then,
        // so the error has to name the motion filter.
        search.setRemote(server.remote("wrong"));
        EXPECT_FALSE(search.Run({kOverBox}, false, 0, 79));
        EXPECT_TRUE(search.Error().contains("motion filter")) << search.Error().toStdString();
        EXPECT_EQ(search.Analysed(), 0);
    }
    {
        // More zones than the filter keeps.
        mrv::brennix::CRecording rec;
        ASSERT_EQ(rec.LoadRecording(jpeg.toStdString()), 0);
        ZoneSearch search(rec);
        EXPECT_FALSE(search.Run(std::vector<ZoneRect>(21, kOverBox), false, 0, 79));
        EXPECT_TRUE(search.Error().contains("20 zones")) << search.Error().toStdString();
    }
    // Frames the data file lost half-way: the recording reads as the frames
    // its files still hold, and the search looks at those and no more (no
    // zeros for the lost rest), here and on the server alike.
    const QString h264 = home.boxRecording("cuth", "h264");
    // Halves the largest file whose name starts with the prefix, taking it for the one with the
    // pictures.
    const auto cut = [&](const QString& prefix) {
        QString biggest;
        for (const QString& f : QDir(home.path("store")).entryList({prefix + "*"}, QDir::Files))
            if (biggest.isEmpty() || QFileInfo(home.path("store/" + f)).size() > QFileInfo(home.path("store/" + biggest)).size())
                biggest = f;
        QFile f(home.path("store/" + biggest));
        return f.resize(f.size() / 2);
    };
    ASSERT_TRUE(cut("broken"));
    ASSERT_TRUE(cut("cuth"));
    const struct {
        const char* what;
        QString base;
        bool remote;
    } cases[] = {
        {"jpeg here", jpeg, false},
        {"jpeg on the server", jpeg, true},
        {"h264 here", h264, false},
        {"h264 on the server", h264, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mrv::brennix::CRecording rec;
        if (c.remote)
            server.open(rec);
        ASSERT_EQ(rec.LoadRecording(c.base.toStdString()), 0);
        ZoneSearch search(rec);
        if (c.remote)
            search.setRemote(server.remote());
        // The range still asks for all 80 frames, and the run must succeed on those that are left.
        // Half the bytes should leave about 40 frames; the wide bounds below allow for pictures of
        // unequal size.
        EXPECT_TRUE(search.Run({kOverBox}, false, 0, 79)) << search.Error().toStdString();
        EXPECT_GT(search.Analysed(), 10);
        EXPECT_LT(search.Analysed(), 70);
    }
    // The tool searches them too.
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file) values (6,1,0,45000,?)") << jpeg);
    const auto tool = home.tool({"smartsearch", "--db", home.dbPath(), "--rec", "6", "--remote",
                                 QStringLiteral("127.0.0.1:%1").arg(server.port), "--password", "-"},
                                "Secret1\n");
    EXPECT_EQ(tool.code, 0) << tool.err.toStdString();
}

TEST(ZoneSearch, AServiceThatAnswersInstanceZeroRunsNoSearch)
{
    SearchHome home;
    const QString jpeg = home.boxRecording("full", "jpeg");
    if (jpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file) values (5,1,0,45000,?)") << jpeg);
    Server server(home);
    // The service keeps a bounded number of filter sessions for each
    // connection and for all together: once they are all taken it answers
    // the start of one more with instance 0, on a new connection too.
    std::vector<std::unique_ptr<mrv::brennix::CRemoteImageProc>> holders;
    bool full = false;
    for (int c = 0; c < 1024 && !full; ++c) {
        auto& proc = holders.emplace_back(std::make_unique<mrv::brennix::CRemoteImageProc>());
        proc->setRemote(true);
        proc->setRemoteHost("127.0.0.1");
        proc->setRemotePort(server.port);
        proc->setRemotePassword(kPassword);
        for (int i = 0; i < 64; ++i) {
            const std::int32_t instance = proc->Initialize(7, QVariant(mrv::smartsearch::ZoneBlock({})));
            // A negative number means that the service was not reached, 0 that it refused; the two
            // must not be mixed up, or a lost connection would pass for a full service.
            ASSERT_GE(instance, 0) << "the service was reached";
            if (instance == 0) {
                // A refusal after some successes may only mean that this connection has its share,
                // so the next one is tried. A refusal of the very first request on a new
                // connection shows that the total is used up.
                full = i == 0;
                break;
            }
        }
    }
    ASSERT_TRUE(full) << "the service took every session asked for";

    mrv::brennix::CRecording rec;
    server.open(rec);
    ASSERT_EQ(rec.LoadRecording(jpeg.toStdString()), 0);
    ZoneSearch search(rec);
    search.setRemote(server.remote());
    int frames = 0;
    // The callback always returns true, so it cannot cancel the run; it only counts the frames
    // announced.
    EXPECT_FALSE(search.Run({kOverBox}, false, 0, 79, [&](std::int32_t) { return ++frames > 0; }));
    EXPECT_TRUE(search.Error().contains("refused to start the motion filter")) << search.Error().toStdString();
    EXPECT_EQ(frames, 0) << "no frame is read for an instance that does not exist";
    EXPECT_EQ(search.Analysed(), 0);

    const auto tool = home.tool({"smartsearch", "--db", home.dbPath(), "--rec", "5", "--remote",
                                 QStringLiteral("127.0.0.1:%1").arg(server.port), "--password", "-"},
                                "Secret1\n");
    EXPECT_NE(tool.code, 0);
    EXPECT_TRUE(tool.err.contains("refused to start the motion filter")) << tool.err.toStdString();
    EXPECT_FALSE(tool.out.contains("frame=")) << "no results printed for a search that did not run";
}

TEST(SmartSearchTool, PrintsEachFrameAndTheSectionsHereAndOnTheServer)
{
    SearchHome home;
    const QString jpeg = home.boxRecording("tool", "jpeg");
    if (jpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is missing";
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file) values (4,1,0,45000,?)") << jpeg);
    Server server(home);
    // The tool takes a zone as left, top, right, bottom, in the thousandths that ZoneRect holds.
    const QString zone = QStringLiteral("--zone=%1,%2,%3,%4").arg(kOverBox.left).arg(kOverBox.top).arg(kOverBox.right).arg(kOverBox.bottom);
    const QString remote = QStringLiteral("127.0.0.1:%1").arg(server.port);
    struct Case {
        const char* what;
        QStringList args;
        QByteArray input;
    } cases[] = {
        {"here", {"smartsearch", "--file", jpeg, zone}, {}},
        {"by its row", {"smartsearch", "--db", home.dbPath(), "--rec", "4", zone}, {}},
        {"on the server", {"smartsearch", "--file", jpeg, zone, "--remote", remote, "--password", "-"}, "Secret1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = home.tool(c.args, c.input);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // 80 lines for the frames and three closing ones: the number analysed comes first of
        // these, the sections last.
        ASSERT_EQ(lines.size(), 83);
        EXPECT_TRUE(lines[0].startsWith("frame=1 result=")) << lines[0].toStdString();
        EXPECT_TRUE(lines[79].startsWith("frame=80 result=")) << lines[79].toStdString();
        EXPECT_EQ(lines[80], "analysed=80");
        EXPECT_TRUE(lines[82].startsWith("sections=31-")) << lines[82].toStdString();
    }
    const auto refused = home.tool({"smartsearch", "--file", jpeg, "--remote", remote, "--password", "-"}, "wrong\n");
    // A refused password must reach the caller both as an exit code and as a text on the error
    // output.
    EXPECT_NE(refused.code, 0);
    EXPECT_FALSE(refused.err.isEmpty());
    // Right 1 lies left of left 5, which must be turned down rather than searched as an empty
    // zone.
    EXPECT_NE(home.tool({"smartsearch", "--file", jpeg, "--zone", "5,5,1,1"}).code, 0) << "a zone the wrong way round";
}

} // namespace

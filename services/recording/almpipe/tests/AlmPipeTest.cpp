// The channel's records, and the motion refresh against a real local
// channel and named event in a private installation.
#include "almpipe/AlmPipe.h"

#include "AlmPipeListener.h"

#include "mrv/platform/NamedEvent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace mrv::almpipe;
using mrv::platform::NamedEvent;

TEST(AlmPipeRecords, RequestsParseBackOrAreRefusedWithTheReason)
{
    EXPECT_EQ(buildRequest(kMotionRefreshCamera, {12}), QByteArray::fromHex("05040000000c000000"));
    struct Case {
        const char* name;
        QByteArray record;
        bool ok;
        std::uint8_t command;
        std::vector<std::int32_t> values;
        const char* reason;
    };
    const QByteArray truncated = buildRequest(kStopProcesses, {101, 102}).chopped(2);
    const std::vector<Case> cases = {
        {"two handles", buildRequest(kStopProcesses, {101, -2}), true, 3, {101, -2}, ""},
        {"header only", buildRequest(kListProcesses, {}), true, 1, {}, ""},
        {"trailing bytes past the body are ignored", buildRequest(kPauseProcesses, {7}) + "xy", true, 2, {7}, ""},
        {"negative length: no body", QByteArray::fromHex("04ffffffff"), true, 4, {}, ""},
        {"shorter than the header", QByteArray::fromHex("05040000"), false, 0, {}, "shorter than its header"},
        {"body cut short", truncated, false, 0, {}, "announces 8 bytes of body but carries 6"},
    };
    for (const Case& c : cases) {
        QString why;
        const auto r = parseRequest(c.record, &why);
        ASSERT_EQ(r.has_value(), c.ok) << c.name;
        if (r) {
            EXPECT_EQ(r->command, c.command) << c.name;
            EXPECT_EQ(int32Values(r->body), c.values) << c.name;
        } else {
            EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.name << ": " << why.toStdString();
        }
    }
    EXPECT_TRUE(int32Values(QByteArray(6, '\1')).empty()) << "a body of torn values names nothing";
}

TEST(AlmPipeRecords, ProcessListsRoundTripAndMalformedRepliesAreRefused)
{
    const ProcessRecord a{101, 3, 40000, 1, 46000.5, 0};
    const ProcessRecord b{-7, -1, -9999, 3, 0, 46000.75};
    QByteArray data;
    appendProcessRecord(data, a);
    appendProcessRecord(data, b);
    ASSERT_EQ(data.size(), 2 * kProcessRecordSize);
    const QByteArray reply = buildReply(kListProcesses, data);
    const auto list = parseProcessList(reply);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const ProcessRecord& want = i == 0 ? a : b;
        const ProcessRecord& got = (*list)[i];
        EXPECT_EQ(got.hwnd, want.hwnd);
        EXPECT_EQ(got.prog, want.prog);
        EXPECT_EQ(got.camera, want.camera);
        EXPECT_EQ(got.state, want.state);
        EXPECT_EQ(got.startTime, want.startTime);
        EXPECT_EQ(got.nextStop, want.nextStop);
    }
    EXPECT_TRUE(parseProcessList(buildReply(kListProcesses, {})).value().empty());
    EXPECT_FALSE(parseProcessList(reply.chopped(1))) << "cut short";
    EXPECT_FALSE(parseProcessList(buildReply(kListProcesses, data.chopped(1)))) << "not whole records";
    EXPECT_FALSE(parseProcessList(QByteArray::fromHex("0100"))) << "no header";
}

class AlmPipeRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mrv-almpipe-XXXXXX";
        home_ = ::mkdtemp(pattern);
        ::setenv("MORVANE_HOME", home_.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        ::unsetenv("MORVANE_HOME");
    }
    std::string home_;
};

TEST_F(AlmPipeRefresh, NamesTheCameraBeforeSettingTheEvent)
{
    EXPECT_EQ(requestMotionRefresh(12), MotionRefresh::NotRunning) << "no service, no event";

    mrv::almpipe::test::AlmPipeListener service;
    ASSERT_TRUE(service.ok()) << service.error();
    std::string error;
    EXPECT_EQ(requestMotionRefresh(12, &error), MotionRefresh::Sent) << error;
    EXPECT_TRUE(service.event().isSet());
    const auto seen = service.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].record, QByteArray::fromHex("05040000000c000000"));
    EXPECT_FALSE(seen[0].eventSet);

    // A service whose channel is gone still gets the event; the caller
    // learns the camera did not arrive.
    service.event().reset();
    service.closeChannel();
    error.clear();
    EXPECT_EQ(requestMotionRefresh(12, &error), MotionRefresh::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(service.event().isSet());
}

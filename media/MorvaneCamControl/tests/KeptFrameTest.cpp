// The last compressed frame the control keeps for its host: streamed frames
// of changing size, pushed frames, and a pushed frame after a configuration.
#include "MorvaneCamControl/KeptFrame.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

using mrv::camctrl::KeptFrame;

namespace {

struct KeptCopy {
    bool ok = false;
    std::string bytes;
    long size = -1, timestamp = -1;
};

KeptCopy keptCopy(KeptFrame& f)
{
    std::lock_guard g(f.mutex());
    KeptCopy o;
    QVariant buffer;
    o.ok = f.copyOut(&buffer, &o.size, &o.timestamp);
    o.bytes = buffer.toByteArray().toStdString();
    return o;
}

void keepStreamed(KeptFrame& f, const std::string& bytes, long timestamp)
{
    std::lock_guard g(f.mutex());
    f.store(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), timestamp);
}

} // namespace

TEST(KeptFrame, NothingBeforeTheFirstFrame)
{
    KeptFrame f;
    const KeptCopy o = keptCopy(f);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(f.has());
    EXPECT_EQ(o.size, -1) << "nothing written";
    EXPECT_EQ(o.timestamp, -1);
}

TEST(KeptFrame, AStreamedFrameShorterThanTheLastGivesItsOwnBytes)
{
    KeptFrame f;
    keepStreamed(f, "a long first frame", 40);
    keepStreamed(f, "short", 80);
    const KeptCopy o = keptCopy(f);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.bytes, "short");
    EXPECT_EQ(o.size, 5);
    EXPECT_EQ(o.timestamp, 80);
    EXPECT_EQ(f.timestamp(), 80);
}

TEST(KeptFrame, APushedFrameFollowsAPendingConfigurationAndReplacesOtherwise)
{
    KeptFrame f;
    keepStreamed(f, "a long streamed frame", 40);
    keepStreamed(f, "cfg", 60);
    {
        std::lock_guard g(f.mutex());
        f.append(QByteArray("+frame"));
    }
    KeptCopy o = keptCopy(f);
    EXPECT_EQ(o.bytes, "cfg+frame") << "after the kept length, not after the buffer";
    EXPECT_EQ(o.timestamp, 0) << "pushed frames have no time stamp";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), static_cast<std::size_t>(f.length())), "cfg+frame");

    {
        std::lock_guard g(f.mutex());
        f.replace(QByteArray("next"));
    }
    o = keptCopy(f);
    EXPECT_EQ(o.bytes, "next");
    EXPECT_EQ(o.size, 4);
}

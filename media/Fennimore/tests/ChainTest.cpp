// The filter chain: buffer wiring, order, limits, failures and events.
#include "FilterTestUtil.h"

#include "mrv/fennimore/MRV_FIMirror.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mrv::fennimore;
using namespace fennimore_test;

// With no filters, GetPTR hands back the destination itself and the pitch is one unpadded line of
// 24-bit pixels, 8 x 3 = 24 bytes. Transform still reports 0 and leaves every 42 in place.
TEST(Chain, EmptyChainHandsOutItsOwnBufferAndLeavesTheFrame)
{
    MRV_Fennimore chain;
    std::vector<std::uint8_t> frame(8 * 4 * 3, 42);
    const FrameHeader h = header(8, 4, IVD_COLOR_RGB);
    ASSERT_EQ(chain.Initialize(&h), 0);
    chain.SetDestination(frame.data());
    EXPECT_EQ(chain.GetPTR(), frame.data());
    EXPECT_EQ(chain.GetPitch(), 24);
    EXPECT_EQ(chain.Transform(), 0);
    EXPECT_EQ(frame, std::vector<std::uint8_t>(8 * 4 * 3, 42));
}

TEST(Chain, WiresEachFilterToTheInputOfTheNext)
{
    std::vector<std::string> log;
    // Only B owns a buffer, so the wiring has to break there, while A and C work in place on
    // whatever they are given.
    SpyFilter a("A", &log), b("B", &log, 0, true), c("C", &log);
    MRV_Fennimore chain;
    chain.AddFilter(&a);
    chain.AddFilter(&b);
    chain.AddFilter(&c);
    // Only the address matters here: no Transform runs, so 16 bytes are enough even though the
    // pitch is set to 48.
    std::uint8_t out[16];
    chain.SetDestination(out);
    chain.SetPitch(48);
    EXPECT_EQ(c.destination(), out);
    EXPECT_EQ(b.destination(), c.GetPTR());
    EXPECT_EQ(a.destination(), b.GetPTR()); // B has a buffer of its own
    EXPECT_NE(a.destination(), out);
    EXPECT_EQ(c.pitch(), 48);
    // C reports back the pitch it was given, so B gets 48 too. A gets 777, the pitch B reports for
    // its own buffer.
    EXPECT_EQ(b.pitch(), 48);
    EXPECT_EQ(a.pitch(), 777);
    EXPECT_EQ(chain.GetPTR(), a.GetPTR());
    EXPECT_EQ(a._vt_getvt(), &chain);
}

TEST(Chain, RemovingKeepsTheOthersInOrder)
{
    std::vector<std::string> log;
    SpyFilter a("A", &log), b("B", &log), c("C", &log), stranger("X", &log);
    MRV_Fennimore chain;
    chain.AddFilter(&a);
    chain.AddFilter(&b);
    chain.AddFilter(&c);
    // Removing a filter that was not added must leave the list alone.
    chain.RemoveFilter(&stranger);
    chain.RemoveFilter(&b);
    EXPECT_EQ(chain.filterAt(0), &a);
    EXPECT_EQ(chain.filterAt(1), &c);
    // The list closes up after a removal, and an index past its end gives a null pointer.
    EXPECT_EQ(chain.filterAt(2), nullptr);
    EXPECT_EQ(chain.Transform(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A:transform", "C:transform"}));
}

TEST(Chain, ASixteenthFilterIsIgnored)
{
    std::vector<std::string> log;
    std::vector<std::unique_ptr<SpyFilter>> filters;
    MRV_Fennimore chain;
    for (int i = 0; i < 16; ++i) {
        // The chain holds plain pointers, so each spy lives in its own allocation; spies stored
        // directly in the vector would move as it grows.
        filters.push_back(std::make_unique<SpyFilter>(std::to_string(i), &log));
        chain.AddFilter(filters.back().get());
    }
    // The limit is 15 filters. The sixteenth gets no back pointer to the chain and is not called,
    // so the last entry comes from the spy named 14.
    EXPECT_EQ(filters[15]->_vt_getvt(), nullptr);
    EXPECT_EQ(chain.Transform(), 0);
    EXPECT_EQ(log.size(), 15u);
    EXPECT_EQ(log.back(), "14:transform");
}

TEST(Chain, UnsupportedColourCodesReachNoFilter)
{
    for (int code : {2, 3, 6, 7}) {
        std::vector<std::string> log;
        SpyFilter a("A", &log);
        MRV_Fennimore chain;
        chain.AddFilter(&a);
        const FrameHeader h = header(8, 4, code);
        // The chain turns the code down before it calls the first filter, which is why even
        // "A:init" is absent from the log.
        EXPECT_EQ(chain.Initialize(&h), 1) << code;
        EXPECT_TRUE(log.empty()) << code;
    }
}

TEST(Chain, AFailingFilterStopsTheFrame)
{
    std::vector<std::string> log;
    // B's result of 5 stops the frame before C, and the chain reports it as plain 1.
    SpyFilter a("A", &log), b("B", &log, 5), c("C", &log);
    MRV_Fennimore chain;
    chain.AddFilter(&a);
    chain.AddFilter(&b);
    chain.AddFilter(&c);
    EXPECT_EQ(chain.Transform(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A:transform", "B:transform"}));
}

TEST(Chain, AMirrorModeChangeReinitialisesEveryFilterFirst)
{
    std::vector<std::string> log;
    SpyFilter a("A", &log), c("C", &log);
    MRV_FIMirror mirror;
    MRV_Fennimore chain;
    chain.AddFilter(&a);
    chain.AddFilter(&mirror);
    chain.AddFilter(&c);
    std::vector<std::uint8_t> frame(8 * 4 * 3);
    const FrameHeader h = header(8, 4, IVD_COLOR_RGB);
    ASSERT_EQ(chain.Initialize(&h), 0);
    chain.SetDestination(frame.data());
    // Drops the entries of the first Initialize, so the inits seen below can only come from the
    // mode change.
    log.clear();
    const std::int16_t mode = 1;
    ASSERT_EQ(mirror.SetFilterProps(&mode, 2), 0);
    EXPECT_EQ(chain.Transform(), 0);
    // The new mode takes effect at the next Transform. Both inits come before the first transform,
    // even for A, which stands ahead of the mirror.
    EXPECT_EQ(log, (std::vector<std::string>{"A:init", "C:init", "A:transform", "C:transform"}));
    FrameHeader out{};
    chain.GetBitmapInfo(&out);
    EXPECT_EQ(out.biClrUsed, 1u);
    log.clear();
    ASSERT_EQ(mirror.SetFilterProps(&mode, 2), 0); // same mode: nothing to redo
    EXPECT_EQ(chain.Transform(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A:transform", "C:transform"}));
}

TEST(Chain, MetadataGoesToTheCallbackUntilItIsCleared)
{
    MRV_Fennimore chain;
    struct Seen {
        int calls = 0;
        int length = 0;
    } seen;
    // The lambda captures nothing, so that it converts to a plain function pointer; its state
    // travels through the user pointer.
    auto cb = [](void* user, void*, int length) {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->length = length;
        return 17;
    };
    chain.SetMetaDataCallback(cb, &seen);
    std::uint8_t record[12] = {};
    EXPECT_EQ(chain._fi_sendEvent(nullptr, FI_EVENT_METADATA, record, 12), 17);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.length, 12);
    // Another event code gives 0 and skips the callback, as the count of 1 at the end confirms.
    EXPECT_EQ(chain._fi_sendEvent(nullptr, 99, record, 12), 0);
    chain.SetMetaDataCallback(nullptr, &seen);
    EXPECT_EQ(chain._fi_sendEvent(nullptr, FI_EVENT_METADATA, record, 12), 0);
    EXPECT_EQ(seen.calls, 1);
}

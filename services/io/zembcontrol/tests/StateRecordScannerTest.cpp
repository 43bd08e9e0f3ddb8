// Record cutting of the I/O state control, fed in reads of every size.
#include "mrv/netzemb/DispatcherTarget.h"
#include "mrv/netzemb/StateRecordScanner.h"

#include "mrv/net/Base64.h"

#include <gtest/gtest.h>

#include <vector>

using mrv::netzemb::StateRecordScanner;

namespace {

std::vector<std::string> scan(const std::string& start, const std::string& end, const std::string& stream,
                              std::size_t chunk, bool* overflow = nullptr)
{
    StateRecordScanner s(start, end);
    std::vector<std::string> records;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        s.feed(std::string_view(stream).substr(at, chunk));
        std::string r;
        while (true) {
            const auto result = s.next(r);
            if (result == StateRecordScanner::Result::Record) {
                records.push_back(r);
                continue;
            }
            if (result == StateRecordScanner::Result::Overflow && overflow)
                *overflow = true;
            if (result == StateRecordScanner::Result::Overflow)
                return records;
            break;
        }
    }
    return records;
}

const std::string kPart1 = "--myboundary\r\nContent-Type: text/plain\r\n\r\nINPUTS=-128,0\r\nOUTPUTS=0,4\r\n";
const std::string kPart2 = "--myboundary\r\nContent-Type: text/plain\r\n\r\nINPUTS=1,0\r\nOUTPUTS=0,0\r\n";

} // namespace

TEST(StateRecordScanner, RecordsRunFromTheStartMarkerThroughTheEndMarkerInReadsOfAnySize)
{
    struct Case {
        const char* name;
        std::string start, end, stream;
        std::vector<std::string> records;
    } cases[] = {
        {"state push: the first part's head is skipped, a part closes at the next boundary", "INPUTS=", "--",
         kPart1 + kPart2 + "--myb",
         {"INPUTS=-128,0\r\nOUTPUTS=0,4\r\n--", "INPUTS=1,0\r\nOUTPUTS=0,0\r\n--"}},
        {"no end marker yet: no record", "INPUTS=", "--", kPart1, {}},
        {"three-byte markers of a camera's event stream", "\r\n\n", "--eventbd\r\n\r\n",
         "junk\r\n\nmotion.m1.status=\"1\"\r\n--eventbd\r\n\r\n\r\n\nmotion.m1.status=\"0\"\r\n--eventbd\r\n\r\n",
         {"\r\n\nmotion.m1.status=\"1\"\r\n--eventbd\r\n\r\n", "\r\n\nmotion.m1.status=\"0\"\r\n--eventbd\r\n\r\n"}},
        {"an end marker inside the start marker closes the record at once", "a--b", "--", "xxa--bcc--", {"a--"}},
    };
    for (const Case& c : cases)
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{128}, c.stream.size()})
            EXPECT_EQ(scan(c.start, c.end, c.stream, chunk), c.records) << c.name << ", reads of " << chunk;
}

TEST(StateRecordScanner, ARecordOfTenThousandBytesOverflows)
{
    bool overflow = false;
    const std::string big = "INPUTS=" + std::string(9991, '1') + "--"; // 10000 bytes
    EXPECT_TRUE(scan("INPUTS=", "--", big, 128, &overflow).empty());
    EXPECT_TRUE(overflow);
    overflow = false;
    const std::string fits = "INPUTS=" + std::string(9980, '1') + "--";
    EXPECT_EQ(scan("INPUTS=", "--", fits, 128, &overflow).size(), 1u);
    EXPECT_FALSE(overflow);
    // Skipped text before a record never overflows.
    EXPECT_EQ(scan("INPUTS=", "--", std::string(50000, 'x') + "INPUTS=1--", 128, &overflow).size(), 1u);
    EXPECT_FALSE(overflow);
}

TEST(StateRecordScanner, TheOwnersTextLosesTheEndMarkerAndTheLineEndBeforeIt)
{
    EXPECT_EQ(StateRecordScanner::stateText("INPUTS=1\r\nOUTPUTS=2\r\n--", 2), "INPUTS=1\r\nOUTPUTS=2");
    EXPECT_EQ(StateRecordScanner::stateText("a--", 2), "");
    EXPECT_EQ(StateRecordScanner::stateText("INPUTS=" + std::string(2000, '5') + "\r\n--", 2).size(), 999u);
}

TEST(DispatcherTarget, EachRelayAsksTheNextAndTheInnermostCarriesTheStream)
{
    const auto target = mrv::netzemb::DispatcherTarget("http://10.0.0.9/cgi-bin/io/states.cgi", "a.example:81|b.example:82",
                                                       "root", "yoft", "proxy:3128");
    ASSERT_TRUE(target);
    const std::string outerPrefix = "http://a.example:81/dispatcher.cgi?";
    ASSERT_EQ(target->rfind(outerPrefix, 0), 0u);
    const auto outer = mrv::net::MRV_Base64Decode(target->substr(outerPrefix.size()));
    ASSERT_TRUE(outer);
    const std::size_t lf = outer->find('\n');
    const std::string inner = outer->substr(0, lf);
    EXPECT_EQ(outer->substr(lf), "\n\n\n0\nproxy:3128") << "outer relays get no credentials";
    const std::string innerPrefix = "http://b.example:82/dispatcher.cgi?";
    ASSERT_EQ(inner.rfind(innerPrefix, 0), 0u);
    EXPECT_EQ(mrv::net::MRV_Base64Decode(inner.substr(innerPrefix.size())),
              "http://10.0.0.9/cgi-bin/io/states.cgi\nroot\nyoft\n0\nproxy:3128");

    EXPECT_FALSE(mrv::netzemb::DispatcherTarget("http://h/" + std::string(1000, 'p'), "r", "", "", ""))
        << "a request over 1023 characters";
}

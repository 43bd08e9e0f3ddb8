#include "wyq11.h"

#include "EchoPacket.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using wyq11::detail::buildEchoRequest;
using wyq11::detail::internetChecksum;
using wyq11::detail::isEchoReply;

TEST(EchoPacket, RequestLayout)
{
    const auto p = buildEchoRequest({0x34, 0x12}, 0x0A0B0C0D);
    EXPECT_EQ(p[0], 8);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(internetChecksum(p.data(), p.size()), 0); // a valid checksum sums to zero
    EXPECT_EQ(p[4], 0x34);
    EXPECT_EQ(p[5], 0x12);
    EXPECT_EQ(p[6] | p[7], 0);
    EXPECT_EQ(p[8], 0x0D); // tick count little-endian
    EXPECT_EQ(p[11], 0x0A);
    for (std::size_t i = 12; i < p.size(); ++i)
        ASSERT_EQ(p[i], 0x45);
}

TEST(EchoPacket, FilledRequestLayout)
{
    for (const std::size_t data : {std::size_t{408}, std::size_t{7}, std::size_t{0}}) {
        SCOPED_TRACE(data);
        const auto p = wyq11::detail::buildFilledEchoRequest({0x34, 0x12}, data);
        ASSERT_EQ(p.size(), 8 + data);
        EXPECT_EQ(p[0], 8);
        EXPECT_EQ(internetChecksum(p.data(), p.size()), 0); // odd lengths included
        EXPECT_EQ(p[4], 0x34);
        EXPECT_EQ(p[5], 0x12);
        EXPECT_EQ(p[6] | p[7], 0);
        EXPECT_EQ(std::count(p.begin() + 8, p.end(), 'E'), static_cast<std::ptrdiff_t>(data));
    }
}

TEST(EchoPacket, OnlyEchoRepliesToOurRequestCount)
{
    const std::array<std::uint8_t, 2> id{0x34, 0x12};
    auto icmp = [&](std::uint8_t type, std::uint8_t id0, std::uint8_t seq) {
        const auto request = buildEchoRequest({id0, 0x12}, 0);
        std::vector<std::uint8_t> v(request.begin(), request.end());
        v[0] = type;
        v[7] = seq;
        return v;
    };
    auto withIp = [](std::vector<std::uint8_t> icmpPart, int ihl = 5, std::uint8_t proto = 1) {
        std::vector<std::uint8_t> v(static_cast<std::size_t>(ihl) * 4, 0);
        v[0] = static_cast<std::uint8_t>(0x40 | ihl);
        v[4] = 0x77; // identification: no meaning for replies
        v[9] = proto;
        v.insert(v.end(), icmpPart.begin(), icmpPart.end());
        return v;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
        bool withIpHeader;
        bool counts;
    } cases[] = {
        {"reply on raw socket", withIp(icmp(0, 0x34, 0)), true, true},
        {"reply behind IP options", withIp(icmp(0, 0x34, 0), 6), true, true},
        {"reply on datagram socket", icmp(0, 0x34, 0), false, true},
        {"our own request looped back", withIp(icmp(8, 0x34, 0)), true, false},
        {"reply to another program", withIp(icmp(0, 0x35, 0)), true, false},
        {"reply with another sequence", withIp(icmp(0, 0x34, 1)), true, false},
        {"destination unreachable", withIp(icmp(3, 0x34, 0)), true, false},
        {"not ICMP", withIp(icmp(0, 0x34, 0), 5, 17), true, false},
        {"truncated", withIp({0, 0, 0}), true, false},
        {"empty", {}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEchoReply(c.data.data(), c.data.size(), c.withIpHeader, id), c.counts) << c.name;
}

// The broadcast ping runs in a private network namespace, linked by a veth
// pair to a second namespace whose kernel answers broadcast echoes.
namespace {

struct NsCase {
    const char* name;
    bool datagramAllowed; // our group inside net.ipv4.ping_group_range
    bool rawAllowed;      // CAP_NET_RAW kept
    bool peerAnswers;     // peer's icmp_echo_ignore_broadcasts = 0
};

bool writeFile(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

bool dropNetRaw()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    data[CAP_NET_RAW / 32].permitted &= ~(1u << (CAP_NET_RAW % 32));
    data[CAP_NET_RAW / 32].inheritable &= ~(1u << (CAP_NET_RAW % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

int sh(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The veth pair carries traffic only once both ends report a carrier.
bool waitForCarrier(const std::string& device)
{
    for (int i = 0; i < 500; ++i) {
        if (sh("ip -o link show " + device + " | grep -q 'LOWER_UP.*state UP'") == 0)
            return true;
        usleep(10000);
    }
    return false;
}

// Runs in a forked child; everything it has to say goes to `out` as one text.
std::string pingInNamespace(const NsCase& c)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return std::string("SKIP cannot map ids in a user namespace: ") + std::strerror(errno);
    } else if (unshare(CLONE_NEWNET) != 0) {
        return std::string("SKIP cannot create a network namespace: ") + std::strerror(errno);
    }

    int toPeer[2], fromPeer[2];
    if (pipe(toPeer) != 0 || pipe(fromPeer) != 0)
        return "ERROR pipe";
    const pid_t peer = fork();
    if (peer == 0) {
        close(toPeer[1]);
        close(fromPeer[0]);
        char ch;
        bool ok = unshare(CLONE_NEWNET) == 0;
        ok = write(fromPeer[1], ok ? "1" : "0", 1) == 1 && ok;
        if (ok && read(toPeer[0], &ch, 1) == 1) {
            ok = sh("ip link set lo up && ip addr add 10.9.0.2/24 dev v1 && ip link set v1 up") == 0 &&
                 writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_broadcasts", c.peerAnswers ? "0" : "1");
            ok = write(fromPeer[1], ok ? "1" : "0", 1) == 1 && ok;
            while (read(toPeer[0], &ch, 1) > 0) {
            }
        }
        _exit(ok ? 0 : 1);
    }
    close(toPeer[0]);
    close(fromPeer[1]);
    auto peerSays = [&] {
        char ch = '0';
        return read(fromPeer[0], &ch, 1) == 1 && ch == '1';
    };
    std::string result;
    if (!peerSays()) {
        result = "ERROR peer namespace";
    } else if (sh("ip link set lo up && ip link add v0 type veth peer name v1 netns " + std::to_string(peer) +
                  " && ip addr add 10.9.0.1/24 dev v0 && ip link set v0 up && ip route add default dev v0") != 0) {
        result = "ERROR setting up the veth pair (is iproute2 installed?)";
    } else if (write(toPeer[1], "g", 1) != 1 || !peerSays()) {
        result = "ERROR configuring the peer";
    } else if ((c.datagramAllowed && // a new namespace starts with no group allowed
                !writeFile("/proc/sys/net/ipv4/ping_group_range",
                           std::to_string(getgid()) + " " + std::to_string(getgid()))) ||
               !writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_broadcasts", "1")) {
        result = "ERROR writing sysctls";
    } else if (!waitForCarrier("v0")) {
        result = "ERROR the veth pair has no carrier";
    } else if (!c.rawAllowed && !dropNetRaw()) {
        result = "ERROR dropping CAP_NET_RAW";
    } else {
        uint32_t* table = nullptr;
        int32_t count = -7;
        const int32_t rc = pingbroadcast(&table, &count);
        std::ostringstream os;
        os << "rc=" << rc;
        if (rc == 0) {
            std::set<std::string> addresses;
            for (int32_t i = 0; i < count; ++i) {
                in_addr a{table[i]};
                addresses.insert(inet_ntoa(a));
            }
            for (const auto& a : addresses)
                os << ' ' << a;
            if (static_cast<std::size_t>(count) != addresses.size())
                os << " (duplicates)";
        } else {
            os << " count=" << count << " error=" << pingbroadcastError();
        }
        FreeIPTable();
        result = os.str();
    }
    close(toPeer[1]);
    int status = 0;
    waitpid(peer, &status, 0);
    return result;
}

std::string runIsolated(const NsCase& c)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "ERROR pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string text = pingInNamespace(c);
        const ssize_t written = write(fds[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return text;
}

} // namespace

TEST(BroadcastPing, InPrivateNetworkNamespace)
{
    const struct {
        NsCase ns;
        const char* expect;
    } cases[] = {
        // Our own namespace ignores broadcast echoes, so the only answer is the
        // peer's; a raw socket also sees our own request come back, which
        // must not count as an answer from 10.9.0.1.
        {{"datagram socket", true, false, true}, "rc=0 10.9.0.2"},
        {{"raw socket", false, true, true}, "rc=0 10.9.0.2"},
        {{"nobody answers", true, true, false}, "rc=0"},
        {{"neither socket allowed", false, false, true}, "rc=-1 count=-7 error=broadcast ping is not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ns.name);
        const std::string got = runIsolated(c.ns);
        if (got.rfind("SKIP ", 0) == 0)
            GTEST_SKIP() << got.substr(5);
        EXPECT_EQ(got.substr(0, std::strlen(c.expect)), c.expect) << got;
        if (std::string(c.ns.name) == "neither socket allowed") {
            EXPECT_NE(got.find("net.ipv4.ping_group_range"), std::string::npos) << got;
            EXPECT_NE(got.find("CAP_NET_RAW"), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, c.expect);
        }
    }
}

TEST(BroadcastPing, FreeIPTableTwiceIsHarmless)
{
    EXPECT_EQ(FreeIPTable(), 1);
    EXPECT_EQ(FreeIPTable(), 1);
}

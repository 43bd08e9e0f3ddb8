#include "mrv/platform/LocalChannel.h"

#include "ChildProcess.h"
#include "SuiteIds.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using mrv::platform::LocalChannelClient;
using mrv::platform::LocalChannelServer;
using mrv::platform::localChannelPath;
using mrv::platform::PeerCredentials;
using mrv::platform::test::ChildProcess;
using mrv::platform::test::TempHome;
using namespace std::chrono_literals;
using mrv::platform::test::becomeUser;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Serves on a thread of its own until stopped, answering "re:" + request,
// and no reply at all to "quiet".
class Echo {
public:
    explicit Echo(LocalChannelServer& server) : server_(server)
    {
        thread_ = std::thread([this] {
            while (!stop_)
                server_.serve(
                    [](const Bytes& request, const PeerCredentials&) -> std::optional<Bytes> {
                        if (request == bytes("quiet"))
                            return std::nullopt;
                        Bytes reply = bytes("re:");
                        reply.insert(reply.end(), request.begin(), request.end());
                        return reply;
                    },
                    50ms);
        });
    }
    ~Echo()
    {
        stop_ = true;
        thread_.join();
    }

private:
    LocalChannelServer& server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Clients are forked before the server starts its thread (a child forked
// from a threaded process may inherit a lock held by another thread); they
// wait for the parent's go, a file it creates.
bool waitForGo(const std::filesystem::path& flag)
{
    for (int i = 0; i < 2000; ++i) {
        if (::access(flag.c_str(), F_OK) == 0)
            return true;
        ::usleep(5000);
    }
    return false;
}

void go(const std::filesystem::path& flag) { ::close(::open(flag.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }

// In a forked child: become `uid`/`gid` without supplementary groups.
} // namespace

TEST(LocalChannel, RequestAndReplyBetweenProcesses)
{
    TempHome home;
    const auto flag = home.dir() / "go";
    ChildProcess child([&](ChildProcess&) {
        if (!waitForGo(flag))
            return 9;
        const Bytes big(40000, 0x5A);
        auto r = LocalChannelClient::request("cmdtest", big.data(), big.size());
        if (!r.ok || !r.replied || r.reply.size() != big.size() + 3 || r.reply[3] != 0x5A)
            return 1;
        auto q = LocalChannelClient::request("cmdtest", "quiet", 5);
        return q.ok && !q.replied ? 0 : 2;
    });
    std::string error;
    auto server = LocalChannelServer::create("Global\\CmdTest", &error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(server->path(), localChannelPath("cmdtest"));
    struct stat st{};
    ASSERT_EQ(::stat(server->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u) << "owner and group only";
    EXPECT_FALSE(LocalChannelServer::create("cmdtest", &error)) << "one server per name";
    EXPECT_NE(error.find("another process"), std::string::npos) << error;

    Echo echo(*server);
    go(flag);
    EXPECT_EQ(child.wait(), 0);
}

TEST(LocalChannel, NoServerAndSilentServer)
{
    TempHome home;
    auto r = LocalChannelClient::request("nobody", "x", 1, 500ms);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("not served"), std::string::npos) << r.error;

    // A server that never serves: the client gives up at its time-out.
    auto server = LocalChannelServer::create("idle");
    ASSERT_TRUE(server);
    const auto start = std::chrono::steady_clock::now();
    r = LocalChannelClient::request("idle", "x", 1, 300ms);
    EXPECT_FALSE(r.ok);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_NE(r.error.find("in time"), std::string::npos) << r.error;
    // The abandoned request is dropped quietly.
    EXPECT_LE(server->processPending([](const Bytes&, const PeerCredentials&) { return std::optional<Bytes>(); }), 1u);

    // A dead server's socket file is taken over by the next one.
    server.reset();
    ChildProcess dead([](ChildProcess& self) {
        auto s = LocalChannelServer::create("idle");
        self.ready();
        ::pause();
        return s ? 0 : 1;
    });
    ASSERT_TRUE(dead.waitReady());
    EXPECT_FALSE(LocalChannelServer::create("idle"));
    dead.kill();
    dead.wait();
    EXPECT_TRUE(LocalChannelServer::create("idle"));
}

TEST(LocalChannel, ConcurrentClientsGetTheirOwnReplies)
{
    TempHome home;
    const auto flag = home.dir() / "go";
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int k = 0; k < 6; ++k)
        clients.push_back(std::make_unique<ChildProcess>([k, &flag](ChildProcess&) {
            if (!waitForGo(flag))
                return 9;
            for (int i = 0; i < 50; ++i) {
                const std::string text = "client " + std::to_string(k) + " request " + std::to_string(i) +
                                         std::string(static_cast<std::size_t>(100 * k), 'x');
                auto r = LocalChannelClient::request("busy", text.data(), text.size());
                if (!r.ok || r.reply != bytes("re:" + text))
                    return 1;
            }
            return 0;
        }));
    auto server = LocalChannelServer::create("busy");
    ASSERT_TRUE(server);
    Echo echo(*server);
    go(flag);
    for (auto& c : clients)
        EXPECT_EQ(c->wait(60s), 0);
}

TEST(LocalChannel, OnlyTheSuitesUserAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    const auto first = home.dir() / "first";
    const auto second = home.dir() / "second";
    const uid_t stranger = 65534;
    const gid_t suiteGroup = ::getegid();
    // Every user of the suite is in the site's group, which the channels'
    // folder has.
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    const gid_t siteGroup = *mrv::platform::suiteGroup();

    // Another user: the socket file keeps them out.
    ChildProcess outsider([&](ChildProcess&) {
        if (!waitForGo(first) || !becomeUser(stranger, stranger))
            return 9;
        auto r = LocalChannelClient::request("guarded", "hi", 2, 2s);
        return !r.ok && r.error.find("access") != std::string::npos ? 0 : 1;
    });
    // The same user once the file is opened up (a careless administrator):
    // the peer check still refuses them.
    ChildProcess sneaky([&](ChildProcess&) {
        if (!waitForGo(second) || !becomeUser(stranger, stranger))
            return 9;
        auto r = LocalChannelClient::request("guarded", "hi", 2, 2s);
        return !r.ok && r.error.find("refused") != std::string::npos ? 0 : 1;
    });
    // Another user of the suite's group is served.
    ChildProcess member([&](ChildProcess&) {
        if (!waitForGo(first) || !becomeUser(stranger, suiteGroup, {siteGroup}))
            return 9;
        auto r = LocalChannelClient::request("guarded", "hi", 2, 2s);
        return r.ok && r.reply == bytes("re:hi") ? 0 : 1;
    });

    auto server = LocalChannelServer::create("guarded");
    ASSERT_TRUE(server);
    ::chmod((home.dir() / "run").c_str(), 0755);
    ::chmod(server->path().parent_path().c_str(), 0770);
    Echo echo(*server);
    go(first);
    EXPECT_EQ(outsider.wait(), 0);
    EXPECT_EQ(member.wait(), 0);
    EXPECT_EQ(server->refusedCount(), 0u);

    ::chmod(server->path().parent_path().c_str(), 0777);
    ::chmod(server->path().c_str(), 0666);
    go(second);
    EXPECT_EQ(sneaky.wait(), 0);
    EXPECT_EQ(server->refusedCount(), 1u);
    ASSERT_TRUE(server->lastRefused());
    EXPECT_EQ(server->lastRefused()->uid, stranger);
}

// Every program that serves a channel (each operator's consoles, the
// services) makes its socket in one folder: the first to come makes it the
// suite group's, not its own, so the others can make theirs there.
TEST(LocalChannel, TheChannelsFolderIsTheSuitesGroups)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the suite's group takes root or a member";
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    TempHome home;
    auto server = LocalChannelServer::create("first");
    ASSERT_TRUE(server);
    struct stat st {};
    ASSERT_EQ(::stat(server->path().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, *mrv::platform::suiteGroup());
    EXPECT_EQ(st.st_mode & 07777, 01770u);
}

TEST(LocalChannel, PeerRule)
{
    struct Case {
        PeerCredentials peer;
        bool allowed;
    } cases[] = {
        {{1, 1000, 1000, {}}, true},     // the suite's user
        {{1, 1001, 1000, {}}, true},     // its group
        {{1, 1001, 1001, {27, 1000}}, true}, // supplementary member
        {{1, 0, 0, {}}, true},           // root
        {{1, 1001, 1001, {27}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mrv::platform::localChannelPeerAllowed(c.peer, 1000, 1000), c.allowed) << c.peer.uid;
}

// Another member of the group who opens connections and stays silent, as
// many as the server would hold, never keeps a user's command out: each
// user has a share of the places, and a newcomer takes a place from the one
// holding the most.
TEST(LocalChannel, SilentConnectionsOfAnotherUserLeaveRoomForACommand)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    const auto start = home.dir() / "start";
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    const gid_t siteGroup = *mrv::platform::suiteGroup();
    ChildProcess attacker([&](ChildProcess& self) {
        if (!waitForGo(start) || !becomeUser(64123, ::getegid(), {siteGroup}))
            return 9;
        const auto path = localChannelPath("crowded");
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        std::vector<int> silent;
        for (int i = 0; i < 64; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                return 8;
            silent.push_back(fd);
        }
        // Connections are taken in order: once this one is answered or
        // closed, the server has taken or dropped all the silent ones.
        LocalChannelClient::request("crowded", "probe", 5, 20s);
        self.ready();
        for (;;)
            ::pause();
        return 0;
    });
    auto server = LocalChannelServer::create("crowded");
    ASSERT_TRUE(server);
    ::chmod((home.dir() / "run").c_str(), 0755);
    Echo echo(*server);
    go(start);
    ASSERT_TRUE(attacker.waitReady(30s));
    const auto r = LocalChannelClient::request("crowded", "procs", 5, 10s);
    EXPECT_TRUE(r.replied && r.reply == bytes("re:procs")) << r.error;
}

// A member of the group who serves a service's channel name while the
// service is down gets no request from root, and the service, started again,
// takes its name back.
using ChannelsOnSite = mrv::platform::test::SuiteUsersTest;

TEST_F(ChannelsOnSite, AMemberServingAServicesChannelGetsNoRequestAndTheServiceTakesItBack)
{
    const uid_t intruder = 4243;
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    // As -install gives them: the run folders are the suite's user's.
    for (const auto& dir : {home.dir() / "run", home.dir() / "run/channels"})
        ASSERT_EQ(::chown(dir.c_str(), service, suite), 0) << dir;
    const auto asService = [&](const std::function<int()>& body) {
        ChildProcess child([&](ChildProcess&) { return becomeUser(service, suite) ? body() : 9; });
        return child.wait(30s);
    };
    // The service ran once and ended: its lock stays.
    ASSERT_EQ(asService([] { return LocalChannelServer::create("alm_pipe") ? 0 : 1; }), 0);
    ChildProcess thief([&](ChildProcess& self) {
        if (!becomeUser(intruder, intruder, {suite}))
            return 9;
        const auto path = localChannelPath("alm_pipe");
        // Holds the service's lock where it can open it, and serves the name.
        const int lock = ::open((path.parent_path() / ".alm_pipe.server").c_str(), O_RDWR | O_CLOEXEC);
        if (lock >= 0)
            ::flock(lock, LOCK_EX | LOCK_NB);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
            return 1;
        ::chmod(path.c_str(), 0660);
        self.ready();
        for (;;) {
            const int client = ::accept(fd, nullptr, nullptr);
            char request[256];
            if (client >= 0 && ::recv(client, request, sizeof request, 0) > 0)
                ::send(client, "fake", 4, MSG_NOSIGNAL);
            ::close(client);
        }
        return 0;
    });
    ASSERT_TRUE(thief.waitReady(20s));
    const auto r = LocalChannelClient::request("alm_pipe", "procs", 5, 5s);
    EXPECT_FALSE(r.ok) << "root took the member's reply";
    EXPECT_NE(r.error.find("another user's process"), std::string::npos) << r.error;
    ChildProcess restarted([&](ChildProcess& self) {
        if (!becomeUser(service, suite))
            return 9;
        auto server = LocalChannelServer::create("alm_pipe");
        if (!server)
            return 1;
        self.ready();
        const auto real = [](const Bytes&, const PeerCredentials&) { return std::optional(bytes("real")); };
        for (int i = 0; i < 200 && server->serve(real, 100ms) == 0; ++i) {
        }
        return 0;
    });
    ASSERT_TRUE(restarted.waitReady(20s)) << "the service could not take its channel back";
    const auto again = LocalChannelClient::request("alm_pipe", "procs", 5, 5s);
    EXPECT_TRUE(again.ok && again.reply == bytes("real")) << again.error;
    EXPECT_EQ(restarted.wait(30s), 0);
    thief.kill(SIGTERM);
}

// Fuzz entry of the ONVIF client: a device on loopback answers each SOAP
// request with the next answer of the input (status line, headers and
// envelope as the device sends them), so that the HTTP layer's answer reading
// and the client's reading of every answer document are both reached.
#include "Wendaro/MRV_Wendaro.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mrv::wendaro;

// A loopback listener made once per process.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
    }
};

bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// Reads one request (headers and the body its Content-Length announces);
// false when the client left.
bool readRequest(int fd)
{
    std::string in;
    char buf[4096];
    std::size_t need = std::string::npos;
    for (;;) {
        if (!readable(fd, 3000))
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        in.append(buf, static_cast<std::size_t>(n));
        const auto end = in.find("\r\n\r\n");
        if (end == std::string::npos)
            continue;
        if (need == std::string::npos) {
            std::size_t length = 0;
            for (const char* name : {"Content-Length:", "content-length:"}) {
                const auto at = in.find(name);
                if (at != std::string::npos && at < end)
                    length = std::strtoul(in.c_str() + at + 15, nullptr, 10);
            }
            need = end + 4 + length;
        }
        if (in.size() >= need)
            return true;
    }
}

// Answers requests with the answers in order, one connection after the
// other, until `done` is set; every answer ends its connection, and once the
// answers have run out a connection is closed at once.
void answerAll(int listener, const std::vector<std::string>& answers, const std::atomic<bool>& done)
{
    std::size_t next = 0;
    while (!done) {
        if (!readable(listener, 10))
            continue;
        const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        if (next < answers.size() && readRequest(c)) {
            const std::string& a = answers[next++];
            ::send(c, a.data(), a.size(), MSG_NOSIGNAL);
        }
        ::close(c);
    }
}

// Byte 0 picks the operation; then the answers, each a 16-bit big-endian
// length and its bytes.
int fuzzOnvifAnswers(const std::uint8_t* data, std::size_t size)
{
    static Listener listener;
    if (size < 1 || listener.port == 0)
        return 0;
    std::vector<std::string> answers;
    for (std::size_t at = 1; at + 2 <= size;) {
        std::size_t n = (std::size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        if (n > size - at)
            n = size - at;
        answers.emplace_back(reinterpret_cast<const char*>(data + at), n);
        at += n;
    }
    std::atomic<bool> done{false};
    std::thread device(answerAll, listener.fd, std::cref(answers), std::cref(done));
    MRV_Wendaro* client = CreateWendaro();
    client->SetAddress("127.0.0.1", listener.port);
    client->SetCredentials("admin", "secret");
    client->SetTimeout(2000);
    switch (data[0] % 8) {
    case 0: client->GetMAC(); break;
    case 1: client->GetModel(); break;
    case 2: client->GetPresets(1); break;
    case 3: client->GetVideoConfig(1, 1); break;
    case 4: client->GetDate(); break;
    case 5: client->SetPreset(1, "Door", ""); break;
    case 6: client->SetOutput(1, 1); break;
    default: {
        char url[512];
        int length = sizeof url;
        const std::string address = "rtsp://admin:secret@127.0.0.1:" + std::to_string(listener.port)
            + "/onvifvideo?camera=1&profile=1";
        client->ResolveStreamUrl(address.c_str(), url, &length);
        break;
    }
    }
    client->answer();
    DeleteWendaro(client);
    done = true;
    device.join();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(OnvifAnswers, fuzzOnvifAnswers);

// reencode_bench [FRAMES]: for 704x576 and 1920x1080 H.264 test clips made by
// ffmpeg (FRAMES pictures each, 100 by default), runs a private lindqvar and
// re-encodes every frame with command 32 at scale 2, while a second
// connection sends command 10 in a loop. Prints name=value lines per size:
// our frames per second, ffmpeg's (the same clip halved and encoded with the
// service's own x264 settings and thread count, to nothing), each side's CPU
// per frame (the service's, ffmpeg's),
// their ratio, and the p50/p99 reply time of command 10 meanwhile. No ratio
// is printed when ffmpeg did fewer frames than the clip has or had the CPU
// for less than half of its wall time.
#include "LoopbackPort.h"
#include "BenchKit.h"

#include "channel/RemoteChannel.h"
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "files/C_File.h"
#include "mrvlang/mdl_ml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPassword = "BenchPwd1";
// The bit rate the service encodes command 32's pictures at for quality 55
// and scale 2 (its base rate of 256 kbit at 750 bits a kbit, halved).
constexpr int kRateBits = 256 * 750 / 2;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Below the kernel's ephemeral range: a port bind(0) gave and released may
// become the local port of another run's connection (the two runs of the
// label bench start at once) before the service binds it.
int freePort() { return mrv::brennix::test::freeLoopbackPort(); }

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Any command, any reply code.
class Channel : public mrv::brennix::RemoteChannel {
protected:
    bool acceptsReplyCode(std::int32_t) const override { return true; }
};

template <typename T>
void setRemote(T& object, int port)
{
    object.setRemote(true);
    object.setRemoteHost(QStringLiteral("127.0.0.1"));
    object.setRemotePort(port);
    object.setRemotePassword(QString::fromLatin1(kPassword));
}

// Access units of a clip written with access unit delimiters; the first is
// split into its stream headers and its key picture.
std::vector<QByteArray> frames(const QByteArray& clip)
{
    const QByteArray aud("\x00\x00\x00\x01\x09", 5);
    std::vector<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype at = clip.indexOf(aud, 1); at >= 0; at = clip.indexOf(aud, at + 1)) {
        out.push_back(clip.mid(start, at - start));
        start = at;
    }
    out.push_back(clip.mid(start));
    const QByteArray first = out.front();
    for (qsizetype i = 0; i + 3 < first.size(); ++i)
        if (first[i] == 0 && first[i + 1] == 0 && first[i + 2] == 1 && (first[i + 3] & 0x1F) == 5) {
            out.front() = first.left(first[i - 1] == 0 ? i - 1 : i);
            out.insert(out.begin() + 1, QByteArray("\x00\x00\x00\x01", 4) + first.mid(i + 3));
            break;
        }
    return out;
}

struct Result {
    double ours = 0;
    double ffmpeg = 0;
    double oursCpuMs = 0;   // the service's CPU per frame
    double ffmpegCpuMs = 0; // ffmpeg's CPU per frame
    std::string starved;    // why ffmpeg's figure is no yardstick
    double p50 = 0;
    double p99 = 0;
    int failed = 0;
};

Result measure(const QString& dir, int port, qint64 service, const QString& size, int count)
{
    Result r;
    const QString clip = dir + "/clip" + size + ".h264";
    if (!run("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25",
                        "-frames:v", QString::number(count), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-g",
                        "25", "-x264-params", "aud=1", "-f", "h264", clip})) {
        std::cerr << "ffmpeg could not make the clip\n";
        std::exit(1);
    }
    QFile in(clip);
    in.open(QIODevice::ReadOnly);
    const auto units = frames(in.readAll());
    QByteArray data("MRV0");
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    for (const QByteArray& f : units) {
        at.emplace_back(static_cast<std::int32_t>(data.size() + 1), static_cast<std::int32_t>(f.size()));
        data += f;
    }
    const QString recording = dir + "/rec/clip" + size + ".mrv";
    QFile out(recording);
    out.open(QIODevice::WriteOnly);
    out.write(data);
    out.close();

    // Command 10 on its own connection while the frames are re-encoded.
    std::atomic<bool> done{false};
    std::vector<double> replies;
    std::thread prober([&] {
        Channel ch;
        setRemote(ch, port);
        while (!done) {
            const auto t0 = Clock::now();
            if (ch.SendCommand(10, QStringLiteral("VERSION")) == 0)
                replies.push_back(secondsSince(t0) * 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    mrv::brennix::C_File file;
    setRemote(file, port);
    const double cpu0 = mrv::bench::processCpuMs(static_cast<pid_t>(service));
    const auto t0 = Clock::now();
    if (file.FileOpen(recording.toStdString(), mrv::brennix::AMREAD + mrv::brennix::AMBINARY) < 0) {
        std::cerr << "the service did not open the recording\n";
        std::exit(1);
    }
    for (std::size_t i = 0; i < at.size(); ++i) {
        QByteArray buf(at[i].second, '\0');
        if (file.FileGetAtReEncode2(at[i].first, buf, 2, 55, 0, 1) <= 0)
            ++r.failed;
    }
    const double ours = secondsSince(t0);
    r.oursCpuMs = (mrv::bench::processCpuMs(static_cast<pid_t>(service)) - cpu0) / static_cast<double>(at.size() - 1);
    file.FileClose();
    done = true;
    prober.join();
    r.ours = static_cast<double>(at.size() - 1) / ours;

    // ffmpeg at the service's settings: the decoder on one thread, the same
    // bilinear halving, and x264 as the service sets it up for command 32 at
    // quality 55 and scale 2 (baseline, veryfast, zerolatency, a key picture
    // every 5, its bit rate, and its slice threads for the encoded height).
    const int height = size.section('x', 1).toInt() / 2;
    const int threads = (height + 15) / 16 >= 32 && std::thread::hardware_concurrency() >= 4 ? 2 : 1;
    const std::string rate = std::to_string(kRateBits);
    const mrv::bench::ProgramRun ff = mrv::bench::runProgram(
        {"ffmpeg", "-nostdin", "-hide_banner", "-threads", "1", "-f", "h264", "-i", clip.toStdString(),
         "-filter_threads", "1", "-vf", "scale=iw/2:ih/2:flags=bilinear", "-c:v", "libx264", "-profile:v", "baseline",
         "-preset", "veryfast", "-tune", "zerolatency", "-g", "5", "-keyint_min", "5", "-forced-idr", "1", "-b:v", rate,
         "-maxrate", rate, "-bufsize", rate, "-threads", std::to_string(threads), "-f", "null", "-"});
    const long encoded = mrv::bench::ffmpegFrames(ff.err);
    r.ffmpeg = ff.wallMs > 0 ? static_cast<double>(encoded) / (ff.wallMs / 1000.0) : 0.0;
    r.ffmpegCpuMs = encoded > 0 ? ff.cpuMs / static_cast<double>(encoded) : 0.0;
    r.starved = mrv::bench::starvedPeer(ff, encoded, count);

    std::sort(replies.begin(), replies.end());
    if (!replies.empty()) {
        r.p50 = replies[replies.size() / 2];
        r.p99 = replies[std::min(replies.size() - 1, replies.size() * 99 / 100)];
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    QTemporaryDir home;
    const QString dir = home.path();
    QDir(dir).mkpath("rec");
    QDir(dir).mkpath("registry");
    // The installation: a shared database with the channel password, and the
    // texts.
    qputenv("MORVANE_HOME", dir.toLocal8Bit());
    const QString db = dir + "/vureda.ddd";
    {
        QString error;
        if (!mrv::lang::installDefaultTexts(nullptr, &error)) {
            std::cerr << "cannot install the texts: " << error.toStdString() << "\n";
            return 1;
        }
        mrv::brennix::C_DBConnection conn;
        mrv::brennix::Sql pub("insert into prms (nm,val) values ('PUB',?)");
        pub << QString::fromLatin1(kPassword);
        if (!mrv::brennix::SharedDatabase::create(db, &error) || !conn.ADODBConnection()->open(db, &error) ||
            conn.Execute(pub) != 0) {
            std::cerr << "cannot make the installation's database: " << error.toStdString() << "\n";
            return 1;
        }
    }
    QFile config(dir + "/config.ini");
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("[Publishing]\r\nFolder1=%1/rec\r\n").arg(dir).toUtf8());
    config.close();

    const int port = freePort();
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(LINDQVAR_PATH, {QStringLiteral("-DEBUG$PORT#%1").arg(port)});
    for (int i = 0; i < 600 && !listening(port); ++i)
        QThread::msleep(50);

    for (const QString& size : {QStringLiteral("704x576"), QStringLiteral("1920x1080")}) {
        const Result r = measure(dir, port, service.processId(), size, count);
        const std::string s = size.toStdString();
        std::printf("%s.ours_fps=%.1f\n%s.ours_cpu_ms_per_frame=%.2f\n%s.ffmpeg_fps=%.1f\n"
                    "%s.ffmpeg_cpu_ms_per_frame=%.2f\n%s.ratio=%s\n%s.failed=%d\n"
                    "%s.cmd10_p50_ms=%.2f\n%s.cmd10_p99_ms=%.2f\n",
                    s.c_str(), r.ours, s.c_str(), r.oursCpuMs, s.c_str(), r.ffmpeg, s.c_str(), r.ffmpegCpuMs,
                    s.c_str(), mrv::bench::ratioText(r.ours, r.ffmpeg, r.starved).c_str(), s.c_str(), r.failed,
                    s.c_str(), r.p50, s.c_str(), r.p99);
    }
    service.terminate();
    if (!service.waitForFinished(15000)) {
        service.kill();
        service.waitForFinished(15000);
    }
    return 0;
}

#pragma once
// A private PulseAudio sound server for tests: a daemon of its own in a
// temporary folder (beside any server that already runs, which it leaves
// alone), with a null sink and a pipe source as the default microphone. The
// test writes 8 kHz mono 16-bit PCM into the pipe; PULSE_SERVER points this
// process at the daemon, so start it before the Qt application touches a
// sound device.
// Header-only, tests only.
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace mrv::testpeers {

class PulsePeer {
public:
    PulsePeer() = default;
    PulsePeer(const PulsePeer&) = delete;
    PulsePeer& operator=(const PulsePeer&) = delete;
    ~PulsePeer() { stop(); }

    // Starts the daemon and waits up to `waitMs` for its socket and pipe.
    // False (with why()) when it cannot run here.
    bool start(int waitMs = 15000)
    {
        // The pipe's writer must not die when the daemon ends first.
        std::signal(SIGPIPE, SIG_IGN);
        char tmpl[] = "/tmp/mrvpulseXXXXXX";
        if (!::mkdtemp(tmpl))
            return fail("no temporary folder");
        dir_ = tmpl;
        const std::string script = dir_ + "/default.pa";
        {
            std::ofstream pa(script);
            pa << "load-module module-native-protocol-unix socket=" << dir_ << "/native auth-anonymous=1\n"
               << "load-module module-null-sink sink_name=speaker\n"
               << "load-module module-pipe-source source_name=mic file=" << dir_
               << "/mic format=s16le rate=8000 channels=1\n"
               << "set-default-sink speaker\n"
               << "set-default-source mic\n";
        }
        const std::string home = "HOME=" + dir_, runtime = "PULSE_RUNTIME_PATH=" + dir_,
                          xdg = "XDG_RUNTIME_DIR=" + dir_, state = "PULSE_STATE_PATH=" + dir_;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("HOME=", 0) && v.rfind("PULSE_", 0) && v.rfind("XDG_RUNTIME_DIR=", 0))
                env.push_back(v);
        }
        env.insert(env.end(), {home, runtime, xdg, state});
        std::vector<char*> envp;
        for (auto& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        const std::string log = dir_ + "/log";
        std::vector<std::string> argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                         "--disable-shm=yes", "--log-target=stderr", "-F", script};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int rc = posix_spawnp(&pid_, "pulseaudio", &fa, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            pid_ = -1;
            return fail("the pulseaudio program is not installed (package pulseaudio)");
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        struct stat st {};
        while (::stat((dir_ + "/native").c_str(), &st) != 0 || ::stat((dir_ + "/mic").c_str(), &st) != 0) {
            if (std::chrono::steady_clock::now() >= deadline || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return fail("the pulseaudio daemon did not start; see its log " + log);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::setenv("PULSE_SERVER", ("unix:" + dir_ + "/native").c_str(), 1);
        return true;
    }

    const std::string& why() const { return why_; }

    // Feeds the microphone a sine of `hz` and `amplitude` at its real pace
    // until stop().
    void playTone(double hz, int amplitude)
    {
        feeding_ = true;
        feeder_ = std::thread([this, hz, amplitude] {
            const int fd = ::open((dir_ + "/mic").c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            std::vector<std::int16_t> block(160);
            long n = 0;
            auto next = std::chrono::steady_clock::now();
            while (feeding_) {
                for (auto& s : block)
                    s = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(n++) / 8000));
                if (::write(fd, block.data(), block.size() * 2) < 0)
                    break;
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
            }
            ::close(fd);
        });
    }

    void stop()
    {
        feeding_ = false;
        // The daemon first: with nothing recording, the pipe fills and the
        // feeder blocks in write until the reader is gone.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (feeder_.joinable())
            feeder_.join();
        if (!dir_.empty()) {
            std::system(("rm -rf '" + dir_ + "'").c_str());
            dir_.clear();
        }
    }

private:
    bool fail(std::string why)
    {
        why_ = std::move(why);
        return false;
    }
    std::string dir_, why_;
    pid_t pid_ = -1;
    std::atomic<bool> feeding_{false};
    std::thread feeder_;
};

} // namespace mrv::testpeers

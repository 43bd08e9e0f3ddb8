#pragma once
// Frames, times and a recording folder for the writer and reader tests.
#include "RecordingTestSupport.h"

#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/RecordingLock.h"

#include <QDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mrv::brennix::test {

inline constexpr std::int64_t kT0 = 133500000000000000LL; // a FILETIME in 2024
inline constexpr std::int64_t kFrameStep = 400000;        // 40 ms

// A frame of `size` bytes whose content tells it apart from the others.
inline QByteArray jpegFrame(int size, int seed)
{
    QByteArray f(size, '\0');
    for (int i = 0; i < size; ++i)
        f[i] = static_cast<char>((i * 7 + seed * 13) & 0xFF);
    f[0] = '\xFF';
    f[1] = '\xD8';
    return f;
}

// H.264 access units: key frames carry an IDR slice, the others a P slice.
inline QByteArray h264Frame(bool key, int size, int seed)
{
    QByteArray f = jpegFrame(size, seed);
    const char head[] = {0, 0, 0, 1, key ? '\x65' : '\x41'};
    std::memcpy(f.data(), head, 5);
    for (int i = 5; i < size; ++i)
        if (f[i] == 0)
            f[i] = 1; // no start code inside the payload
    return f;
}

struct RecordingDir {
    TestHome home;
    std::string base;
    explicit RecordingDir(const char* name = "1312854240302140509")
    {
        QDir(home.root()).mkpath("rec");
        base = home.path(QString("rec/") + name).toStdString();
    }
    std::string file(const std::string& ext) const { return base + "." + ext; }
};

// Holds the recording's lock from another thread until it goes out of scope.
class LockHolder {
public:
    explicit LockHolder(const std::string& base)
    {
        thread_ = std::thread([this, base] {
            RecordingLock lock(base);
            lock.lock(std::chrono::milliseconds(30000));
            std::unique_lock g(m_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(g, [this] { return released_; });
            lock.unlock();
        });
        std::unique_lock g(m_);
        changed_.wait(g, [this] { return held_; });
    }
    ~LockHolder()
    {
        {
            std::lock_guard g(m_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;
};

} // namespace mrv::brennix::test

#pragma once
// The internet-transfer control of a recording control: one HTTP GET at a
// time over libcurl on a worker thread, its end reported as a state change on
// the owner's thread (11 error, 12 response completed). The answer is kept
// and read in chunks. Credentials are given apart from the address, so they
// never sit in a URL that could reach a log.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace mrv::recording {

class InetTransfer : public QObject {
    Q_OBJECT
public:
    enum : int { icError = 11, icResponseCompleted = 12 };

    explicit InetTransfer(QObject* parent = nullptr);
    ~InetTransfer() override;

    void setCredentials(const QString& user, const QString& password);
    // Connect time-out and the longest silence while receiving.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // Answers above this size end as an error.
    void setMaxBytes(qint64 bytes) { maxBytes_ = bytes; }

    // Starts a GET of `url` ("http://host:port/path"); a running request is
    // cancelled first.
    void Execute(const QString& url);
    bool StillExecuting() const { return running_.load(); }
    // The next at most `size` bytes of the answer; empty at its end.
    QByteArray GetChunk(qsizetype size);
    // Ends a running request without a state change and drops the answer.
    void Cancel();
    // Number of the last request, different for every request of the process.
    std::uint32_t RequestNumber() const { return number_; }
    // HTTP status of the last completed answer (0 without one).
    long ResponseCode() const { return status_; }

signals:
    void StateChanged(int State);

private:
    void finished(std::uint64_t generation, bool ok, long status, QByteArray body);

    QString user_, password_;
    int timeoutMs_ = 30000;
    qint64 maxBytes_ = 256LL * 1024 * 1024;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> abort_;
    std::atomic<bool> running_{false};
    std::uint64_t generation_ = 0;
    std::uint32_t number_ = 0;
    long status_ = 0;
    QByteArray answer_;
    qsizetype read_ = 0;
};

} // namespace mrv::recording

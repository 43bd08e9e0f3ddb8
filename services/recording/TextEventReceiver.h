#pragma once
// The one receiver of text events (broadcast messages of type 10) of a
// process: every open recording that writes text events subscribes to it,
// instead of binding a socket and running a receiver thread of its own (a
// service with 64 cameras would otherwise run 64 threads for one datagram).
// Its socket is bound while at least one subscriber remains; messages are
// delivered on the thread that subscribed, one at a time, in the order they
// arrived. Sending goes through the same object, so a process also keeps one
// send socket.
#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

namespace mrv::sallowmere {
class CBroadcastMessenger;
}

namespace mrv::recording {

class TextEventReceiver : public QObject, public std::enable_shared_from_this<TextEventReceiver> {
    Q_OBJECT
public:
    static constexpr int kTextEvent = 10;

    // Ends the subscription when destroyed.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept;
        Subscription& operator=(Subscription&&) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();
        explicit operator bool() const { return receiver_ != nullptr; }

    private:
        friend class TextEventReceiver;
        std::shared_ptr<TextEventReceiver> receiver_;
        QMetaObject::Connection connection_;
    };

    // The receiver of this thread for `port` (0 or less: the messenger's
    // default port), made at the first use.
    static std::shared_ptr<TextEventReceiver> forPort(int port);

    // `handler` gets the data of every text event until the subscription
    // ends; `context` ends it too when destroyed first.
    Subscription subscribe(QObject* context, std::function<void(const QByteArray&)> handler);
    // Broadcasts one text event; 0 when sent, -1 otherwise.
    int send(const QByteArray& message);

    ~TextEventReceiver() override;

signals:
    void received(const QByteArray& message);

private:
    explicit TextEventReceiver(int port);
    void release();

    std::unique_ptr<sallowmere::CBroadcastMessenger> messenger_;
    int subscribers_ = 0;
};

} // namespace mrv::recording

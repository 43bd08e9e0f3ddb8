#include "TextEventReceiver.h"

#include <CBroadcastMessenger.h>

#include <QThread>

#include <map>
#include <mutex>
#include <utility>

namespace mrv::recording {

namespace {

// One receiver per thread and port; the map holds it only weakly, so the
// socket closes once the last holder lets go.
std::mutex registryLock;
std::map<std::pair<QThread*, int>, std::weak_ptr<TextEventReceiver>>& registry()
{
    static std::map<std::pair<QThread*, int>, std::weak_ptr<TextEventReceiver>> receivers;
    return receivers;
}

} // namespace

TextEventReceiver::TextEventReceiver(int port) : messenger_(std::make_unique<sallowmere::CBroadcastMessenger>())
{
    messenger_->setPort(port);
    connect(messenger_.get(), &sallowmere::CBroadcastMessenger::OnMessageReceived, this,
            [this](int type, const QByteArray& data) {
                if (type == kTextEvent)
                    emit received(data);
            });
}

TextEventReceiver::~TextEventReceiver() = default;

std::shared_ptr<TextEventReceiver> TextEventReceiver::forPort(int port)
{
    if (port <= 0)
        port = sallowmere::CBroadcastMessenger::kDefaultPort;
    const auto key = std::make_pair(QThread::currentThread(), port);
    std::lock_guard guard(registryLock);
    std::erase_if(registry(), [](const auto& entry) { return entry.second.expired(); });
    auto& slot = registry()[key];
    if (auto existing = slot.lock())
        return existing;
    std::shared_ptr<TextEventReceiver> made(new TextEventReceiver(port));
    slot = made;
    return made;
}

TextEventReceiver::Subscription TextEventReceiver::subscribe(QObject* context,
                                                             std::function<void(const QByteArray&)> handler)
{
    Subscription s;
    s.receiver_ = shared_from_this();
    s.connection_ = connect(this, &TextEventReceiver::received, context, std::move(handler));
    if (subscribers_++ == 0)
        messenger_->RegisterForMessageType(kTextEvent);
    return s;
}

void TextEventReceiver::release()
{
    if (subscribers_ > 0 && --subscribers_ == 0)
        messenger_->UnregisterForMessages();
}

int TextEventReceiver::send(const QByteArray& message)
{
    return messenger_->SendBroadcastMessage(kTextEvent, QVariant(message));
}

TextEventReceiver::Subscription::Subscription(Subscription&& other) noexcept
    : receiver_(std::move(other.receiver_)), connection_(std::exchange(other.connection_, {}))
{
}

TextEventReceiver::Subscription& TextEventReceiver::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        Subscription gone(std::move(*this));
        receiver_ = std::move(other.receiver_);
        connection_ = std::exchange(other.connection_, {});
    }
    return *this;
}

TextEventReceiver::Subscription::~Subscription()
{
    if (!receiver_)
        return;
    QObject::disconnect(connection_);
    receiver_->release();
}

} // namespace mrv::recording

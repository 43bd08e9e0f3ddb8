#include "liveviewer/JoyMoveFlow.h"

#include "Falloway/CCamQuery.h"

#include <utility>

namespace mrv::client {

JoyMoveFlow::JoyMoveFlow(mrv::falloway::CCamQuery& query, QObject* parent) : QObject(parent), query_(query)
{
    connect(&query_, &mrv::falloway::CCamQuery::OnStateChange, this, [this](short) { completed(); });
    connect(&query_, &mrv::falloway::CCamQuery::OnError, this, [this](int, int) { failed(); });
}

JoyMoveFlow::Outcome JoyMoveFlow::joystickMove(const QString& url)
{
    if (busy_) {
        pending_ = url;
        return Outcome::Kept;
    }
    if (url == last_)
        return Outcome::Unchanged;
    send(url);
    return Outcome::Sent;
}

JoyMoveFlow::Outcome JoyMoveFlow::padMove(const QString& url)
{
    if (busy_) {
        pending_ = url;
        return Outcome::Kept;
    }
    send(url);
    return Outcome::Sent;
}

void JoyMoveFlow::sendNow(const QString& url)
{
    pending_.clear();
    send(url);
}

void JoyMoveFlow::reset()
{
    busy_ = false;
    pending_.clear();
    last_.clear();
}

void JoyMoveFlow::send(const QString& url)
{
    busy_ = true;
    last_ = url;
    // A request that cannot start reports OnError at once, inside Execute.
    query_.Execute(url);
}

void JoyMoveFlow::completed()
{
    if (pending_.isEmpty() || pending_ == last_) {
        busy_ = false;
        pending_.clear();
        return;
    }
    send(std::exchange(pending_, QString()));
}

void JoyMoveFlow::failed()
{
    busy_ = false;
    if (!pending_.isEmpty()) {
        // The kept request is the newest position: it goes now, rather than
        // after some later request has overtaken it.
        send(std::exchange(pending_, QString()));
        return;
    }
    // The camera may not have got the failed request: the same request again
    // (a stop at rest) must go through.
    last_.clear();
}

} // namespace mrv::client

#include "liveviewer/OrderedQuery.h"

#include "Falloway/CCamQuery.h"

namespace mrv::client {

OrderedQuery::OrderedQuery(mrv::falloway::CCamQuery& query, QObject* parent) : QObject(parent), query_(query)
{
    connect(&query_, &mrv::falloway::CCamQuery::OnStateChange, this, [this](short) { answered(); });
    connect(&query_, &mrv::falloway::CCamQuery::OnError, this, [this](int, int) { answered(); });
}

void OrderedQuery::send(const QString& url)
{
    if (!queue_.isEmpty())
        queue_ << url;
    else
        execute(url);
}

void OrderedQuery::sendAfterAnswers(const QString& url)
{
    if (queue_.isEmpty() && answered_ == sent_)
        execute(url);
    else
        queue_ << url;
}

void OrderedQuery::cancel()
{
    queue_.clear();
    query_.Cancel();
}

void OrderedQuery::execute(const QString& url)
{
    // Counted first: a request that cannot start is answered inside Execute.
    ++sent_;
    query_.Execute(url);
}

void OrderedQuery::answered()
{
    // Other owners of the query may send on it too; their answers never
    // count for more than what this side sent.
    if (answered_ < sent_)
        ++answered_;
    if (answered_ == sent_ && !queue_.isEmpty())
        execute(queue_.takeFirst());
}

} // namespace mrv::client

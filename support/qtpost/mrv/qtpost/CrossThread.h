#pragma once
// Posts from worker threads to an object of another thread. Qt guards its
// event queue with a QMutex, a futex the thread checker cannot see, so two
// threads posting at once look like a race inside Qt; every such post goes
// through postAcrossThreads or invokeAcrossThreads, which the checker's
// suppressions name (the Qt functions on those stacks have no symbols). The
// checker shows the innermost function of ours as the place it was called
// from, so each calls Qt through one more function of its own; none of them
// is inlined.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <utility>

namespace mrv::qtpost {

[[gnu::noinline]] inline void postNow(QObject* receiver, QEvent* event)
{
    QCoreApplication::postEvent(receiver, event);
}
[[gnu::noinline]] inline void postAcrossThreads(QObject* receiver, QEvent* event)
{
    postNow(receiver, event);
}
template <class F>
[[gnu::noinline]] void invokeNow(QObject* receiver, F f)
{
    QMetaObject::invokeMethod(receiver, std::move(f), Qt::QueuedConnection);
}
template <class F>
[[gnu::noinline]] void invokeAcrossThreads(QObject* receiver, F f)
{
    invokeNow(receiver, std::move(f));
}

} // namespace mrv::qtpost

#pragma once
// The event loop of the Qt tests that run a service's parts in their own
// process: one application object per test program, and waiting for a
// condition while queued events and timers run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace mrv::testpeers {

inline QCoreApplication& testApp()
{
    static int argc = 1;
    static char name[] = "mrv_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done` or `ms` pass; false on time-out.
template <typename F>
bool spinUntil(F done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending: a short
        // sleep keeps the wait from spinning a core.
        QThread::msleep(2);
    }
    return true;
}

} // namespace mrv::testpeers

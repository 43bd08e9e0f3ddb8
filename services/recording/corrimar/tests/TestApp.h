#pragma once
// The application object timers and sockets need: one per test process,
// made by whichever test asks first.
#include <QCoreApplication>

namespace corrimar_test {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "corrimar_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace corrimar_test

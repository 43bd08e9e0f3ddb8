#pragma once
// The one QApplication of the widget tests, offscreen unless told otherwise.
#include <QApplication>

namespace mrv::player::test {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "mrvplayer_tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance())
        new QApplication(argc, argv); // lives for the whole test program
}

} // namespace mrv::player::test

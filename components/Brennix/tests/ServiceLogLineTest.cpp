// The services' day-log lines: message texts with their arguments, and the
// stamped line as written to the file.
#include "app/ServiceLogLine.h"

#include <gtest/gtest.h>

using mrv::brennix::ServiceLogLine;
using mrv::brennix::ServiceMessageText;

TEST(ServiceLogLine, MessageTextTakesArgumentsFromTheHighestMarkerDown)
{
    struct Case {
        const char* message;
        const char* arguments;
        const char* text;
    };
    // Replacing %1 first would turn "%10" into "a0", so the order matters from ten arguments on.
    // An empty message gives the arguments themselves, each followed by a blank.
    const Case cases[] = {
        {"Started %1 in %2", "rec\tcam 1", "Started rec in cam 1"},
        {"%1/%10", "a\tb\tc\td\te\tf\tg\th\ti\tj", "a/j"},
        {"plain", "x\ty", "plain"},
        {"", "a\tb", "a b "},
        {"  ", "", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ServiceMessageText(QString::fromUtf8(c.message), QString::fromUtf8(c.arguments)),
                  QString::fromUtf8(c.text));
    }
}

TEST(ServiceLogLine, StampedLineMarksErrorsAndKeepsOutsideTextOnOneLine)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(ServiceLogLine(at, QStringLiteral("ok"), false), QByteArray("2026/03/04 05:06:07\tok\r\n"));
    // An error line has the byte 0x01 after the tab, and the line break inside the text is written
    // as a backslash and an n. The literal is split after \x01 because the c and a that follow
    // would be read as hex digits.
    EXPECT_EQ(ServiceLogLine(at, QStringLiteral("caf\u00e9\nforged"), true),
              QByteArray("2026/03/04 05:06:07\t\x01" "caf\xe9\\nforged\r\n"));
}

#include "mrv/platform/LogText.h"

#include <gtest/gtest.h>

#include <string>

using mrv::platform::escapeControls;
using mrv::platform::logText;
using namespace std::string_literals;

// A text from outside (a path, a URL, a camera's answer) stays on its line.
TEST(LogText, ControlCharactersCannotBreakOrHideALine)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"/rec/a.dat\r\n2026/01/01 00:00:00\tforged", "/rec/a.dat\\r\\n2026/01/01 00:00:00\\tforged"},
        {"nul\0bell\a esc\x1b[2J del\x7f"s, "nul\\x00bell\\x07 esc\\x1b[2J del\\x7f"},
        {"next\xc2\x85line sep\xe2\x80\xa8par\xe2\x80\xa9", "next\\u0085line sep\\u2028par\\u2029"},
        {"café Zoé € \\ \"q\"", "café Zoé € \\ \"q\""}, // printable text stays as it is
        {"latin1 caf\xe9 \xc2", "latin1 caf\xe9 \xc2"},   // and so do bytes that are no UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeControls(c.in), c.out) << c.in;
    EXPECT_EQ(logText("rtsp://u:pw@cam/x\nAuthorization: Basic abc"), "rtsp://u:***@cam/x\\nAuthorization: Basic ***");
}

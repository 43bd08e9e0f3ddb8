#include "mrv/platform/LogText.h"

#include <gtest/gtest.h>

#include <string>

using mrv::platform::escapeControls;
using mrv::platform::logLineText;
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

// A line a program formatted with its own line end: the end is the line's,
// only what is inside is escaped.
TEST(LogText, ALinesOwnEndIsNoPartOfItsText)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Resynched\n", "Resynched"},
        {"Resynched\r\n", "Resynched"},
        {"two\nlines\n", "two\\nlines"},
        {"ends twice\n\n", "ends twice\\n"},
        {"none", "none"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logLineText(c.in), c.out) << c.in;
}

// A text whose length comes from outside is cut, never inside an escape or
// a character, and says how much was left out; a secret is masked first.
TEST(LogText, ALongTextIsCutAtItsBound)
{
    const struct {
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"short", 10, "short"},
        {"0123456789", 10, "0123456789"},
        {"0123456789ab", 10, "0123456789 [12 bytes in all]"},
        {"12345678\n9", 9, "12345678 [10 bytes in all]"},          // "\n" does not fit whole
        {"1234567\xc3\xa9xyz", 8, "1234567 [12 bytes in all]"},   // nor does "é"
        {"1234567\xc3\xa9xyz", 9, "1234567\xc3\xa9 [12 bytes in all]"},
        {"Authorization: Basic c2VjcmV0c2VjcmV0", 30, "Authorization: Basic ***"},
        {std::string(30 << 20, 'x'), 4096, std::string(4096, 'x') + " [31457280 bytes in all]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logText(c.in, c.max), c.out) << c.in.substr(0, 40);
}

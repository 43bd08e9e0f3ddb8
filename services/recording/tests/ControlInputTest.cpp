// The changes a device's state lines make to a control input.
#include "ControlInput.h"

#include <gtest/gtest.h>

#include <vector>

using mrv::recording::ControlInput;
using Change = ControlInput::Change;

TEST(ControlInput, ChangesOfItsBitInTheStateLine)
{
    struct Case {
        const char* name;
        int input;
        bool invert;
        std::vector<const char*> lines;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        {"first byte", 2, false, {"0,0", "4,0", "4,0", "5,255", "1,0"},
         {Change::None, Change::On, Change::None, Change::None, Change::Off}},
        {"second byte, bit 1", 9, false, {"255, 2", "0,0"}, {Change::On, Change::Off}},
        // Off at the first line of an inverted input is active.
        {"inverted", 0, true, {"0", "1", "0"}, {Change::On, Change::Off, Change::On}},
        {"inverted, on at first", 0, true, {"1", "0"}, {Change::None, Change::On}},
        {"byte missing or not a number", 8, false, {"1", "1,x", "1,1"},
         {Change::NoSuchInput, Change::NoSuchInput, Change::On}},
    };
    for (const Case& c : cases) {
        ControlInput input;
        input.set(c.input, c.invert);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(input.take(QString::fromLatin1(c.lines[i])), c.changes[i]) << c.name << " line " << i;
    }
}

TEST(ControlInput, ResetMakesTheNextLineTheFirst)
{
    ControlInput input;
    input.set(0, true);
    EXPECT_EQ(input.take(QStringLiteral("0")), Change::On);
    input.reset();
    EXPECT_EQ(input.take(QStringLiteral("0")), Change::On);
    input.clear();
    EXPECT_FALSE(input.isSet());
}

// Which writer errors end a recording.
#include "WriteError.h"

#include "recording/CStennard.h"

#include <mrv/platform/ComError.h>

#include <gtest/gtest.h>

using mrv::platform::ComError;
using mrv::recording::WriteError;

namespace {
// Throws and catches `e` because std::current_exception() yields an exception only while one is
// being handled. `E` is deduced, so the thrown object keeps its own type instead of being cut down
// to a base class.
template <typename E>
WriteError raised(E e)
{
    try {
        throw e;
    } catch (...) {
        return WriteError::of(std::current_exception());
    }
}
} // namespace

TEST(WriteError, NoRoomAndFailedWritesEndTheRecordingOtherErrorsDoNot)
{
    namespace bt = mrv::brennix;
    struct Case {
        WriteError error;
        int number;
        bool noSpace, ends;
    };
    // Being a ComError is not enough to end the recording: number 62 lets it go on, while 1025 and
    // 1031 end it with noSpace false. The std::runtime_error comes out as number 5.
    const Case cases[] = {
        {raised(ComError(bt::kErrWrite, "disk full", bt::kNoSpaceSource)), 1032, true, true},
        {raised(ComError(bt::kErrClose, "read-only")), 1025, false, true},
        {raised(ComError(bt::kErrRead, "short read")), 1031, false, true},
        {raised(ComError(bt::kErrInputPastEnd, "past the end")), 62, false, false},
        {raised(std::runtime_error("bad frame")), 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.why.toStdString());
        EXPECT_EQ(c.error.number, c.number);
        EXPECT_EQ(c.error.noSpace, c.noSpace);
        EXPECT_EQ(c.error.endsRecording(), c.ends);
    }
    EXPECT_EQ(raised(std::runtime_error("bad frame")).why, QStringLiteral("bad frame"));
}

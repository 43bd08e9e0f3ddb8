#include "recording/CStennard.h"
#include "recording/RecordTypes.h"

#include <gtest/gtest.h>

TEST(TypedRecordFile, Placeholder) { SUCCEED(); }

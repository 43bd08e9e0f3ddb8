// The save dialog's answer as the playback window's frame out takes it.
#include "playback/PlaybackFrameOut.h"

#include <gtest/gtest.h>

using mrv::player::PlaybackFrameOut;

namespace {

TEST(PlaybackFrameOut, ANameTypedWithoutAnExtensionTakesTheChosenTypes)
{
    const QString both = QStringLiteral("Windows Bitmap|*.bmp|JPEG|*.jpg");
    const struct {
        const char* path;
        const char* filter;
        int chosen;
        const char* saved;
    } cases[] = {
        {"/tmp/Frame7", "both", 0, "/tmp/Frame7.bmp"},
        {"/tmp/Frame7", "both", 1, "/tmp/Frame7.jpg"},
        {"/tmp/Frame7", "both", 5, "/tmp/Frame7.bmp"}, // a type the filter lacks: the first
        {"/tmp/shot.png", "both", 1, "/tmp/shot.png"},  // a typed extension stays
        {"/tmp/v1.2/Frame7", "JPEG|*.jpg", 0, "/tmp/v1.2/Frame7.jpg"},
    };
    for (const auto& c : cases) {
        const QString filter = QString::fromLatin1(c.filter) == QLatin1String("both") ? both : QString::fromLatin1(c.filter);
        EXPECT_EQ(PlaybackFrameOut::withChosenType(QString::fromLatin1(c.path), filter, c.chosen),
                  QString::fromLatin1(c.saved))
            << c.path << ' ' << c.chosen;
    }
}

} // namespace

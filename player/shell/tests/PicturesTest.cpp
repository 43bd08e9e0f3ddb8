// The player's pictures: every key of its toolbar, greyed where the user
// lacks the right, and the program's icon on its windows.
#include "TessaroFixture.h"
#include "desktoptest/ToolbarPictures.h"

#include "mrvwindows/IconTable.h"

#include <QToolBar>

#include <mrv/test/TestPaths.h>

using namespace mrv::player;
using test::PlayerHome;

TEST(TessaroPictures, EveryToolbarKeyShowsItsPictureGreyedWithoutTheRight)
{
    PlayerHome home("1");
    home.addUser(QStringLiteral("eva"), QStringLiteral("Eva-Password-1"), 0x40 | 0x80); // neither bit 11 nor 13
    ASSERT_EQ(test::start({QStringLiteral("LOGIN#eva#-")}, "Eva-Password-1\n"), mdl_main::kRunning);
    frmmain* main = mdl_main::MainWindow();
    ASSERT_NE(main, nullptr);
    main->showNormal();
    main->resize(1100, 500);
    for (const char* key : {"add", "delete", "alarms"})
        ASSERT_FALSE(main->button(key)->isEnabled()) << key;
    const QString out = QString(mrv::test::built("player-shell-grabs"));
    QDir().mkpath(out);
    mrv::desktoptest::expectKeysShowPictures(main->tlbTessaro, out + QStringLiteral("/toolbar.png"));

    const QImage icon = mrv::windows::IconTable::appIcon(QStringLiteral("tessaro")).pixmap(32, 32).toImage();
    EXPECT_EQ(main->windowIcon().pixmap(32, 32).toImage(), icon);
    main->close();
}

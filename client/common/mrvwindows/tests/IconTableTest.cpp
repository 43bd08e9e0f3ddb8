// The icon table: every row gives a picture that draws, greyed when
// disabled, from the icon theme (Breeze when the desktop names none) or the
// suite's own SVG pictures.
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mrv::windows;

namespace {

using mrv::desktoptest::ensureApp;

// Some pixel is drawn, and not all pixels are alike (no blank or filled
// square).
bool drawsAPicture(const QImage& image)
{
    // Fully transparent pixels count as a colour too, so a one-colour glyph on a transparent
    // ground gives two colours and passes. A blank image fails on `drawn`, a square filled with
    // one opaque colour on the colour count, and a null image on both, as the loops never run.
    QSet<QRgb> colours;
    bool drawn = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
            drawn = drawn || qAlpha(image.pixel(x, y)) > 0;
        }
    return drawn && colours.size() > 1;
}

} // namespace

TEST(IconTable, EveryRowDrawsAndGreysWhenDisabled)
{
    // Pixmaps need a running application object, so this comes before the first icon is drawn.
    ensureApp();
    for (const IconRow& row : IconTable::rows()) {
        SCOPED_TRACE(row.name);
        // The two null checks differ only when exactly one source is set: a row with both, or with
        // neither, fails here.
        EXPECT_NE(row.themeName == nullptr, row.ownFile == nullptr);
        const QIcon icon = IconTable::icon(QString::fromLatin1(row.name));
        ASSERT_FALSE(icon.isNull());
        const QImage normal = icon.pixmap(24, 24).toImage();
        const QImage disabled = icon.pixmap(24, 24, QIcon::Disabled).toImage();
        EXPECT_TRUE(drawsAPicture(normal));
        EXPECT_TRUE(drawsAPicture(disabled));
        // Equal images would mean that a disabled button looks just like an enabled one.
        EXPECT_NE(normal, disabled);
        if (row.themeName) { // from the theme, not a picture of ours
            EXPECT_EQ(icon.name(), QString::fromLatin1(row.themeName));
        }
    }
}

// Compares only the names in the table and draws nothing, so it needs no application object.
TEST(IconTable, EachViewerKeyHasAPictureOfItsOwn)
{
    QHash<QString, QString> keyOf;
    for (const IconRow& row : IconTable::rows()) {
        const QString name = QString::fromLatin1(row.name);
        if (!name.startsWith(QLatin1String("viewer/")))
            continue;
        const QString picture = QString::fromLatin1(row.themeName ? row.themeName : row.ownFile);
        // `keyOf` maps a picture to the key that took it first, so a failure names both keys that
        // share it.
        EXPECT_FALSE(keyOf.contains(picture))
            << name.toStdString() << " draws what " << keyOf.value(picture).toStdString() << " draws";
        keyOf.insert(picture, name);
    }
    // Without this floor the test would pass with nothing compared, should the key prefix stop
    // matching any row.
    EXPECT_GT(keyOf.size(), 20);
}

TEST(IconTable, EveryOwnPictureHasARow)
{
    ensureApp();
    QSet<QString> named;
    for (const IconRow& row : IconTable::rows())
        if (row.ownFile)
            named.insert(QString::fromLatin1(row.ownFile));
    const QStringList files = QDir(IconTable::ownFolder()).entryList(QDir::Files);
    // A missing folder also lists as empty, and the loop below would then pass without checking a
    // file.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files)
        EXPECT_TRUE(named.contains(file)) << file.toStdString();
}

TEST(IconTable, TheSkinsPictureListHoldsPictures)
{
    ensureApp();
    frmSkinAux::Load();
    for (const QString& key : frmSkinAux::ImageKeys()) {
        SCOPED_TRACE(key.toStdString());
        const QIcon picture = frmSkinAux::instance()->imlImages(key);
        EXPECT_TRUE(drawsAPicture(picture.pixmap(16, 16).toImage()));
        // The same key has to give the same pixels through the skin's list and through the table.
        EXPECT_EQ(picture.pixmap(16, 16).toImage(), IconTable::icon(key).pixmap(16, 16).toImage());
    }
    EXPECT_TRUE(frmSkinAux::instance()->imlImages(QStringLiteral("cams")).isNull()); // a toolbar key, not the list's
    frmSkinAux::Unload();
}

// A program's own meaning of a key goes before the general one: "add" gives "document-import" for
// tessaro, but "list-add" for caldrix, as it does with no program. An unknown or empty key gives a
// null icon, whatever the program.
TEST(IconTable, LookUpByProgramThenKey)
{
    ensureApp();
    struct Case {
        const char* key;
        const char* program;
        const char* themeName; // nullptr: no picture
    } const cases[] = {
        {"add", "tessaro", "document-import"}, // the player's key imports
        {"add", "", "list-add"},
        {"add", "caldrix", "list-add"},
        {"find", "tessaro", "edit-find"},
        {"no-such-key", "", nullptr},
        {"no-such-key", "tessaro", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " of " + c.program);
        const QIcon icon = IconTable::icon(QString::fromLatin1(c.key), QString::fromLatin1(c.program));
        if (!c.themeName) {
            // Comparing names would not do here: a null name becomes an empty string, which an
            // icon loaded straight from a file also has as its name.
            EXPECT_TRUE(icon.isNull());
            continue;
        }
        EXPECT_EQ(icon.name(), QString::fromLatin1(c.themeName));
    }
    for (const char* program : {"caldrix", "tessaro", "varneth", "scheduler", "ombrisk", "kestrani"})
        EXPECT_TRUE(drawsAPicture(IconTable::appIcon(QString::fromLatin1(program)).pixmap(48, 48).toImage()))
            << program;
    EXPECT_TRUE(IconTable::appIcon(QStringLiteral("no-such-program")).isNull());
}

TEST(IconTable, TheDesktopsThemeWinsAndItsGapsComeFromTheFallback)
{
    ensureApp();
    IconTable::useFallbackTheme();
    // A desktop's theme with one picture, naming its parent as desktop
    // themes do.
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("desk/actions/24"));
    QFile index(folder.filePath(QStringLiteral("desk/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Desk\nInherits=hicolor\nDirectories=actions/24\n\n"
                "[actions/24]\nSize=24\nType=Fixed\n");
    // Closing writes out the buffered index, so the theme lookup below reads it whole.
    index.close();
    // The suite's "ptz" drawing stands in under the name "edit-find", so the pixels tell which
    // theme answered. Both ASSERTs that can leave this test come before the theme settings change.
    ASSERT_TRUE(QFile::copy(IconTable::ownFolder() + QStringLiteral("ptz.svg"),
                            folder.filePath(QStringLiteral("desk/actions/24/edit-find.svg"))));
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    // The new folder goes first and the old paths stay behind it, so the other themes can still be
    // found.
    QIcon::setThemeSearchPaths(QStringList{folder.path()} + paths);
    QIcon::setThemeName(QStringLiteral("desk"));

    const QImage desks = QIcon(IconTable::ownFolder() + QStringLiteral("ptz.svg")).pixmap(24, 24).toImage();
    EXPECT_EQ(IconTable::icon(QStringLiteral("find")).pixmap(24, 24).toImage(), desks);
    // The desktop's theme holds a single picture, so nearly every row here has to be drawn from
    // elsewhere.
    for (const IconRow& row : IconTable::rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(drawsAPicture(IconTable::icon(QString::fromLatin1(row.name)).pixmap(24, 24).toImage()));
    }
    // Theme name and search paths hold for the whole process: left as they are, later tests would
    // look in a folder that is deleted when this one ends.
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}

// The player's small controls and helpers: the time picker's keys and
// spinner, bitmap files made by ffmpeg, the tooltip window, the suite's
// taskbar, translucency, the folder chooser and the comment dialog of a
// printed frame.
#include "desktoptest/DesktopTest.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/CDib.h"
#include "mrvplayer/CToolTip.h"
#include "mrvplayer/TimePicker.h"
#include "mrvplayer/frmImageDesc.h"
#include "mrvplayer/gbl_BrowseFolder.h"
#include "mrvplayer/modAlpha.h"
#include "mrvplayer/modTaskbar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocumentFragment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mrv::player;

namespace {

// Clicks the hours (x 2) or the minutes (x 3 of 5 characters).
void clickPart(TimePicker& picker, int part)
{
    const QRect r = picker.txtTime->rect();
    // Part 1 is clicked 6 pixels from the left edge, the other part just right of the middle.
    // Where the characters lie depends on the font, so confirm activePart() before relying on the
    // click.
    const QPoint at(part == 1 ? 6 : r.width() / 2 + 2, r.height() / 2);
    QTest::mouseClick(picker.txtTime, Qt::LeftButton, {}, at);
}

// One picker goes through texts, digits, arrows and the spinner in turn. Each step starts from the
// time and part that the step before left, so moving a step changes the expectations after it.
TEST(TimePicker, TextsKeysAndSpinner)
{
    mrv::desktoptest::ensureApp();
    TimePicker picker;
    picker.resize(120, 24);
    picker.show();
    // "7:30" has only four characters, so it is not read as a time at all and gives 00:00. In
    // "23:60" just the minutes are out of range, so the hours stay.
    const struct {
        const char* set;
        const char* shown;
    } texts[] = {{"7:30", "00:00"}, {"24:00", "00:00"}, {"23:60", "23:00"}, {"09:05", "09:05"}};
    for (const auto& t : texts) {
        EXPECT_TRUE(picker.setTime(QString::fromLatin1(t.set)));
        EXPECT_EQ(picker.Time(), QString::fromLatin1(t.shown)) << t.set;
    }
    // The right shape but no numbers: refused, and the 09:05 of the last row stays.
    EXPECT_FALSE(picker.setTime(QStringLiteral("ab:cd")));
    EXPECT_EQ(picker.Time(), QStringLiteral("09:05"));

    // No part chosen yet: digits change nothing.
    QTest::keyClicks(picker.txtTime, QStringLiteral("12"));
    EXPECT_EQ(picker.Time(), QStringLiteral("09:05"));

    // Hours: 2 then 5 (25 is out of range, the part starts again), then 1 3.
    clickPart(picker, 1);
    ASSERT_EQ(picker.activePart(), 1);
    QTest::keyClick(picker.txtTime, Qt::Key_2);
    // A single digit counts at once, as units: 2 shows 02, with the minutes untouched.
    EXPECT_EQ(picker.Time(), QStringLiteral("02:05"));
    QTest::keyClick(picker.txtTime, Qt::Key_5);
    // 2 * 10 + 5 = 25 is past 23, so the hours go to 0, neither to 23 nor to the 5 just typed.
    EXPECT_EQ(picker.Time(), QStringLiteral("00:05"));
    // After the restart 1 gives 01, and 3 makes it 1 * 10 + 3 = 13.
    QTest::keyClicks(picker.txtTime, QStringLiteral("13"));
    EXPECT_EQ(picker.Time(), QStringLiteral("13:05"));
    // Two hour digits go on to the minutes.
    EXPECT_EQ(picker.activePart(), 2);
    EXPECT_EQ(picker.txtTime->selectedText(), QStringLiteral("05"));

    // The minutes: 4 5 6 gives 45, the 6 is ignored.
    QTest::keyClicks(picker.txtTime, QStringLiteral("456"));
    EXPECT_EQ(picker.Time(), QStringLiteral("13:45"));
    // A time typed whole: 0830 reads 08:30.
    clickPart(picker, 1);
    // 08 fills the hours and moves on by itself, so 30 lands in the minutes without an arrow key.
    QTest::keyClicks(picker.txtTime, QStringLiteral("0830"));
    EXPECT_EQ(picker.Time(), QStringLiteral("08:30"));
    // Right arrow from the minutes back to the hours.
    QTest::keyClick(picker.txtTime, Qt::Key_Right);
    ASSERT_EQ(picker.activePart(), 1);
    // Backspace and Delete do nothing.
    QTest::keyClick(picker.txtTime, Qt::Key_Backspace);
    QTest::keyClick(picker.txtTime, Qt::Key_Delete);
    EXPECT_EQ(picker.Time(), QStringLiteral("08:30"));

    // The spinner wraps: minutes 59 up to 0, hours 0 down to 23.
    picker.setTime(QStringLiteral("00:59"));
    clickPart(picker, 2);
    ASSERT_EQ(picker.activePart(), 2);
    // 59 + 1 wraps to 0 without a carry: the hours must stay 00 and not become 01.
    picker.updwnTime->stepUp();
    EXPECT_EQ(picker.Time(), QStringLiteral("00:00"));
    clickPart(picker, 1);
    ASSERT_EQ(picker.activePart(), 1);
    picker.updwnTime->stepDown();
    EXPECT_EQ(picker.Time(), QStringLiteral("23:00"));
}

// A file that cannot be opened reads as empty, so a comparison with real contents fails.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes bitmaps written by an independent encoder through CDib: reads one, compares header values
// and pixels with the raw file, writes it out and compares the copy byte for byte.
TEST(CDib, BitmapsMadeByFfmpegRoundTrip)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    // `offset` is where the pixels start, `info` the info header with its colour table. With 24
    // bits there is no table: 14 + 40 = 54. With 8 bits it has 256 entries of 4 bytes: 40 + 1024 =
    // 1064, and 14 more make 1078. An offset of 0 leaves both unchecked.
    const struct {
        const char* pixFmt;
        std::uint32_t offset;
        std::uint32_t info;
        int bits;
    } cases[] = {{"bgr24", 54, 40, 24}, {"pal8", 1078, 1064, 8}, {"bgra", 0, 0, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixFmt);
        const QString bmp = dir.filePath(QStringLiteral("%1.bmp").arg(c.pixFmt));
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48",
                                            "-frames:v", "1", "-pix_fmt", c.pixFmt, bmp});
        ASSERT_TRUE(ff.waitForFinished(60000));
        ASSERT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();
        CDib dib;
        ASSERT_TRUE(dib.CreateFromFile(bmp)) << dib.lastError().toStdString();
        // The letters "BM" read as one little-endian number: 'B' is 0x42, 'M' is 0x4D.
        EXPECT_EQ(dib.FileType(), 0x4D42);
        EXPECT_EQ(dib.Width(), 64);
        EXPECT_EQ(dib.BitCount(), c.bits);
        if (c.offset) {
            EXPECT_EQ(dib.BitOffset(), c.offset);
            EXPECT_EQ(dib.SizeBitmapInfo(), c.info);
        }
        const QByteArray file = readAll(bmp);
        EXPECT_EQ(QByteArray(dib.PointerToBits(), dib.SizeImage()), file.mid(dib.BitOffset(), dib.SizeImage()));
        const QString copy = dir.filePath(QStringLiteral("copy-%1.bmp").arg(c.pixFmt));
        ASSERT_TRUE(dib.WriteToFile(copy));
        // Compared only up to the end of the pixels, so bytes that follow them in the source are
        // not expected in the copy.
        EXPECT_EQ(readAll(copy), file.left(dib.BitOffset() + dib.SizeImage()));
    }
}

// Starts from one small valid bitmap and spoils a single thing in each further row, so a refusal
// has only one possible cause. The second half builds a bitmap in memory, without a file header.
TEST(CDib, HeadersThatDoNotFitTheFileAreRefused)
{
    QTemporaryDir dir;
    // A 2 x 2 bitmap of 24 bits: 54 header bytes and 16 pixel bytes.
    QByteArray good(54 + 16, '\0');
    // Lowest byte first, as bitmap headers store numbers: 70 becomes 46 00 00 00 in hex.
    const auto put = [](QByteArray& b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    good[0] = 'B';
    good[1] = 'M';
    // By byte position: 2 file size, 10 pixel offset, 14 info header size, 18 width, 22 height, 34
    // image size. A row of 2 pixels takes 6 bytes, padded to 8, so two rows make 16 and the file
    // 54 + 16 = 70.
    put(good, 2, 70);
    put(good, 10, 54);
    put(good, 14, 40);
    put(good, 18, 2);
    put(good, 22, 2);
    // Two 16-bit fields in one write: 1 plane in the low half, 24 bits per pixel in the high half.
    put(good, 26, 1 | (24 << 16));
    put(good, 34, 16);
    // The file is closed when the lambda returns, so the bytes are written out before CDib opens
    // the path.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return dir.filePath(name);
    };
    QByteArray hugeImage = good;
    // The largest signed 32-bit size, claimed by a file with 16 pixel bytes.
    put(hugeImage, 34, 0x7FFFFFFF);
    QByteArray badOffset = good;
    // 20 would place the pixels inside the 54 header bytes.
    put(badOffset, 10, 20);
    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
    } cases[] = {{"good.bmp", good, true},        {"short.bmp", good.left(30), false},
                 {"huge.bmp", hugeImage, false},   {"offset.bmp", badOffset, false},
                 {"cut.bmp", good.left(60), false}, {"notbm.bmp", QByteArray("XM") + good.mid(2), false}};
    // short.bmp ends within the headers; cut.bmp has them whole but only 6 of its 16 pixel bytes.
    for (const auto& c : cases) {
        CDib dib;
        EXPECT_EQ(dib.CreateFromFile(write(c.name, c.bytes)), c.ok) << c.name;
    }
    CDib missing;
    EXPECT_FALSE(missing.CreateFromFile(dir.filePath("none.bmp")));
    EXPECT_TRUE(missing.lastError().startsWith("File does not exist:"));

    // A packed 320 x 240 bitmap of 24 bits becomes a file of 54 + 230400.
    QByteArray packed(40 + 230400, '\x11');
    // Without the 14-byte file header each field lies 14 bytes earlier than above: the width at 4,
    // not 18. A row takes 320 * 3 = 960 bytes and needs no padding, and 240 rows make 230400.
    put(packed, 0, 40);
    put(packed, 4, 320);
    put(packed, 8, 240);
    put(packed, 12, 1 | (24 << 16));
    put(packed, 20, 230400);
    CDib dib;
    ASSERT_TRUE(dib.CreateFromPackedDIBPointer(packed.constData(), static_cast<std::size_t>(packed.size())));
    // The size of the whole file as it would be written, 14 + 40 + 230400 bytes, although a packed
    // bitmap carries no such field.
    EXPECT_EQ(dib.SizeFileHeader(), 54u + 230400u);
    ASSERT_TRUE(dib.WriteToFile(dir.filePath("packed.bmp")));
    EXPECT_EQ(QFile(dir.filePath("packed.bmp")).size(), 54 + 230400);
    // 8 bits per pixel needs a colour table: refused.
    put(packed, 12, 1 | (8 << 16));
    EXPECT_FALSE(dib.CreateFromPackedDIBPointer(packed.constData(), static_cast<std::size_t>(packed.size())));
    // An unwritable path is reported.
    EXPECT_FALSE(CDib().WriteToFile(dir.filePath("no/such/folder/x.bmp")));
}

// One tip is used throughout, first without its window, then with it, so settings carry over: the
// header changes the texts set after it until it is switched off.
TEST(CToolTip, ToolsHeaderAndWidths)
{
    mrv::desktoptest::ensureApp();
    QWidget form;
    auto* button = new QPushButton("b", &form);
    // An action is no widget, so a tip has no window to belong to and AddTool must refuse it.
    QAction action("a");
    CToolTip tip;
    EXPECT_FALSE(tip.AddTool(button, "x")) << "no tip window yet";
    EXPECT_EQ(tip.DelayTime(2), 0);
    ASSERT_TRUE(tip.Create(&form));
    // Creating it again is harmless and still reports success.
    EXPECT_TRUE(tip.Create(&form));
    EXPECT_TRUE(tip.AddTool(button, "first"));
    // One entry for each control: the second text is refused and the first one stays.
    EXPECT_FALSE(tip.AddTool(button, "second"));
    EXPECT_EQ(tip.ToolText(button), QStringLiteral("first"));
    EXPECT_FALSE(tip.AddTool(&action, "no window"));
    EXPECT_EQ(tip.ToolCount(), 1);

    tip.setToolTipHeader("Camera");
    EXPECT_TRUE(tip.ToolTipHeaderShow());
    tip.setToolText(button, "Motion");
    EXPECT_EQ(tip.ToolText(button), QStringLiteral("Camera\r\nMotion"));
    const QString longText(300, QLatin1Char('w'));
    // With the header off the text comes back alone, with all its 300 characters.
    tip.setToolTipHeaderShow(false);
    tip.setToolText(button, longText);
    EXPECT_EQ(tip.ToolText(button), longText);

    const struct {
        int set;
        int read;
    } widths[] = {{240, 240}, {0, 65535}, {-5, 65535}, {100, 100}};
    // Widths of 0 and below both read back as 65535, and the 100 after them shows that a real
    // width can be set again.
    for (const auto& w : widths) {
        tip.setMaxTipWidth(w.set);
        EXPECT_EQ(tip.MaxTipWidth(), w.read) << w.set;
    }
    tip.setDelayTime(2, 20000);
    tip.setDelayTime(7, 20); // type 3
    EXPECT_EQ(tip.DelayTime(2), 20000);
    EXPECT_EQ(tip.DelayTime(3), 20);
    tip.setMargin(1, 9);
    EXPECT_EQ(tip.Margin(1), 9);
    EXPECT_EQ(tip.Margin(5), 0);

    // Shown over its control with the wrapped text.
    form.show();
    tip.setMaxTipWidth(240);
    tip.setDelayTime(3, 0);
    QTest::mouseMove(button);
    QEvent enter(QEvent::Enter);
    // Sent directly, so the tip does not depend on the platform turning the mouse move into an
    // Enter event.
    QApplication::sendEvent(button, &enter);
    // Waits up to 1500 * 20 ms = 30 s but stops as soon as the tip shows; qWait keeps events
    // running meanwhile.
    for (int i = 0; i < 1500 && !tip.tipWindow()->isVisible(); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(tip.tipWindow()->isVisible());
    EXPECT_LE(tip.tipWindow()->width(), 240);
    EXPECT_TRUE(tip.RemoveTool(button));
    EXPECT_FALSE(tip.RemoveTool(button));
}

// Takes the helpers in turn: a taskbar that counts only with both title and property, opacity set
// and restored, and the folder chooser first cancelled, then accepted.
TEST(PlayerWindowHelpers, TaskbarAlphaAndFolderChooser)
{
    mrv::desktoptest::ensureApp();
    modTaskbar::FindSuiteTaskbar();
    EXPECT_FALSE(modTaskbar::TaskbarInfo().present);
    QWidget bar;
    // Spelt with a capital B, since the title is matched in any letter case.
    bar.setWindowTitle("TaskBar");
    bar.setGeometry(0, 700, 800, 40);
    bar.show();
    modTaskbar::FindSuiteTaskbar();
    EXPECT_FALSE(modTaskbar::TaskbarInfo().present) << "a window without the property is not the suite's";
    bar.setProperty("TASKBAR", 1);
    // The record does not follow the window, so a new search has to pick up the property.
    modTaskbar::FindSuiteTaskbar();
    EXPECT_TRUE(modTaskbar::TaskbarInfo().present);
    EXPECT_EQ(modTaskbar::TaskbarInfo().height, bar.frameGeometry().height());

    QWidget form;
    modAlpha::SetFormAlpha(&form, true, 128);
    // With a tolerance, as the opacity may be kept in coarser steps than a double.
    EXPECT_NEAR(form.windowOpacity(), 128 / 255.0, 0.01);
    modAlpha::SetFormAlpha(&form, false, 128);
    EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0);

    QTemporaryDir dir;
    EXPECT_EQ(gbl_BrowseFolder::StartFolder(dir.path() + "/"), dir.path());
    EXPECT_EQ(gbl_BrowseFolder::StartFolder("/"), QStringLiteral("/"));
    EXPECT_EQ(gbl_BrowseFolder::StartFolder(dir.filePath("missing")), QString());
    QString opened;
    // The hook runs before exec(), so the rejection is queued with a zero timer and comes once the
    // dialog's own event loop runs.
    gbl_BrowseFolder::setDialogHook([&](QFileDialog& d) {
        opened = d.directory().absolutePath();
        QTimer::singleShot(0, &d, [&d] { d.reject(); });
    });
    EXPECT_EQ(gbl_BrowseFolder::BrowseForFolder(dir.path() + "/", &form), QString());
    EXPECT_EQ(opened, dir.path());
    gbl_BrowseFolder::setDialogHook([&](QFileDialog& d) {
        QTimer::singleShot(0, &d, [&d, &dir] {
            d.selectFile(dir.path());
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(&d, "accept");
        });
    });
    EXPECT_EQ(gbl_BrowseFolder::BrowseForFolder(QString(), &form), dir.path());
    // The hook holds references to this test's locals but is stored in a static, so it must be
    // cleared before they go out of scope.
    gbl_BrowseFolder::setDialogHook(nullptr);
}

// The first and third rows type the same text and differ only in how the dialog ends, which shows
// that text() depends on the ending and not on what the box holds.
TEST(CommentDialog, GivesTheTextOnlyWhenContinued)
{
    mrv::desktoptest::ensureApp();
    QWidget owner;
    owner.show();
    const struct {
        const char* typed;
        bool continued;
        const char* given;
    } cases[] = {{"Gate left open", true, "Gate left open"}, {"", true, ""}, {"Gate left open", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.continued);
        frmImageDesc dialog(&owner);
        // The constructor sets the number 115 as the title; by now the translated text must have
        // taken its place.
        EXPECT_EQ(dialog.windowTitle(), mrv::lang::mdl_ml::GetTextOrEnglish(115));
        EXPECT_EQ(dialog.cmdNext->text(), mrv::lang::mdl_ml::GetTextOrEnglish(186));
        EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a fixed size";
        // exec() blocks, so the user's part is queued first and plays inside the dialog's event
        // loop.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(dialog.txtComments, QString::fromLatin1(c.typed));
            if (c.continued)
                dialog.cmdNext->click();
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        dialog.exec();
        // Ending the input hides the dialog but does not delete it, so the text can still be read.
        EXPECT_TRUE(dialog.isHidden());
        EXPECT_EQ(dialog.text(), QString::fromLatin1(c.given));
    }
}

TEST(CommentDialog, TheBoxSelectsItsWholeTextOnEntry)
{
    mrv::desktoptest::ensureApp();
    frmImageDesc dialog;
    dialog.show();
    // A widget gets the focus only in the active window, and the selection hangs on that focus
    // event.
    QApplication::setActiveWindow(&dialog);
    dialog.txtComments->setFocus();
    QTest::keyClicks(dialog.txtComments, QStringLiteral("first"));
    QTest::keyClick(dialog.txtComments, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter in the box is a new line";
    QTest::keyClicks(dialog.txtComments, QStringLiteral("second"));
    // The focus has to leave the box and come back to raise another FocusIn.
    dialog.cmdNext->setFocus();
    dialog.txtComments->setFocus();
    // The dialog selects through a zero timer after the focus event, so the event loop must run
    // before the selection can be seen.
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return dialog.txtComments->textCursor().hasSelection(); }));
    // Both lines are selected; taken as a plain-text fragment, the paragraph break between them
    // reads as "\n".
    EXPECT_EQ(dialog.txtComments->textCursor().selection().toPlainText(), QStringLiteral("first\nsecond"));
}

} // namespace

// The shown frame saved to a file and printed from the playback window, on
// a grey-ramp H.264 recording and an MJPEG one, with the dialogs answered by
// a scripted prompter and the pages printed to PDF files.
#include "PlaybackFixture.h"

#include "playback/PlaybackPrompter.h"

#include "mrvlogin/UserState.h"
#include "mrvplayer/frmImageDesc.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <optional>

namespace mrv::player::test {
namespace {

using mrv::desktoptest::ScriptedBoxes;

// Stands in for the save, printer and description dialogs. Constructing one makes it the prompter
// the windows ask and destroying it clears that again, so a test body makes one per case and
// starts with fresh answers and counts. Answers are set in the public fields before the action is
// triggered, and what was asked is read back from the others afterwards.
class ScriptedPrompter : public PlaybackPrompter {
public:
    ScriptedPrompter() { setPrompter(this); }
    ~ScriptedPrompter() override { setPrompter(nullptr); }
    // The registered pointer is the object's own address, and a copy's destructor would unregister
    // the original, so copying is ruled out.
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    QString SaveFileName(QWidget*, const QString&, const QString& filter, const QString& folder, const QString& name,
                         int* chosen) override
    {
        // What the window proposed is recorded before the answer is chosen, so a cancelled dialog
        // leaves its trace too.
        folders << folder;
        proposed << name;
        filters << filter;
        *chosen = chosenFilter;
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
    bool HavePrinter() override { return havePrinter; }
    bool ChoosePrinter(QWidget*, QPrinter& printer) override
    {
        // Counted before the cancel check: a cancelled printer dialog still counts as one shown.
        ++printerDialogs;
        if (pdf.isEmpty())
            return false;
        // Output goes to a PDF file, so the page is really painted without a printer and can be
        // examined afterwards.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }
    void Describe(frmImageDesc& dialog) override
    {
        ++descriptions;
        // Works the dialog's own widgets instead of handing the text back, so the dialog's own
        // handling of the button runs as it would for a user.
        dialog.txtComments->setPlainText(description);
        dialog.cmdNext->click();
    }

    QStringList paths; // the save dialog's answers in turn; none left: cancel
    // One entry for each save dialog asked for; empty lists mean that none was.
    QStringList folders, proposed, filters;
    int chosenFilter = 0; // the filter left selected in the save dialog
    bool havePrinter = true;
    QString pdf; // empty: the printer dialog is cancelled
    int printerDialogs = 0;
    QString description;
    int descriptions = 0;
};

class FrameOut : public ::testing::Test {
protected:
    // Makes recording 1 (grey ramp, H.264) and recording 2 (test pattern, MJPEG), both 160 x 120.
    // In the ramp the grey level tells which frame a picture is. A skip here leaves home and boxes
    // null, and TearDown still runs, which resetting an empty pointer allows.
    void SetUp() override
    {
        if (!PlaybackHome::haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        home = std::make_unique<PlaybackHome>();
        boxes = std::make_unique<ScriptedBoxes>();
        mrv::login::g_UserName = QStringLiteral("root");
        home->makeRecording(1, QStringLiteral("ramp"), home->greyRampClip(), {"--format", "h264", "--fps", "10"});
        const QString mjpeg =
            home->clip(QStringLiteral("pattern.mjpeg"), {"-f", "lavfi", "-i", "testsrc=s=160x120:r=10", "-frames:v",
                                                        "12", "-c:v", "mjpeg", "-q:v", "5", "-f", "mjpeg"});
        jpegBase = home->makeRecording(2, QStringLiteral("pattern"), mjpeg, {"--format", "jpeg", "--fps", "10"});
    }
    void TearDown() override
    {
        // Members would be destroyed in reverse order of declaration, the boxes first; the
        // explicit resets let the home go while the boxes still exist.
        home.reset();
        boxes.reset();
        // The rights test installs a lambda that refers to one of its local variables, so the hook
        // must not outlast that test, even when an assertion ends it early.
        session::hooks().recordingPrivileges = nullptr;
        mrv::login::g_UserName = QStringLiteral("root");
    }
    QString userLog() const { return home->tool({"userlog", "dump"}).out; }

    std::unique_ptr<PlaybackHome> home;
    std::unique_ptr<ScriptedBoxes> boxes;
    QString jpegBase;
};

// A file that is missing or cannot be opened gives the same empty result as an empty one; the
// tests use this to check that nothing was written.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 32-bit little-endian number of a file's bytes.
std::int32_t le32(const QByteArray& bytes, int at)
{
    // Builds the value from the highest byte down. The bytes 88 FF FF FF give 0xFFFFFF88, which is
    // -120. The cast to an unsigned byte keeps a char above 0x7F from spreading its sign into the
    // upper bits. Four bytes must exist from the given position on.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    return static_cast<std::int32_t>(v);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed assertion leaves only this helper, not the test that called it. The file is flushed
    // and closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(FrameOut, SnapshotRightsNamesAndFormats)
{
    frmVideoPlayer* ramp = home->open(1);
    ASSERT_NE(ramp, nullptr);
    ASSERT_TRUE(moveTo(ramp, 17));
    frmVideoPlayer* jpeg = home->open(2);
    ASSERT_NE(jpeg, nullptr);
    ASSERT_TRUE(moveTo(jpeg, 5));
    // The frame's bytes as the recording holds them, cut to the size the call reports, to compare
    // with the saved file byte for byte.
    QByteArray stored;
    {
        std::int32_t size = 0;
        std::int64_t date = 0;
        std::uint8_t type = 0;
        jpeg->recording()->GetImageUTC(5, stored, size, date, &type, 255, QVariant(255), 0);
        stored.truncate(size);
    }
    ASSERT_TRUE(stored.startsWith("\xFF\xD8"));

    // Rights by user: root needs none; anyone else the export bit on a
    // recording the list shows.
    std::optional<std::int32_t> priv;
    // The lambda reads priv by reference, so assigning it in the loop changes the answer for the
    // next case without installing the hook again.
    session::hooks().recordingPrivileges = [&](std::int32_t) { return priv; };
    const struct {
        const char* what;
        const char* user;
        // Alice may save with 0x80000 | 0x40 but not with 0x40 alone, so 0x80000 is the bit that
        // decides. No value means the list does not show the recording.
        std::optional<std::int32_t> priv;
        frmVideoPlayer* window;
        const char* file;
        // 0 is the bitmap filter and 1 the JPEG one. It matters only for a name without an
        // extension: a.BMP stays a bitmap although 1 is chosen.
        int chosen;           // the filter left selected
        const char* saved;    // the file written
        const char* proposed; // empty: no dialog
        const char* starts;   // empty: no file
        // The user log entry expected: 5023 for a saved frame, 1113 for a refusal, 0 for neither.
        int logged;
    } cases[] = {
        {"root, bitmap in any case", "root", std::nullopt, ramp, "a.BMP", 1, "a.BMP", "Frame17", "BM", 5023},
        {"no extension takes the chosen bitmap's", "alice", 0x80000 | 0x40, ramp, "Frame17", 0, "Frame17.bmp",
         "Frame17", "BM", 5023},
        {"no extension takes the chosen JPEG's", "alice", 0x80000 | 0x40, ramp, "frame", 1, "frame.jpg", "Frame17",
         "\xFF\xD8", 5023},
        {"without the right", "alice", 0x40, ramp, "b.bmp", 0, "b.bmp", "", "", 1113},
        {"not in the list", "alice", std::nullopt, ramp, "c.bmp", 0, "c.bmp", "", "", 0},
        {"a JPEG recording's frame whatever the name", "root", std::nullopt, jpeg, "d.bmp", 0, "d.bmp", "Frame5.jpg",
         "\xFF\xD8", 5023},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mrv::login::g_UserName = QString::fromLatin1(c.user);
        priv = c.priv;
        ScriptedPrompter prompter;
        // A path is supplied even where no dialog is expected, so a save that went ahead wrongly
        // would leave a file to be found.
        prompter.paths << home->path(QString::fromLatin1(c.file));
        prompter.chosenFilter = c.chosen;
        boxes->shown.clear();
        c.window->key(QStringLiteral("save"))->trigger();
        EXPECT_EQ(prompter.proposed.join(','), QString::fromLatin1(c.proposed));
        const QByteArray bytes = readAll(home->path(QString::fromLatin1(c.saved)));
        EXPECT_TRUE(bytes.startsWith(c.starts)) << bytes.left(8).toHex().toStdString();
        // Every array starts with an empty string, so the check above proves nothing for the cases
        // without a file.
        if (*c.starts == 0) {
            EXPECT_TRUE(bytes.isEmpty());
        }
        if (c.logged == 1113) {
            EXPECT_EQ(boxes->shown, QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(1113)});
        }
        if (c.logged == 0) {
            EXPECT_EQ(boxes->shown.size(), 1); // the rights are unknown
        }
        if (c.window == jpeg) {
            EXPECT_EQ(bytes, stored);
        }
        if (bytes.startsWith("BM")) {
            // In a bitmap's header the file size stands at offset 2 and the height at offset 22. A
            // negative height means the rows are stored from the top down.
            const std::int32_t fileSize = le32(bytes, 2), height = le32(bytes, 22);
            EXPECT_EQ(fileSize, bytes.size());
            EXPECT_EQ(height, -120);
        }
        if (bytes.startsWith("\xFF\xD8") && c.window == ramp) {
            const QImage decoded = QImage::fromData(bytes, "JPG");
            EXPECT_EQ(decoded.size(), QSize(160, 120));
            // The grey shows that it is frame 17 and not a neighbour far off; the tolerance leaves
            // room for the loss of lossy coding.
            EXPECT_NEAR(meanGrey(decoded), rampLuma(17), 3);
        }
    }
    mrv::login::g_UserName = QStringLiteral("root");
    const QString log = userLog();
    // Four of the six cases save a file. With (?m) the ^ matches at each line's start, and the tab
    // ends the number, so longer numbers are not counted.
    EXPECT_EQ(log.count(QRegularExpression(QStringLiteral("(?m)^entry=5023\\t"))), 4) << log.toStdString();
    EXPECT_EQ(log.count(QRegularExpression(QStringLiteral("(?m)^entry=1113\\t"))), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ramp\t17\t"))) << log.toStdString();
    EXPECT_TRUE(log.contains(home->path(QStringLiteral("a.BMP")))) << log.toStdString();
}

// The real save dialog as an operator meets it: it opens in her home
// (the program's folder is not hers), and the name she types without an
// extension is saved there as the chosen type.
TEST_F(FrameOut, TheSaveDialogOpensInTheHomeAndATypedNameTakesTheType)
{
    const QString operatorHome = home->path(QStringLiteral("operator"));
    ASSERT_TRUE(QDir().mkpath(operatorHome));
    const QByteArray oldHome = qgetenv("HOME");
    // Qt takes the home folder from HOME on Unix, so it has to be set before the save dialog
    // opens.
    qputenv("HOME", operatorHome.toLocal8Bit());
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(moveTo(w, 17));
    QString opened;
    QTimer typist;
    // The dialog runs its own event loop inside trigger(), so the typing has to come from a timer
    // that fires within that loop. Ticks that find no dialog yet do nothing and the next one tries
    // again.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // fileNameEdit is the name field inside Qt's own file dialog; a native dialog would not
        // have it.
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return;
        // Stopped before the key press, so that no later tick types a second time; the folder is
        // read while the dialog is still open.
        typist.stop();
        opened = dialog->directory().absolutePath();
        name->setText(QStringLiteral("shot"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    typist.start(20);
    w->key(QStringLiteral("save"))->trigger();
    qputenv("HOME", oldHome);
    EXPECT_EQ(opened, QDir(operatorHome).absolutePath());
    EXPECT_TRUE(readAll(operatorHome + QStringLiteral("/shot.bmp")).startsWith("BM"));
    // The extension must be added to the name before writing, not in a second file beside a bare
    // one.
    EXPECT_FALSE(QFileInfo::exists(operatorHome + QStringLiteral("/shot")));
    // Where the dialog opened elsewhere.
    QFile::remove(QDir::current().filePath(QStringLiteral("shot.bmp")));
}

TEST_F(FrameOut, SnapshotOverAnExistingFile)
{
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(moveTo(w, 30));
    const QString old = home->path(QStringLiteral("old.jpg"));
    const QString other = home->path(QStringLiteral("other.bmp"));
    const struct {
        const char* what;
        QMessageBox::StandardButton answer;
        bool limitFileSize; // the new file cannot be written whole
        bool oldStays, otherWritten;
        int messages;
    } cases[] = {
        {"No asks again", QMessageBox::No, false, true, true, 0},
        {"Cancel leaves it", QMessageBox::Cancel, false, true, false, 0},
        {"Yes replaces it", QMessageBox::Yes, false, false, false, 0},
        {"a failed write keeps it", QMessageBox::Yes, true, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the old content in place and no other file, since an earlier case
        // may have replaced the one or written the other.
        writeFile(old, "old file");
        QFile::remove(other);
        ScriptedPrompter prompter;
        // The second path is used only when the answer No brings the save dialog up again. That
        // file does not exist, so it raises no second question.
        prompter.paths << old << other;
        boxes->answer = c.answer;
        boxes->messages.clear();
        boxes->questions.clear();
        rlimit saved{};
        if (c.limitFileSize) {
            // Writing past the file size limit raises SIGXFSZ, which ends the process by default.
            // Ignored, it lets the write fail with an error the window can report.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved);
            // Only the soft limit is lowered, as the hard one could not be raised again without
            // privileges. 64 bytes is too little for the picture, so the write breaks off partway;
            // the limit is restored straight after the save, before anything else writes.
            rlimit small = saved;
            small.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        w->SaveFrame();
        if (c.limitFileSize)
            setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(boxes->questions,
                  QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(1034) + QLatin1Char(' ') + old + QLatin1Char('?')});
        // Compares both ways: the old bytes must be intact where they should stay and gone where
        // they should be replaced.
        EXPECT_EQ(readAll(old) == "old file", c.oldStays);
        if (!c.oldStays) {
            EXPECT_EQ(QImage::fromData(readAll(old), "JPG").size(), QSize(160, 120));
        }
        EXPECT_EQ(QFile::exists(other), c.otherWritten);
        EXPECT_EQ(boxes->messages.size(), c.messages);
    }
    // Entries for the two files written only.
    EXPECT_EQ(userLog().count(QRegularExpression(QStringLiteral("(?m)^entry=5023\\t"))), 2);
}

TEST_F(FrameOut, PrintingThePage)
{
    frmVideoPlayer* ramp = home->open(1);
    ASSERT_NE(ramp, nullptr);
    ASSERT_TRUE(moveTo(ramp, 17));
    frmVideoPlayer* jpeg = home->open(2);
    ASSERT_NE(jpeg, nullptr);
    const struct {
        const char* what;
        frmVideoPlayer* window;
        bool havePrinter;
        const char* pdf; // empty: the printer dialog is cancelled
        bool printed;
        // The counts show how far printing got: without a printer no dialog appears, a cancelled
        // one stops before the description, and a failing printer is noticed only after both, with
        // one message.
        int dialogs, descriptions, messages;
    } cases[] = {
        {"a decoded frame", ramp, true, "ramp.pdf", true, 1, 1, 0},
        {"a JPEG recording's stored frame", jpeg, true, "jpeg.pdf", true, 1, 1, 0},
        {"no printer", ramp, false, "none.pdf", false, 0, 0, 0},
        {"cancelled", ramp, true, "", false, 1, 0, 0},
        {"the printer fails", ramp, true, "missing/folder/page.pdf", false, 1, 1, 1},
    };
    // Fifty numbered words and a closing phrase with an apostrophe, so text lost at a line break
    // or at the end shows up.
    QString description;
    for (int i = 1; i <= 50; ++i)
        description += QStringLiteral("word%1 ").arg(i);
    description += QStringLiteral("it's the end");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter prompter;
        prompter.havePrinter = c.havePrinter;
        const QString pdf = *c.pdf ? home->path(QString::fromLatin1(c.pdf)) : QString();
        prompter.pdf = pdf;
        prompter.description = description;
        boxes->messages.clear();
        c.window->key(QStringLiteral("print"))->trigger();
        EXPECT_EQ(prompter.printerDialogs, c.dialogs);
        EXPECT_EQ(prompter.descriptions, c.descriptions);
        EXPECT_EQ(boxes->messages.size(), c.messages);
        EXPECT_EQ(!pdf.isEmpty() && QFile::exists(pdf), c.printed);
        if (!c.printed)
            continue;
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        // simplified() turns line breaks and runs of blanks into single blanks, so a phrase is
        // found even where the page wraps it.
        const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        const QString frame = QString::number(c.window->CurrentFrame());
        // The blank after word1 keeps word10 to word19 from matching in its place.
        for (const QString& expected : {QStringLiteral("FRAME: ") + frame,
                                        QStringLiteral("FILE: ") + QString::fromStdString(c.window->recording()->FileName()),
                                        QStringLiteral("word1 "), QStringLiteral("word50"), QStringLiteral("it's the end")})
            EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << " in " << page.toStdString();
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        ASSERT_TRUE(images.waitForFinished(60000));
        // The list gives page, number, type, width and height. An image of 160 x 120 on page 1
        // shows that the frame went in at its own resolution, not resampled to the page.
        EXPECT_TRUE(QString::fromUtf8(images.readAllStandardOutput())
                        .contains(QRegularExpression(QStringLiteral("\\n\\s*1\\s+\\d+\\s+image\\s+160\\s+120\\s"))));
    }
    // One entry per printed page, naming where it went.
    const QString log = userLog();
    // The two printed pages are ramp.pdf and jpeg.pdf; the cases without a printer, cancelled or
    // failed add no entry.
    EXPECT_EQ(log.count(QRegularExpression(QStringLiteral("(?m)^entry=5025\\t"))), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ramp\t17\t"))) << log.toStdString();
    EXPECT_TRUE(log.contains(home->path(QStringLiteral("ramp.pdf")))) << log.toStdString();
}

} // namespace
} // namespace mrv::player::test

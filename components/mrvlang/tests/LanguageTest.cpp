// Language texts: the pending choice, the active row, the texts file, and
// numeric captions on a real Qt window.
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/SharedDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mrv::lang;
using mrv::brennix::C_DBConnection;
using mrv::brennix::C_Rcd;
using mrv::brennix::SharedDatabase;

namespace {

// Gives each test its own temporary installation: MORVANE_HOME points at a fresh folder, so lang/
// and tmp/def.lng resolve inside it. The texts table is process-wide and outlives a fixture
// object, so TearDown empties it before the next test runs.
class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(dir.isValid());
        ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        QDir(dir.path()).mkpath(QStringLiteral("lang"));
        QString error;
        ASSERT_TRUE(SharedDatabase::create(dir.filePath("vureda.ddd"), &error)) << error.toStdString();
        ASSERT_TRUE(db.ADODBConnection()->open(dir.filePath("vureda.ddd"), &error)) << error.toStdString();
        // Two languages, Spanish active.
        ASSERT_EQ(db.Execute("delete from lng"), 0);
        // These two rows replace the ones a new database is created with, which LanguageInstall
        // below relies on.
        ASSERT_EQ(db.Execute("insert into lng (value, file, actv) values (270, 'lang/es.txt', 1)"), 0);
        ASSERT_EQ(db.Execute("insert into lng (value, file, actv) values (271, 'lang/en.txt', 0)"), 0);
        // Number 1 stands in both files with different texts, so GetText(1) tells which file is
        // loaded. 270 and 271 stand in one file each, which shows whether texts of another
        // language linger.
        write("lang/es.txt", "1\tuno\n270\tEspañol\n");
        write("lang/en.txt", "1\tone\n271\tEnglish\n");
    }
    void TearDown() override
    {
        mdl_ml::FreeLanguage();
        db.CloseDB();
        ::unsetenv("MORVANE_HOME");
    }
    // Replaces a file below the installation folder. The subfolder must exist, because QFile
    // creates none. A failed ASSERT leaves only this helper and the test goes on. The destructor
    // closes the file, so its bytes are there for the next reader.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Joins the values of all active rows, so two active rows would read "270,271" and none reads
    // as an empty string. A failed query gives "error", which no expected value equals.
    QString active()
    {
        C_Rcd rcd;
        QStringList values;
        if (rcd.OpenRcd("select value from lng where actv=1 order by value", db) != 0)
            return QStringLiteral("error");
        for (; !rcd.RECEOF(); rcd.MoveNext())
            values << rcd.Values(0).toString();
        return values.join(',');
    }

    // Declared before the connection, so it is destroyed after it and the folder is removed once
    // the database is closed.
    QTemporaryDir dir;
    C_DBConnection db;
};

TEST_F(Language, PendingChoiceIsAppliedThenLoaded)
{
    struct Case {
        const char* name;
        QByteArray pending; // written to tmp/def.lng
        int result;
        const char* active;     // active rows afterwards
        bool pendingStays;
        const char* textOfOne;  // GetText(1) afterwards
    };
    // Example: "271\r\n" makes row 271 the only active one, the file is deleted and GetText(1)
    // comes from en.txt. With 999 the update matches no row, so none stays active and the load
    // fails, yet the pending file is still consumed.
    const Case cases[] = {
        {"number of a row", "271\r\n", 0, "271", false, "one"},
        {"quoted number, more fields", "\"271\",\"x\"\n", 0, "271", false, "one"},
        {"word: nothing changes", "English\n", 0, "270", false, "uno"},
        {"number no row has", "999", -1, "", false, ""},
        {"empty file stays", "", 0, "270", true, "uno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case can leave 271 or no row active, so each one starts again from 270.
        ASSERT_EQ(db.Execute("update lng set actv = case when value=270 then 1 else 0 end"), 0);
        write("tmp/def.lng", c.pending);
        QString reason;
        EXPECT_EQ(mdl_ml::LoadLanguage(db, &reason), c.result) << reason.toStdString();
        EXPECT_EQ(active(), QString::fromLatin1(c.active));
        EXPECT_EQ(QFile::exists(dir.filePath("tmp/def.lng")), c.pendingStays);
        EXPECT_EQ(mdl_ml::GetText(1), QString::fromUtf8(c.textOfOne));
        // The reason is filled exactly when the load fails: empty with 0, not empty with -1.
        EXPECT_EQ(c.result != 0, !reason.isEmpty());
        // The empty file is still there after its case. The texts are dropped too, so the next
        // case cannot pass on what this one loaded.
        QFile::remove(dir.filePath("tmp/def.lng"));
        mdl_ml::FreeLanguage();
    }
}

// In the shared tmp folder (sticky, the suite's group) a pending choice
// another operator left cannot be taken by this one: it stays, changes
// nothing, and the active language loads.
TEST_F(Language, AnotherOperatorsPendingChoiceIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two operators";
    // Two different users who share only the group that owns the tmp folder.
    constexpr uid_t kOwner = 61901, kOperator = 61902;
    constexpr gid_t kSuiteGroup = 61900;
    // The temporary folder is created for its owner alone. The child gives up root, so it needs
    // leave to enter the folder and to create database journal files in it.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    // the database with its journal files, and the texts
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        ASSERT_EQ(::chmod(dir.filePath(name).toLocal8Bit().constData(), 0666), 0);
    for (const char* name : {"lang/es.txt", "lang/en.txt"})
        ASSERT_EQ(::chmod(dir.filePath(name).toLocal8Bit().constData(), 0644), 0);
    ASSERT_EQ(::chmod(dir.filePath("lang").toLocal8Bit().constData(), 0755), 0);
    const QByteArray tmp = dir.filePath("tmp").toLocal8Bit();
    ASSERT_EQ(::chown(tmp.constData(), 0, kSuiteGroup), 0);
    // Group members may create files here, but the sticky bit lets only a file's owner, the
    // folder's owner (root) or root delete one. kOperator can therefore not remove what kOwner
    // left.
    ASSERT_EQ(::chmod(tmp.constData(), 01770), 0);
    const QByteArray pending = dir.filePath("tmp/def.lng").toLocal8Bit();
    // With 0660 the operator can read the choice but not delete it; with 0600 it cannot even open
    // it. Both must end the same way: a choice applied but not deleted would be applied again at
    // every later load.
    for (const mode_t mode : {mode_t(0660), mode_t(0600)}) {
        SCOPED_TRACE(mode);
        write("tmp/def.lng", "271\n");
        ASSERT_EQ(::chown(pending.constData(), kOwner, kSuiteGroup), 0);
        ASSERT_EQ(::chmod(pending.constData(), mode), 0);
        // Giving up root cannot be undone, so a child process does it and the parent keeps the
        // rights to check and clean up. Groups are changed before the user, since setuid takes
        // away the right to change them. The child leaves by _exit, so it never runs the fixture's
        // cleanup on the parent's folder. Codes 3 and 4 mean that the change of user or the
        // opening of the database failed.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // exit codes: 0 loaded the active language, 1 failed, 2 wrong texts
            if (::setgroups(0, nullptr) != 0 || ::setgid(kSuiteGroup) != 0 || ::setuid(kOperator) != 0)
                ::_exit(3);
            // The fixture's connection was opened by the parent before the fork, so the child
            // opens one of its own.
            C_DBConnection mine;
            if (!mine.ADODBConnection()->open(dir.filePath("vureda.ddd")))
                ::_exit(4);
            QString reason;
            if (mdl_ml::LoadLanguage(mine, &reason) != 0) {
                std::fprintf(stderr, "%s\n", qPrintable(reason));
                ::_exit(1);
            }
            ::_exit(mdl_ml::GetText(1) == QStringLiteral("uno") ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code means something only after a normal exit; a child killed by a signal fails
        // here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(active(), QStringLiteral("270"));
        struct stat st {};
        ASSERT_EQ(::stat(pending.constData(), &st), 0) << "the owner's choice must stay";
        // A file deleted and written anew by the child would belong to kOperator.
        EXPECT_EQ(st.st_uid, kOwner);
        ASSERT_TRUE(QFile::remove(dir.filePath("tmp/def.lng")));
    }
    // Hidden files count as well, so a renamed or temporary copy left behind by the child would
    // show.
    EXPECT_EQ(QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(Language, ActiveRowThatCannotBeLoadedFails)
{
    struct Case {
        const char* name;
        const char* update;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"no active row", "update lng set actv=0", "no language is active"},
        {"missing file", "update lng set file='lang/fr.txt' where value=270", "lang/fr.txt"},
        {"null file", "update lng set file=NULL where value=270", "names no file"},
        {"malformed line", "update lng set file='lang/bad.txt' where value=270", "line 2"},
        {"number twice", "update lng set file='lang/twice.txt' where value=270", "twice"},
        // The row never leads out of the lang folder, even to a readable file.
        {"climbs out", "update lng set file='lang/../outside.txt' where value=270", "not a name in the lang folder"},
        {"absolute", "update lng set file='/etc/passwd' where value=270", "not a name in the lang folder"},
        {"other folder", "update lng set file='tmp\\outside.txt' where value=270", "not a name in the lang folder"},
    };
    // Both outside files exist and are well formed, so the cases that point at them can fail only
    // because of the name in the row, not for want of a file.
    write("outside.txt", "1\tout\n");
    write("tmp/outside.txt", "1\tout\n");
    write("lang/bad.txt", "1\tgood\nno tab here\n");
    write("lang/twice.txt", "7\ta\n7\tb\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's update: row 270 is active again and names its good file.
        ASSERT_EQ(db.Execute("update lng set actv=(value=270), file='lang/es.txt' where value=270"), 0);
        // This load has to succeed first, so that there are texts which the failing load can be
        // seen to drop.
        ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
        ASSERT_EQ(db.Execute(c.update), 0);
        QString reason;
        EXPECT_EQ(mdl_ml::LoadLanguage(db, &reason), -1);
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reasonHas))) << reason.toStdString();
        // For a load without an active row the test leaves open whether the earlier texts remain.
        if (QString::fromLatin1(c.name) != "no active row") {
            // The texts loaded before were freed on the way.
            EXPECT_FALSE(mdl_ml::IsLoaded());
            EXPECT_EQ(mdl_ml::GetText(1), QString());
        }
    }
}

TEST_F(Language, FirstOfTwoActiveRowsAndReloadReplacesTexts)
{
    ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
    EXPECT_EQ(mdl_ml::GetText(270), QString::fromUtf8("Español"));
    ASSERT_EQ(db.Execute("update lng set actv = (value=271)"), 0);
    ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
    EXPECT_EQ(mdl_ml::GetText(270), QString()) << "texts of the first language must be gone";
    EXPECT_EQ(mdl_ml::GetText(271), QStringLiteral("English"));

    ASSERT_EQ(db.Execute("update lng set actv=1"), 0);
    // With both rows active, the expected one is read with a query that has no order either, so
    // the test does not assume which row the database returns first.
    C_Rcd first;
    ASSERT_EQ(first.OpenRcd("select value from lng where actv=1", db), 0);
    const int expected = first.Values(0).toInt();
    first.CloseRcd();
    ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
    // Each file holds its own language's number and not the other's, so loading the wrong file
    // would give an empty text here.
    EXPECT_EQ(mdl_ml::GetText(expected), expected == 270 ? QString::fromUtf8("Español") : QStringLiteral("English"));
}

TEST_F(Language, TextsAreCutAndUnescaped)
{
    // In the file, \n is a backslash and a letter and becomes a line break, and a doubled
    // backslash becomes one. The \t of \tmp is not an escape and stays as written. The 600
    // characters of text 2 are cut to 511.
    QByteArray file = "1\tline one\\nline two \\\\ \\tmp\n2\t" + QByteArray(600, 'x') + "\n";
    file += "3\tbefore";
    // The NUL is appended as a single character, because a string literal would end at it.
    file += '\0';
    file += "after\n# 4\tcomment\n\n";
    write("lang/es.txt", file);
    EXPECT_EQ(mdl_ml::GetText(1), QString()) << "nothing loaded yet";
    ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
    EXPECT_EQ(mdl_ml::GetText(1), QStringLiteral("line one\nline two \\ \\tmp"));
    EXPECT_EQ(mdl_ml::GetText(2), QString(kMaxTextLength, QLatin1Char('x')));
    EXPECT_EQ(mdl_ml::GetText(3), QStringLiteral("before"));
    // The line that starts with # and the empty line are skipped: they neither define text 4 nor
    // make the file malformed.
    EXPECT_EQ(mdl_ml::GetText(4), QString());
    mdl_ml::FreeLanguage();
    mdl_ml::FreeLanguage(); // a second free does nothing
    EXPECT_EQ(mdl_ml::GetText(3), QString());
}

// Not a fixture test, because the fixture replaces the language rows. Here the row that a new
// database brings and the file that installDefaultTexts writes have to fit together.
TEST(LanguageInstall, NewInstallationLoadsTheDefaultTexts)
{
    QTemporaryDir dir;
    ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
    ASSERT_TRUE(SharedDatabase::create(dir.filePath("vureda.ddd")));
    QString path, error;
    ASSERT_TRUE(installDefaultTexts(&path, &error)) << error.toStdString();
    EXPECT_EQ(path, dir.filePath(kDefaultLanguageFile));
    {
        C_DBConnection db;
        ASSERT_TRUE(db.ADODBConnection()->open(dir.filePath("vureda.ddd")));
        QString reason;
        ASSERT_EQ(mdl_ml::LoadLanguage(db, &reason), 0) << reason.toStdString();
        EXPECT_EQ(mdl_ml::GetText(kDefaultLanguage), QStringLiteral("English"));
        EXPECT_EQ(mdl_ml::GetText(1049), QStringLiteral("%1"));
        EXPECT_TRUE(mdl_ml::GetText(1053).contains(QStringLiteral("%1")));
        mdl_ml::FreeLanguage();
    }
    // An existing texts file is the administrator's: it is left alone.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("271\tMine\n");
    f.close();
    // Called without a list for replaced files, so a differing file must be left as it is.
    ASSERT_TRUE(installDefaultTexts());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("271\tMine\n"));
    ::unsetenv("MORVANE_HOME");
}

TEST_F(Language, NumericCaptionsOfAWindowAreTranslated)
{
    // QApplication keeps references to argc and argv, so both must live as long as the application
    // object, which outlives this test.
    static int argc = 1;
    static char name[] = "mrvlang_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv); // lives for the whole test program

    // 2026 has a text here on purpose: if the calendar's year were taken for a number, the last
    // check on the calendar would see that text.
    write("lang/es.txt", "10\tVentana\n11\tNombre\n12\tAyuda\n13\tGrupo\n14\tPestaña\n15\tColumna\n16\tAcción\n"
                         "17\tConsejo\n2026\tNo es un año\n");
    ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);

    QWidget form;
    form.setWindowTitle("10");
    auto* layout = new QVBoxLayout(&form);
    auto* label = new QLabel("11:", &form);
    auto* plain = new QLabel("Port 80", &form);
    auto* button = new QPushButton("12", &form);
    button->setToolTip("17");
    auto* group = new QGroupBox("13", &form);
    auto* tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, "14");
    auto* tree = new QTreeWidget(&form);
    tree->setHeaderLabels({"15", "x"});
    // Sections nobody named: a hidden header's, a table's row numbers.
    auto* unnamed = new QTreeWidget(&form);
    unnamed->setHeaderHidden(true);
    auto* table = new QTableWidget(2, 1, &form);
    table->setHorizontalHeaderLabels({"15"});
    auto* bar = new QToolBar(&form);
    QAction* action = bar->addAction("16");
    auto* missing = new QLabel("99", &form);
    // Only a label keeps a colon after its text.
    auto* colonButton = new QPushButton("12:", &form);
    // A calendar's year is a date, not a text number.
    auto* calendar = new QCalendarWidget(&form);
    calendar->setSelectedDate(QDate(2026, 12, 29));
    // The remaining widgets stay outside the layout. Being children of the form is enough, as the
    // translated header of the table shows.
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(plain), static_cast<QWidget*>(button),
                       static_cast<QWidget*>(group), static_cast<QWidget*>(tabs), static_cast<QWidget*>(tree),
                       static_cast<QWidget*>(bar), static_cast<QWidget*>(missing)})
        layout->addWidget(w);

    mdl_ml::TranslateForm(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ventana"));
    EXPECT_EQ(label->text(), QStringLiteral("Nombre:"));
    EXPECT_EQ(plain->text(), QStringLiteral("Port 80"));
    EXPECT_EQ(button->text(), QStringLiteral("Ayuda"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Consejo"));
    EXPECT_EQ(group->title(), QStringLiteral("Grupo"));
    EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("Pestaña"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Columna"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("x"));
    // Qt numbers unnamed sections itself, giving "1" for the first column and "2" for the second
    // row. Taken for text numbers, they would turn into empty captions, since neither has a text
    // here.
    EXPECT_EQ(unnamed->headerItem()->text(0), QStringLiteral("1"));
    EXPECT_EQ(table->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Columna"));
    EXPECT_EQ(action->text(), QString::fromUtf8("Acción"));
    EXPECT_EQ(missing->text(), QString()) << "a number without a text gives an empty caption";
    EXPECT_EQ(colonButton->text(), QStringLiteral("12:"));
    const auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    // The button is found by Qt's internal object name, so a null pointer must stop the test
    // before it is used.
    ASSERT_TRUE(year);
    EXPECT_EQ(year->text(), QStringLiteral("2026"));

    // A form docked in another window keeps its title as its frame's caption.
    QWidget frame;
    auto* docked = new QWidget(&frame);
    docked->setWindowTitle("10");
    mdl_ml::TranslateForm(docked);
    EXPECT_EQ(docked->windowTitle(), QStringLiteral("Ventana"));
}

// What a caption shows for a number the loaded texts lack: the English text
// the library carries; a number nobody has a text for shows nothing.
TEST_F(Language, CaptionsFallBackToTheBuiltInEnglish)
{
    write("lang/es.txt", "1\tuno\n270\tEspañol\n271\t\n");
    const struct {
        bool loaded; // the Spanish texts above
        int number;
        const char* caption;
    } cases[] = {
        {false, 270, "Spanish"},  // before any load: the built-in English
        {false, 1, ""},           // ... which has no text 1
        {true, 270, "Español"},   // the loaded text wins
        {true, 176, "Cameras"},   // a number the loaded texts lack
        {true, 271, "English"},   // a number with an empty text
        {true, 1, "uno"},
        {true, 99, ""},           // in no texts at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        if (c.loaded) {
            ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
        } else {
            mdl_ml::FreeLanguage();
        }
        const QString caption = QString::fromUtf8(c.caption);
        EXPECT_EQ(mdl_ml::GetTextOrEnglish(c.number), caption);
        EXPECT_EQ(mdl_ml::TranslateCaption(QString::number(c.number)), caption);
        // With true the caption is treated as a label's, and the colon is put back after the text:
        // "270:" gives "Español:", and 99, which has no text, leaves just ":".
        EXPECT_EQ(mdl_ml::TranslateCaption(QString::number(c.number) + ':', true), caption + ':');
        // GetText itself gives only what is loaded (log lines read it as it is).
        if (!c.loaded || c.number == 271 || c.number == 176) {
            EXPECT_EQ(mdl_ml::GetText(c.number), QString());
        }
    }
}

// The test build names a number nobody has a text for on standard error,
// once however often it is asked for; a number with a text is not named.
TEST_F(Language, AMissingNumberIsReportedOnceNamingIt)
{
    write("lang/es.txt", "1\tuno\n");
    ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
    // Neither missing number occurs in another test here; one already reported in this process
    // would not be named a second time.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mdl_ml::GetTextOrEnglish(987654), QString());
        EXPECT_EQ(mdl_ml::TranslateCaption(QStringLiteral("987654")), QString());
        EXPECT_EQ(mdl_ml::GetText(987653), QString());
        EXPECT_EQ(mdl_ml::GetText(1), QStringLiteral("uno"));
        EXPECT_EQ(mdl_ml::GetTextOrEnglish(176), QStringLiteral("Cameras"));
    }
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    // The whole output is compared. 987654 is asked for six times through two functions and 987653
    // three times, yet each gives one line, in the order first asked. 176 is absent from the
    // loaded file but has a built-in text, so it is not named.
    EXPECT_EQ(err, QStringLiteral("mrvlang: text 987654 is missing from the catalogue\n"
                                  "mrvlang: text 987653 is missing from the catalogue\n"));
}

TEST_F(Language, MarkersAreFilledInOrderOncePerNumber)
{
    write("lang/es.txt", "1\t%1 %2\n2\t%1 y %1\n3\tsin marcas\n");
    ASSERT_EQ(mdl_ml::LoadLanguage(db), 0);
    // For "%2|x" the text "%1 %2" first becomes "%2 %2", then x replaces the first %2, giving "x
    // %2". For "a|b" text 2 has no %2, so b is dropped and the second %1 stays. Number 9 has no
    // text, so there is nothing to fill.
    const struct {
        int number;
        const char* arguments;
        const char* text;
    } cases[] = {{1, "3|7", "3 7"}, {1, "3", "3 %2"}, {2, "a|b", "a y %1"}, {1, "%2|x", "x %2"},
                 {3, "1|2", "sin marcas"}, {9, "1", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(mdl_ml::GetTextFmt(c.number, QString::fromUtf8(c.arguments), QStringLiteral("|")),
                  QString::fromUtf8(c.text))
            << c.number << " " << c.arguments;
}

} // namespace

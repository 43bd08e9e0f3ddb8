/*
 * Checks reading, editing and saving of INI files, both through a loaded IniFile and through the
 * static profile calls that take a path. Loaded edits stay in memory until save(), while a static
 * write reaches the file at once. Further tests cover replacement of the file on disk, leftovers
 * of a killed writer, and several processes writing together.
 */
#include "mrv/platform/IniFile.h"
#include "mrv/platform/SiteFiles.h"

#include "ChildProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using mrv::platform::IniFile;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, named by process id and test name, so that test programs running
// side by side do not share files. The settings file itself is not created; a test that needs one
// writes it.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("mrv-ini-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run with the same process id may have left its folder behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "config.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read right after.
    void write(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }
    std::string read() const
    {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    fs::path file_;
};

// Holds the awkward forms together: a section repeated in another case, blanks around names and
// values, a commented key, a line without an equals sign, numbers with trailing text or too large,
// and single-byte accented letters.
const char* const kSample = "; installation settings\n"
                            "[Camera]\n"
                            "  Name =  Front door , gate  \n"
                            "URL=rtsp://cam/a?x=1,y=2\n"
                            "Empty=\n"
                            "Quoted=\"a, b\"\n"
                            ";Hidden=1\n"
                            "NoEquals\n"
                            "[camera]\n"
                            "name=second\n"
                            "Extra=1\n"
                            "[ Numbers ]\n"
                            "a=42abc\n"
                            "b=-17\n"
                            "c=abc\n"
                            "d=\n"
                            "e=+5\n"
                            "f=99999999999999999999999\n"
                            "g=-99999999999999999999999\n"
                            "h= 7\n"
                            "[Caf\xC9]\n"
                            "Men\xFC=1\n";

} // namespace

TEST_F(IniFileTest, ReadsValuesVerbatimAndMatchesWithoutCase)
{
    write(kSample);
    IniFile ini(file_);
    ASSERT_TRUE(ini.load());
    // In the last row the accented letters match across case too: byte C9 in the file is found by
    // E9, and FC by DC.
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"CAMERA", "name", "Front door , gate"}, // first of two wins, blanks at the ends trimmed
        {"camera", "url", "rtsp://cam/a?x=1,y=2"},
        {"Camera", "Empty", ""},
        {"Camera", "Quoted", "\"a, b\""},
        {"Camera", "Extra", "1"}, // a section written twice reads as one
        {"Camera", ";Hidden", std::nullopt},
        {"Camera", "NoEquals", std::nullopt},
        {"Camera", "Missing", std::nullopt},
        {"Nowhere", "Name", std::nullopt},
        {"numbers", "A", "42abc"},
        {"caf\xE9", "MEN\xDC", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(ini.value("Camera", "Missing", "dflt"), "dflt");
    // Names come in file order with the spelling of their first appearance, and the second
    // [camera] adds no entry. Likewise the repeated `name` is listed once among the keys below.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Camera", "Numbers", "Caf\xC9"}));
    EXPECT_EQ(ini.keys("CAMERA"), (std::vector<std::string>{"Name", "URL", "Empty", "Quoted", "Extra"}));
}

TEST_F(IniFileTest, IntegersParseLikeTheProfileCalls)
{
    write(kSample);
    // Leading digits count and the rest is ignored, so 42abc gives 42. No digits at all, or no
    // key, gives the fallback -1, and numbers too large for the type stop at its limits.
    struct Case {
        const char* key;
        long long expected;
    } cases[] = {
        {"a", 42},  {"b", -17}, {"c", -1 /* fallback */}, {"d", -1}, {"e", 5}, {"missing", -1},
        {"f", std::numeric_limits<long long>::max()},      {"g", std::numeric_limits<long long>::min()},
        {"h", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::getProfileInt(file_, "Numbers", c.key, -1), c.expected) << c.key;
}

TEST_F(IniFileTest, WritesChangeOnlyTheLineConcerned)
{
    write("; top comment\r\n"
          "[A]\r\n"
          "One = 1 ; stays\r\n"
          "; about two\r\n"
          "Two=2\r\n"
          "\r\n"
          "[B]\r\n"
          "x=y\r\n");
    IniFile ini(file_);
    ASSERT_TRUE(ini.load());
    // The existing line is changed in place and keeps its own spelling, `Two`.
    ASSERT_TRUE(ini.setValue("a", "two", "a,b, c"));
    // A new key goes after the section's last entry, before the blank line that separates it from
    // [B].
    ASSERT_TRUE(ini.setValue("A", "Three", "3"));
    ASSERT_TRUE(ini.setValue("New", "k", "v"));
    // Removing the last key leaves the empty [B] section standing. Lines added by these edits end
    // in CRLF like the rest of the file.
    ini.removeKey("b", "X");
    std::string error;
    ASSERT_TRUE(ini.save(&error)) << error;
    EXPECT_EQ(read(), "; top comment\r\n"
                      "[A]\r\n"
                      "One = 1 ; stays\r\n"
                      "; about two\r\n"
                      "Two=a,b, c\r\n"
                      "Three=3\r\n"
                      "\r\n"
                      "[B]\r\n"
                      "[New]\r\n"
                      "k=v\r\n");

    // The comment and the blank line inside the section go with it; the comment above its header
    // stays.
    ini.removeSection("A");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read(), "; top comment\r\n[B]\r\n[New]\r\nk=v\r\n");
}

TEST_F(IniFileTest, RefusesKeysAndValuesThatWouldNotReadBack)
{
    write(kSample);
    IniFile ini(file_);
    ASSERT_TRUE(ini.load());
    // Each of these would change meaning when read again. A key `a=b` would split at its first
    // equals sign, `;k` would become a comment, `[k` would look like a header, and a line break
    // would start a line of its own.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"", "k", "v"},          {"S", "", "v"},         {"S", "a=b", "v"},    {"S", ";k", "v"},
        {"S", "[k", "v"},        {"S]x", "k", "v"},      {"S", "k", "v\nx=1"}, {"S", "k\r", "v"},
        {"S\n[T", "k", "v"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ini.setValue(c.section, c.key, c.value)) << c.section << "/" << c.key;
    // The refused calls must leave no trace in the document, so the saved bytes equal the sample.
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read(), kSample);
    EXPECT_FALSE(IniFile::writeProfileString(file_, "S", "k", "two\nlines"));
    EXPECT_EQ(read(), kSample);
}

TEST_F(IniFileTest, SaveReplacesTheFileAtomicallyAndKeepsItsMode)
{
    write("[S]\nk=old\n");
    ::chmod(file_.c_str(), 0600);
    // An open stream stays with the old file when another takes over its name; a rewrite in place
    // would change what it reads.
    std::ifstream before(file_, std::ios::binary); // a reader that opened the old file
    ASSERT_TRUE(IniFile::writeProfileString(file_, "S", "k", "new"));
    std::ostringstream old;
    old << before.rdbuf();
    EXPECT_EQ(old.str(), "[S]\nk=old\n"); // never sees a half-written file
    EXPECT_EQ(IniFile::getProfileString(file_, "s", "K", ""), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The replacement is a new file, so the mode has to be carried over to it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& entry : fs::directory_iterator(dir_)) // no temporary file left behind
        EXPECT_TRUE(entry.path() == file_ || entry.path().extension() == ".lock") << entry.path();
}

// A writer killed after it made its new file (a kill -9, a power cut)
// leaves it hidden beside the name; the next save of the name removes it.
TEST_F(IniFileTest, WhatAKilledWriterLeftGoesAtTheNextSave)
{
    write("[S]\nk=old\n");
    ASSERT_TRUE(mrv::platform::test::leaveKilledWritersPart(file_));
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().extension() != ".lock")
                names.push_back(entry.path().filename().string());
        return names;
    };
    // Proves that the leftover is really there; without it the check after the save would pass
    // with nothing removed.
    ASSERT_EQ(entries().size(), 2u);
    ASSERT_TRUE(IniFile::writeProfileString(file_, "S", "k", "new"));
    EXPECT_EQ(entries(), std::vector<std::string>{"config.ini"});
    EXPECT_EQ(IniFile::getProfileString(file_, "S", "k", ""), "new");
}

TEST_F(IniFileTest, FailedSaveReportsAndLeavesNothing)
{
    // The parent folder does not exist, so loading succeeds but saving has nowhere to put the
    // file.
    IniFile ini(dir_ / "missing" / "x.ini");
    ASSERT_TRUE(ini.load()); // a missing file is an empty document
    ASSERT_TRUE(ini.setValue("S", "k", "v"));
    std::string error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_NE(error.find("x.ini"), std::string::npos) << error;
    EXPECT_FALSE(IniFile::writeProfileString(dir_ / "missing" / "x.ini", "S", "k", "v"));
}

// Each write reads the whole file, changes one key and saves it. Two writers that overlapped would
// each save a copy lacking the other's key, so the 100 keys are all looked up at the end.
TEST_F(IniFileTest, ConcurrentWritersFromSeveralProcessesLoseNothing)
{
    constexpr int kProcesses = 4;
    constexpr int kKeys = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it never returns into the test framework, whose
        // TearDown would delete the folder the other writers are using.
        if (pid == 0) {
            bool ok = true;
            // The call stands before `&& ok`, so the remaining keys are still written after one
            // failure.
            for (int k = 0; k < kKeys; ++k)
                ok = IniFile::writeProfileString(file_, "P" + std::to_string(p), "k" + std::to_string(k),
                                                 std::to_string(p * 1000 + k)) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile ini(file_);
    ASSERT_TRUE(ini.load());
    // Values tell the writers apart: process 2 with key 7 wrote 2007.
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini.intValue("P" + std::to_string(p), "k" + std::to_string(k), -1), p * 1000 + k);
}

// A pipe under the name (a hive's, in the registry folder every member may
// add to) is no settings file: refused at once, not waited on for a writer.
TEST_F(IniFileTest, APipeUnderTheNameIsRefusedAtOnce)
{
    // Opening a pipe for reading normally blocks until a writer appears, so a plain open in load()
    // would hang here.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0660), 0);
    IniFile ini(file_);
    // Unlike a missing file, which loads as an empty document, this one makes load() fail; the
    // static call falls back to its default.
    EXPECT_FALSE(ini.load());
    EXPECT_EQ(IniFile::getProfileString(file_, "Camera", "Name", "none"), "none");
}

#include "mrv/platform/Registry.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"

#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace mrv::platform;
namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = fs::temp_directory_path() /
                ("mrv-reg-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
        ::setenv("MORVANE_HOME", home_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("MORVANE_HOME");
        fs::remove_all(home_);
    }
    fs::path home_;
};

} // namespace

TEST_F(RegistryTest, HivesLiveInTheInstallationFolder)
{
    Registry machine;
    Registry user(Hive::CurrentUser);
    EXPECT_EQ(machine.file(), home_ / "registry" / "HKLM.ini");
    EXPECT_EQ(user.file(), home_ / "registry" / ("HKCU." + std::to_string(::geteuid()) + ".ini"));
    ASSERT_TRUE(machine.writeDword(kSuiteKey, "Port", 8000)) << machine.lastError();
    EXPECT_FALSE(user.readDword(kSuiteKey, "Port").has_value());
    EXPECT_EQ(IniFile::getProfileString(machine.file(), "software\\morvane\\caldrixpro", "Port", ""), "dword:8000");
}

// The services and every operator's programs share the machine's hive: made
// under any umask, its folder, the file and its lock take the site's modes
// and, as root, the suite's group; a later write keeps them.
TEST_F(RegistryTest, TheHiveAndItsLockTakeTheSitesModesWhateverTheUmask)
{
    const bool root = ::geteuid() == 0;
    if (root) {
        std::string error;
        ASSERT_TRUE(ensureSuiteUser(&error)) << error;
    }
    Registry machine;
    Registry user(Hive::CurrentUser);
    const mode_t old = ::umask(022);
    const bool written = machine.writeDword(kSuiteKey, "Port", 8000) && machine.writeDword(kSuiteKey, "Port", 8001) &&
                         user.writeDword(kSuiteKey, "Port", 8000);
    ::umask(old);
    ASSERT_TRUE(written) << machine.lastError() << user.lastError();
    const fs::path lock = fs::path(machine.file()) += ".lock";
    // The machine hive names the services' database: the operators read it.
    // A user's hive (the kiosk flag) is that user's alone to write.
    // Its lock is opened only by those who write it.
    const struct {
        fs::path path;
        mode_t mode;
    } cases[] = {{machine.file().parent_path(), 01770}, {machine.file(), 0644}, {lock, 0600}, {user.file(), 0644}};
    for (const auto& c : cases) {
        struct stat st {};
        ASSERT_EQ(::stat(c.path.c_str(), &st), 0) << c.path;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path;
        if (root) {
            EXPECT_EQ(st.st_gid, *suiteGroup()) << c.path;
        }
    }
}

TEST_F(RegistryTest, TypedValuesSurviveARoundTrip)
{
    Registry reg;
    const std::string awkward = "  C:\\Program Files\\x;y=z 100% \"q\"\nline two\t ";
    const std::vector<std::uint8_t> bytes = {0x00, 0x7F, 0x80, 0xFF, 0x0A};
    ASSERT_TRUE(reg.writeString(kSuiteKey, "Path", awkward));
    ASSERT_TRUE(reg.writeString(kSuiteKey, "", "default value"));
    ASSERT_TRUE(reg.writeString(kSuiteKey, "@", "at"));
    ASSERT_TRUE(reg.writeString(kSuiteKey, "a=b; c", "eq"));
    ASSERT_TRUE(reg.writeDword(kSuiteKey, "Max", 0xFFFFFFFFu));
    ASSERT_TRUE(reg.writeBinary(kSuiteKey, "Blob", bytes));
    ASSERT_TRUE(reg.writeBinary(kSuiteKey, "Nothing", {}));

    Registry again; // a fresh reader sees what the file holds
    EXPECT_EQ(again.readString("Software\\Morvane\\CALDRIXPRO\\", "path"), awkward);
    EXPECT_EQ(again.readString(kSuiteKey, ""), "default value");
    EXPECT_EQ(again.readString(kSuiteKey, "@"), "at");
    EXPECT_EQ(again.readString(kSuiteKey, "A=B; C"), "eq");
    EXPECT_EQ(again.readDword(kSuiteKey, "Max"), 0xFFFFFFFFu);
    EXPECT_EQ(again.readBinary(kSuiteKey, "Blob"), bytes);
    EXPECT_EQ(again.readBinary(kSuiteKey, "Nothing"), std::vector<std::uint8_t>{});
    EXPECT_EQ(again.valueNames(kSuiteKey),
              (std::vector<std::string>{"Path", "", "@", "a=b; c", "Max", "Blob", "Nothing"}));
}

TEST_F(RegistryTest, TypesAreCheckedAndHandEditedValuesRead)
{
    fs::create_directories(home_ / "registry");
    std::ofstream(home_ / "registry" / "HKLM.ini") << "[Software\\Test]\n"
                                                      "Plain=hello, world\n"
                                                      "Digits=42\n"
                                                      "Hex=dword:0x10\n"
                                                      "TooBig=dword:4294967296\n"
                                                      "Junk=dword:12ab\n"
                                                      "Bytes=hex:de,ad, be,ef\n"
                                                      "Odd=hex:abc\n"
                                                      "Percent=sz:50%\n";
    Registry reg;
    EXPECT_EQ(reg.readString("Software\\Test", "Plain"), "hello, world");
    EXPECT_EQ(reg.readDword("Software\\Test", "Digits"), 42u);
    EXPECT_EQ(reg.readDword("Software\\Test", "Hex"), 16u);
    EXPECT_EQ(reg.readDword("Software\\Test", "TooBig", 7), 7u);
    EXPECT_EQ(reg.readDword("Software\\Test", "Junk", 7), 7u);
    EXPECT_EQ(reg.readDword("Software\\Test", "Plain", 7), 7u);
    EXPECT_FALSE(reg.readString("Software\\Test", "Hex").has_value()); // a number is not a string
    EXPECT_EQ(reg.readString("Software\\Test", "Hex", "fb"), "fb");
    EXPECT_EQ(reg.readBinary("Software\\Test", "Bytes"), (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_FALSE(reg.readBinary("Software\\Test", "Odd").has_value());
    EXPECT_FALSE(reg.readBinary("Software\\Test", "Plain").has_value());
    EXPECT_EQ(reg.readString("Software\\Test", "Percent"), "50%");
}

TEST_F(RegistryTest, KeysAndDeletion)
{
    Registry reg;
    ASSERT_TRUE(reg.writeString("SOFTWARE\\MORVANE\\A", "v", "1"));
    ASSERT_TRUE(reg.writeString("SOFTWARE\\MORVANE\\A\\Deep", "v", "2"));
    ASSERT_TRUE(reg.writeString("SOFTWARE\\MORVANE\\B\\C", "v", "3"));
    ASSERT_TRUE(reg.writeString("SOFTWARE\\MORVANEX", "v", "4"));
    EXPECT_TRUE(reg.keyExists("software\\morvane"));
    EXPECT_TRUE(reg.keyExists("SOFTWARE\\MORVANE\\B"));
    EXPECT_FALSE(reg.keyExists("SOFTWARE\\MORV"));
    EXPECT_EQ(reg.subKeys("Software\\Morvane"), (std::vector<std::string>{"A", "B"}));

    EXPECT_TRUE(reg.deleteValue("software\\morvane\\a", "V"));
    EXPECT_FALSE(reg.deleteValue("software\\morvane\\a", "V"));
    EXPECT_FALSE(reg.readString("SOFTWARE\\MORVANE\\A", "v").has_value());

    EXPECT_TRUE(reg.deleteKey("Software\\Morvane"));
    EXPECT_FALSE(reg.keyExists("SOFTWARE\\MORVANE"));
    EXPECT_FALSE(reg.keyExists("SOFTWARE\\MORVANE\\A\\Deep"));
    EXPECT_EQ(reg.readString("SOFTWARE\\MORVANEX", "v"), "4"); // a sibling with a longer name stays
    EXPECT_FALSE(reg.deleteKey("Software\\Morvane"));
    EXPECT_FALSE(reg.writeString("", "v", "x"));
    EXPECT_FALSE(reg.writeString("Bad]Key", "v", "x"));
}

TEST_F(RegistryTest, ProcessesWritingDifferentValuesLoseNone)
{
    constexpr int kProcesses = 4;
    constexpr int kWrites = 30;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Registry reg;
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                ok = reg.writeDword(kSuiteKey, name, static_cast<std::uint32_t>(p * 1000 + i)) && ok;
                ok = reg.writeString(kMediaKey, name, "text " + std::to_string(i)) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Registry reg;
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            EXPECT_EQ(reg.readDword(kSuiteKey, name), static_cast<std::uint32_t>(p * 1000 + i)) << name;
            EXPECT_EQ(reg.readString(kMediaKey, name), "text " + std::to_string(i)) << name;
        }
    }
}

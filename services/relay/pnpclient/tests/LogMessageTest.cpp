#include "LogMessage.h"

#include "PnpTestSupport.h"

#include <QRegularExpression>

using namespace mrv::pnpclient;
using namespace mrv::pnpclient::test;

TEST(PnPClientLog, LinesAreStampedKeptVerbatimAndTheFileIsEmptiedAtItsLimit)
{
    PnpHome home;
    EXPECT_EQ(LogMessage("before the log is opened\n"), -1);
    OpenLog();
    ASSERT_TRUE(std::filesystem::is_directory(home.dir() / "logs"));
    EXPECT_EQ(LogMessage("Added new tunnel for camera %s (%s:%d:%d)\n", "3", "10.0.0.3", 80, 554), 48);
    LogMessage("%s\n", "50% of http://u:p%41@cam/x");
    std::string text = home.read("logs/PnPClient.log");
    const QRegularExpression line(
        R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d\tAdded new tunnel for camera 3 \(10\.0\.0\.3:80:554\)\r\n)");
    EXPECT_TRUE(line.match(QString::fromStdString(text)).hasMatch()) << text;
    EXPECT_NE(text.find("\t50% of "), std::string::npos) << "a percent sign in a text is written as it is";
    EXPECT_EQ(text.find("p%41"), std::string::npos) << "the password of an address is not written";

    // At 1024000 bytes the file is emptied before the next line.
    std::filesystem::resize_file(home.dir() / "logs/PnPClient.log", 1024000);
    LogMessage("after the limit\n");
    text = home.read("logs/PnPClient.log");
    EXPECT_LT(text.size(), 100u);
    EXPECT_NE(text.find("\tafter the limit\r\n"), std::string::npos);
    CloseLog();
    LogMessage("after CloseLog\n");
    EXPECT_NE(home.read("logs/PnPClient.log").find("after CloseLog"), std::string::npos);
}

// The installation folder is the group's: a link a member put under the
// log's name is neither appended to nor emptied through; the log takes its
// place.
TEST(PnPClientLog, ALinkUnderTheLogsNameIsNotWrittenThrough)
{
    PnpHome home;
    OpenLog();
    const auto victim = home.dir() / "victim.ini", log = home.dir() / "logs/PnPClient.log";
    {
        std::ofstream(victim) << "kept";
    }
    std::filesystem::resize_file(victim, 1024000); // the size at which the log is emptied
    std::filesystem::create_symlink(victim, log);
    LogMessage("a line\n");
    EXPECT_EQ(std::filesystem::file_size(victim), 1024000u);
    EXPECT_FALSE(std::filesystem::is_symlink(log));
    EXPECT_NE(home.read("logs/PnPClient.log").find("\ta line\r\n"), std::string::npos);
    CloseLog();
}

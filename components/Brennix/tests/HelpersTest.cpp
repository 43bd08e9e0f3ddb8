// Text and path helpers and the local application services.
#include "TestHome.h"

#include "app/C_App.h"
#include "util/modFuncs.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedEvent.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace mrv::brennix;
using mrv::brennix::test::TestHome;

namespace {

TEST(GetParam, PicksTheValueAfterKeyAndSeparator)
{
    const QString camera = "a=1\r\nroot.BRAND.PRODFULLNAME=AXIS 211\r\n";
    // An empty key takes what follows the first separator. A key matches without regard to case
    // and also inside a longer name, as "prodfullname" does here. The value runs to the line feed,
    // keeps its leading blank and loses carriage returns, so "b\r\rc" gives "bc". Case is matched
    // letter by letter: "ß" is not equal to "SS".
    const struct {
        QString text, key, sep, expected;
    } cases[] = {
        {camera, "", "=", "1"},
        {camera, "prodfullname", "=", "AXIS 211"},
        {"model: 'X1'", "model", ":", " 'X1'"},
        {"k=first\nk=second", "K", "=", "first"},
        {"key only", "key", "=", ""},
        {"a=1", "b", "=", ""},
        {"", "", "=", ""},
        {"x: end of text", "x", ":", " end of text"},
        {"a=b\r\rc\r\n", "a", "=", "bc"},
        {"Größe=é", "GRÖSSE", "=", ""},
        {"Größe=é", "GRÖßE", "=", "é"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modFuncs::GetParam(c.text, c.key, c.sep), c.expected) << c.text.toStdString();
}

TEST(GetDeviceInfoValue, ReadsAnElementOfDeviceBasicInfo)
{
    // The Model under Other comes first in the text and must be passed over. The text of nested
    // elements is joined, so "MX-" and "100" give "MX-100".
    const QString answer = R"(<?xml version="1.0"?><DeviceInfo><Other><Model>no</Model></Other>
        <DeviceBasicInfo><Model>MX-<b>100</b></Model><Serial>42</Serial></DeviceBasicInfo></DeviceInfo>)";
    const struct {
        QString xml, element;
        int result;
        QString value;
    } cases[] = {
        {answer, "Model", 0, "MX-100"},
        {answer, "Serial", 0, "42"},
        {answer, "serial", -1, ""}, // exact names
        {answer, "Missing", -1, ""},
        {"<Info><DeviceBasicInfo><Model>x</Model></DeviceBasicInfo></Info>", "Model", -1, ""},
        {"<DeviceInfo><Model>x</Model></DeviceInfo>", "Model", -1, ""},
        {"not xml <", "Model", -1, ""},
        {"", "Model", -1, ""},
    };
    for (const auto& c : cases) {
        // A failed lookup has to empty the output as well as return -1; the preset text would show
        // through otherwise.
        QString value = "stale";
        EXPECT_EQ(modFuncs::GetDeviceInfoValue(c.xml, value, c.element), c.result) << c.xml.toStdString();
        EXPECT_EQ(value, c.value) << c.xml.toStdString();
    }
}

// A "<" with no ">" after it is ordinary text and stays, as does a ">" on its own.
TEST(RemoveTags, StripsCompleteTagsOnly)
{
    EXPECT_EQ(modFuncs::RemoveTags("<b>AXIS</b> 211<br>"), "AXIS 211");
    EXPECT_EQ(modFuncs::RemoveTags("a < b"), "a < b");
    EXPECT_EQ(modFuncs::RemoveTags("x<y>z<w"), "xz<w");
    EXPECT_EQ(modFuncs::RemoveTags("a > b"), "a > b");
}

TEST(AppPath, IsTheFolderOfTheRunningProgram)
{
    const QString expected = QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string());
    EXPECT_EQ(modFuncs::GetAppPath(), expected);
    // Code that builds a path from this folder has to add the slash itself.
    EXPECT_FALSE(expected.endsWith('/'));
    C_App app;
    EXPECT_EQ(app.Path(), expected);
}

TEST(C_AppLocal, MembersWithoutLocalFormGiveNothing)
{
    // No setRemote call, so each member below takes its local branch: texts come back empty and
    // numbers as -1, with no error raised.
    C_App app;
    EXPECT_EQ(app.GetDiskSizeInfo("/"), "");
    EXPECT_EQ(app.GetDateTZ(), "");
    EXPECT_EQ(app.GetTZIndex(), "");
    EXPECT_EQ(app.SetUsrPwd("u", "p"), "");
    EXPECT_EQ(app.SendBroadcastMessage("\x0a\x01"), "");
    EXPECT_EQ(app.RestartService("x"), -1);
    EXPECT_EQ(app.TraceUsrLogRemote("x"), -1);
    app.SetEvent("Global\\NobodyCreatedThisEvent"); // nothing happens
}

TEST(C_AppLocal, SetEventSignalsAnExistingEvent)
{
    TestHome home;
    // The process id keeps two test runs at the same time from signalling each other's event.
    const std::string name = "Global\\BrennixTestEvent" + std::to_string(::getpid());
    auto event = mrv::platform::NamedEvent::create(name, mrv::platform::NamedEvent::Reset::Manual);
    ASSERT_TRUE(event);
    C_App app;
    app.SetEvent(QString::fromStdString(name));
    // The signal is given before the wait begins and must still be there; the second is just the
    // limit for a failing run.
    EXPECT_TRUE(event->wait(std::chrono::milliseconds(1000)));
    mrv::platform::NamedEvent::unlink(name);
}

TEST(C_AppLocal, RegistrySwitchesOfThisMachine)
{
    TestHome home;
    QFile f(home.path("registry/HKLM.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SOFTWARE\\MORVANE\\CaldrixPro]\nUserGranularity=dword:2\nUTC=dword:1\nRecTextInFile=dword:2\n");
    // Closing writes out QFile's buffer; the reads below would otherwise find an incomplete file.
    f.close();
    C_App app;
    QString granularity;
    // Both reads of this value run in a new thread, so the second cannot meet anything the first
    // left in thread-local storage. The lambda writes to a local by reference, which makes the
    // join necessary before the check.
    std::thread([&] { granularity = C_App().GetUserGranularityRegValue(); }).join();
    EXPECT_EQ(granularity, "2");
    EXPECT_EQ(app.GetUTCRegValue(), "1");
    EXPECT_EQ(app.GetRecTextInFileRegValue(), "0") << "only 1 turns a switch on";

    // With the file gone the switch reads "0", the local default, and not an empty text.
    QFile::remove(home.path("registry/HKLM.ini"));
    std::thread([&] { granularity = C_App().GetUserGranularityRegValue(); }).join();
    EXPECT_EQ(granularity, "0");
}

TEST(C_AppRemote, UnreachableServerGivesEmptyTextsAndMinusOne)
{
    C_App app;
    app.setRemote(true);
    app.setRemoteHost("127.0.0.1");
    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
    // quickly. The texts are then empty even where the local form would give "0", which lets a
    // caller tell "no answer" from "switched off".
    app.setRemotePort(1);
    EXPECT_EQ(app.Path(), "");
    EXPECT_EQ(app.GetUTCRegValue(), "");
    EXPECT_EQ(app.RestartService("x"), -1);
    EXPECT_EQ(app.GetUserGranularityRegValue(), "");
}

} // namespace

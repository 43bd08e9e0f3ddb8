#pragma once
// A private installation with the console started in it (logins off unless
// told), and the alarm mailslot messages the recording service posts.
#include "desktoptest/DesktopTest.h"

#include "varneth/FrmMain.h"
#include "varneth/mdl_main.h"

#include "mrv/platform/MailslotClient.h"

#include <QByteArray>

#include <cstring>

namespace varnethtest {

using mrv::desktoptest::ScriptedBoxes;
using mrv::desktoptest::TestHome;
using mrv::desktoptest::spinUntil;
namespace mdl_main = mrv::varneth::mdl_main;

template <typename T>
void putAt(QByteArray& b, int at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A mailslot message: 88 bytes (50-byte description) or 538 (500).
inline QByteArray alarmMessage(std::int32_t id, const QByteArray& text, bool isLong = false, std::int32_t position = -1,
                               std::uint8_t flags = 0, double when = 46000.5, std::uint8_t sensor = 0)
{
    const int d = isLong ? 450 : 0;
    QByteArray b(isLong ? 538 : 88, '\0');
    putAt(b, 0, id);
    b[4] = static_cast<char>(sensor);
    b.replace(5, std::min<int>(static_cast<int>(text.size()), 50 + d), text.left(50 + d));
    putAt(b, 55 + d, position);
    b[59 + d] = static_cast<char>(flags);
    putAt(b, 60 + d, when);
    return b;
}

// The list window shown, undocked, nothing deleted automatically.
inline constexpr char kListMode[] = "0#0#10#0#1#127,113,379,399#1#1";

struct ConsoleHome {
    // settings: the "alrmclnt" row, or nullptr for none.
    explicit ConsoleHome(const char* usrs = "0", const char* settings = kListMode)
        : home(usrs)
    {
        if (settings)
            home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('alrmclnt',?)") << QString::fromLatin1(settings));
    }
    ~ConsoleHome()
    {
        mdl_main::ExitApp();
        mdl_main::ResetForTests();
    }
    int start(const QStringList& items = {}, const QByteArray& input = {})
    {
        std::FILE* in = ::fmemopen(const_cast<char*>(input.isEmpty() ? "" : input.constData()),
                                   static_cast<std::size_t>(std::max<qsizetype>(input.size(), 0)), "r");
        const int r = mdl_main::Main(QStringList{QStringLiteral("varneth")} + items, in);
        if (in)
            std::fclose(in);
        return r;
    }
    mrv::varneth::FrmMain* main() const { return mdl_main::MainWindow(); }
    // Sends the messages and waits until the console has them queued.
    void send(const QList<QByteArray>& messages) const
    {
        mrv::platform::MailslotClient client("alm");
        std::string error;
        for (const QByteArray& m : messages)
            EXPECT_TRUE(client.write(m.constData(), static_cast<std::size_t>(m.size()), &error)) << error;
    }
    // Waits for `count` queued messages and makes them into tiles.
    void take(std::size_t count) const
    {
        ASSERT_TRUE(spinUntil([&] { return main()->waiting() >= count; })) << main()->waiting();
        for (std::size_t i = 0; i < count; ++i)
            main()->Timer1Tick();
    }
    TestHome home; // its message boxes are scripted
};

} // namespace varnethtest

#pragma once
// What every player window reads of the running player: the start's state
// (remote server, filters, formats, the items of the command line) and the
// database, local or remote, that the start opened; and the hooks of the
// main window, which keeps the open playback windows and ends the program
// when the last one closes without it. The shell fills it at start.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::player {

struct StartState {
    bool RemoteMode = false;
    QString RemoteName;
    QString RemoteHost;
    std::int32_t RemotePort = 900;
    QString RemotePassword;
    QString LoginUser;
    QString LoginPassword;
    bool LoginGiven = false;
    std::int32_t OpenRecId = -1;
    bool OpenGiven = false;
    std::int32_t OpenItemId = -1;
    bool DirectOpen = false;
    bool RollbackMode = false;
    std::int32_t RollbackCamId = 0;
    double RollbackTime = 0; // day number, local time
    QString SelectFilter;
    bool SqlServer = false;
    bool NewServer = false;
    QString DateFormat = QStringLiteral("yyyy/mm/dd");
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    QString DateTimeFormat = QStringLiteral("yyyy/mm/dd hh:nn:ss");
    std::uint8_t OSIsNT = 1;
    std::uint8_t OSNotNT4 = 1;
    std::uint8_t ImageScale = 255;
    std::uint8_t ImageQuality = 255;
    QString ListBackPicture = QStringLiteral("app00.dat");
    // The command line as given (password fields still "-"), for the
    // remote player started from the main window.
    QString CommandLine;
    // The items with the passwords read for their "-" fields.
    QStringList Items;
};

namespace session {

StartState& State();
mrv::brennix::C_DBConnection& Db();

// Texts 208..211 of the recording types 0..3 without text 110, trimmed.
QString RecTypeName(std::int16_t type);

// Set by the program's shell; each does nothing while unset.
struct Hooks {
    // True while the main window is open.
    std::function<bool()> hasMainWindow;
    // A playback window opens or goes: the main window keeps it.
    std::function<void(QWidget*)> playerWindowOpened;
    std::function<void(QWidget*)> playerWindowClosed;
    // The program's closing sequence.
    std::function<void()> exitApp;
    // The main window's open player windows, in the order they opened.
    std::function<QList<QWidget*>()> playerWindows;
    // The program's one jog dial, attached by the window in front.
    std::function<QObject*()> jogDial;
    // The logged-in user's privilege bits on a listed recording (the
    // recordings list keeps them); none for a recording it does not list.
    std::function<std::optional<std::int32_t>(std::int32_t recId)> recordingPrivileges;
};
Hooks& hooks();

bool HasMainWindow();
void PlayerWindowOpened(QWidget* window);
void PlayerWindowClosed(QWidget* window);
void ExitApp();
// Empty, or null, without a main window.
QList<QWidget*> PlayerWindows();
QObject* JogDial();
std::optional<std::int32_t> RecordingPrivileges(std::int32_t recId);

} // namespace session
} // namespace mrv::player

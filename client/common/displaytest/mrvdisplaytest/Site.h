#pragma once
// An installed site, set up as the README's administrator sets one up, to
// run whole scenarios on as an operator works:
// - the installation folder made with "mrvtool init" and "mrvtool db init",
//   each service's unit written by its own "-install" into the site's unit
//   folder ($MORVANE_UNIT_DIR, the README's way without systemd), which
//   makes the suite's user and gives it the data folders; every site
//   installs the recording service and the one it requires;
// - the services' ports (README step 6, "Ports"): by default each port
//   setting of the site has a free port of its own, written to the
//   database (the virtual I/O module's with mrvtool vzemb port) before any
//   service starts, so that sites run side by side; a
//   scenario whose subject is a default port keeps the defaults, and its
//   test takes the lock of the default ports (mrv_add_site_test PORTS);
// - each service started as the README starts a unit without systemd: its
//   ExecStart under setpriv as the unit's User and Group, with its
//   SupplementaryGroups, UMask, Environment, NoNewPrivileges, capability
//   bounding set and ambient capabilities;
// - the operator an ordinary user (kOperator) in the one group the README
//   names, the desktop programs started as that user on a private display
//   with a window manager and a panel with a system tray; a second operator
//   (kOtherOperator) made the same way.
// Every program runs sanitized; its sanitizer reports go into the site's
// folder, its output into files there. faults() and finish() name every
// report, crash, program that ended by itself and text missing from the
// catalogue: a scenario fails on any.
//
// The site makes system users, so it needs root (the tests run as root in
// CI); the programs and libraries of the build are reached through hard
// links in the site's folder, since the build tree may lie in a folder
// other users cannot enter.
#include "mrvdisplaytest/XDisplay.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace mrv::test {
class PeerProcess;
}

namespace mrv::displaytest {

// What a unit says about how its command runs: its [Service] section, and
// the units its [Unit] section requires.
struct ServiceUnit {
    QStringList required; // Requires=, the units' names without ".service"
    QStringList command; // ExecStart: the program, then its arguments
    QString user;
    QString group;
    QStringList supplementaryGroups;
    int umask = 0022;
    QStringList environment; // NAME=value
    QStringList capabilities; // CapabilityBoundingSet (empty: none)
    QStringList ambientCapabilities; // AmbientCapabilities: kept as the user's
    bool noNewPrivileges = false;
};

// The unit's settings; false when it has no ExecStart or a line it cannot
// read (the quoting of ExecStart and Environment, "%%" and "$$" as systemd
// reads them).
bool readUnit(const QString& text, ServiceUnit* unit);

class Site {
public:
    // The operator's account (not root), the suite's group its only own.
    static constexpr const char* kOperator = "mrvoper";
    // A second operator's account, made as the first: for scenarios where
    // one member of the group acts against another.
    static constexpr const char* kOtherOperator = "mrvoper2";
    // The group an operator joins: the suite's (README, "Set up a site").
    static constexpr const char* kOperatorGroup = "morvane";

    // The ports the site's services listen on: free ones of the site's own,
    // or the services' defaults.
    enum class Ports { Own, Default };
    // The port settings a site gives ports of its own, each with the
    // service's default: the recording service's device alarm port and its
    // second port, the supervision channel the consoles reach, the
    // publishing service's channel.
    struct PortSetting {
        const char* name;
        int defaultPort;
    };
    static constexpr PortSetting kPortSettings[] = {
        {"ALMPORT", 9034}, {"ALMPANPORT", 562}, {"SUPPORT", 564}, {"PUBPORT", 900}};
    // The virtual I/O module's HTTP and alarm-line ports, which the
    // administrator moves with "mrvtool vzemb port".
    static constexpr PortSetting kModulePorts[] = {{"ZEMBPort", 88}, {"ZEMBINPort", 9040}};

    // `binDir`: the build's bin folder. The screen is 1280 x 800 unless
    // asked otherwise (any size from 1024 x 768 up). With `schema` from 0 up
    // the installation is one an older build set up: its database has that
    // schema version (the site's steps then run on it as on any other).
    explicit Site(const QString& binDir, QSize screen = QSize(1280, 800), int schema = -1, Ports ports = Ports::Own);
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // Whether a site can be made here (root); tests skip otherwise.
    static bool possible();
    // Empty when the site is ready; otherwise the step that failed.
    const QString& error() const { return error_; }
    XDisplay& display() { return *display_; }
    const XDisplay& display() const { return *display_; }
    // The site's own folder and the installation folder inside it.
    QString folder() const { return dir_.path(); }
    QString home() const;
    // A program of the build, as the site reaches it.
    QString program(const QString& name) const;
    // The port a service of the site listens on for the port setting `name`
    // (one of kPortSettings or kModulePorts): what the site wrote, else the
    // default. The
    // operator types it where a console asks for the service's port.
    int port(const char* name) const;

    // mrvtool on the installation, as the administrator (root) runs it.
    ToolRun mrvtool(const QStringList& arguments, const QByteArray& input = {}) const;
    // A camera the administrator adds (mrvtool cam add): an AXIS model whose
    // H.264 stream comes from the RTSP peer on loopback `rtspPort`, asked
    // with the camera's login `user` and `password` when given, with
    // `more` options of cam add (its recording folder ...); its code
    // (ref.cod), empty with error() when a step failed.
    QString addCamera(const QString& name, int rtspPort, const QString& user = {}, const QString& password = {},
                      const QStringList& more = {});
    // That RTSP peer's command (mrv::test::PeerProcess starts it and gives
    // its port): colour bars where the AXIS driver asks for its stream.
    static std::vector<std::string> cameraPeer();
    // The same, streaming the colour bars of the site's own RTSP peer (at the
    // path the AXIS driver asks), started at the first such camera.
    QString addCamera(const QString& name);
    // A folder a service writes (recordings): made, given to the suite's
    // user, and open to its group as the README tells the administrator.
    bool makeServiceFolder(const QString& path);

    // Writes the unit of `service` with its "-install" and reads it; false
    // with error() when a step fails.
    bool installService(const QString& service, ServiceUnit* unit = nullptr);
    // Starts the installed `service` as its unit runs it, after the units it
    // requires that do not run yet; null with error().
    QProcess* startService(const QString& service);
    // Starts a desktop program as the operator on the display; null with
    // error().
    QProcess* startDesktop(const QString& program, const QStringList& arguments = {});
    // The sound server of the operator's session (PulseAudio, found by the
    // programs in the session's runtime folder), its one output a null sink
    // whose monitor listen() records. Start it before the programs that
    // sound; false with error() when it cannot run here.
    bool startSoundServer();
    // What the operator's sound server plays, as it plays: 8000 16-bit mono
    // samples a second on the process's standard output (null with error()).
    // The caller reads and ends it.
    QProcess* listen();
    // Waits for a program the operator ended the program's own way (its
    // Close): true when it ended within kWindowWait with exit code 0. Its
    // end is then no fault; any other end is one, in faults() and finish().
    bool waitForEnd(const QProcess* process);
    // Kills the program as a crash does (SIGKILL to it alone: what it
    // started is left as the crash leaves it) and waits for its end, which
    // is then no fault; false when it did not run or did not end.
    bool kill(const QProcess* process);
    // Ends a desktop program as the operator's log-off (or the machine's
    // shutdown) ends it: SIGTERM, and its end awaited. The faults of its
    // ending (it did not end, or not with exit code 0); empty when none.
    QStringList logOff(const QProcess* process);
    // The program's standard output and error so far.
    QByteArray output(const QProcess* process) const;

    // Every fault so far: a sanitizer report, a program that ended by itself
    // or crashed, a text a program asked the catalogue for in vain. Empty
    // when none.
    QStringList faults() const;
    // Ends the desktop programs (SIGTERM, as a log-off does), then the
    // services (as a stop does), each with whatever it started, and returns
    // every fault, those of the ending included (exit codes, leaks).
    QStringList finish();

private:
    struct Started;
    bool prepare(const QString& binDir, int schema);
    bool setOwnPorts(bool withModule);
    int takePort(const char* name);
    bool makeOperator(const char* account);
    QProcess* startAs(const QString& name, const QStringList& setprivOptions, const QStringList& command,
                      const QProcessEnvironment& environment, int umask, bool desktop);
    QProcessEnvironment sanitizerEnvironment(QProcessEnvironment env, const QString& name) const;
    void end(Started& s, QStringList* faults);

    QTemporaryDir dir_;
    QString error_;
    std::unique_ptr<XDisplay> display_;
    QString lsanSuppressions_;
    std::vector<std::unique_ptr<Started>> started_;
    bool finished_ = false;
    Ports portsKind_ = Ports::Own;
    QHash<QString, int> ports_;
    // Held while the site lives: the lock files of its own ports, which no
    // other site running at the same time takes.
    std::vector<int> portLocks_;
    std::unique_ptr<mrv::test::PeerProcess> camera_;
    int cameraPort_ = 0;
};

} // namespace mrv::displaytest

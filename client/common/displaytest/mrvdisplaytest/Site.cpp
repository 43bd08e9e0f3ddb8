/*
 * Sets up a whole installation of the suite in a temporary folder and runs its services and
 * desktop programs there under their own accounts, on a private X display. The constructor goes
 * through the administrator's steps in prepare() and leaves the reason in error_ when one fails.
 * startService(), startDesktop() and startSoundServer() work out user, groups and environment and
 * hand them to startAs(), which records each process in started_. faults(), logOff() and finish()
 * read that list, the output files and the sanitizer reports to tell what went wrong. Services can
 * start only after prepare() has installed their units, and the port locks are held until
 * everything has ended.
 */
#include "mrvdisplaytest/Site.h"

#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/SiteLayout.h"
#include "mrv/platform/SuiteUser.h"
#include "mrv/test/TestPaths.h"

#include "LoopbackPort.h"

#include <mrv/test/PeerProcess.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <span>

namespace mrv::displaytest {

// One process begun by startAs(). The entry stays in started_ after the process has ended, so that
// its output can still be read and searched for faults.
struct Site::Started {
    QString name;
    std::unique_ptr<QProcess> process;
    // Path of the file that takes standard output and standard error together, not the text
    // itself.
    QString output;
    // True for the operator's programs: logOff() accepts only these, and finish() ends them before
    // the rest.
    bool desktop = false;
    // Set once the site has dealt with the end of the process, by end(), waitForEnd() or kill().
    // An entry that has stopped without it is reported as having ended by itself.
    bool ended = false;
};

namespace {

// The systemd words of an ExecStart or Environment line: blanks part them,
// double quotes hold blanks, a backslash escapes the next character, "%%"
// and "$$" stand for "%" and "$". False on an unclosed quote.
bool unitWords(const QString& line, QStringList* words)
{
    // For example, run "a b"c 5%% gives the three words run, a bc and 5%. Quotes only switch the
    // meaning of blanks and may stand in the middle of a word.
    QString word;
    // inWord is kept apart from word.isEmpty() so that a pair of quotes with nothing between them
    // still counts as a word.
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quoted && c.isSpace()) {
            if (inWord)
                *words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            // The escaped character is taken as it is, so an escaped quote does not open or close
            // anything. A backslash at the very end of the line has nothing to escape and stays a
            // backslash.
            word += line[++i];
        } else if ((c == QLatin1Char('%') || c == QLatin1Char('$')) && i + 1 < line.size() && line[i + 1] == c) {
            word += c;
            ++i;
        } else {
            word += c;
        }
    }
    if (inWord)
        *words << word;
    // Words found before an unclosed quote are in the list already, so a caller must look at the
    // result before using them.
    return !quoted;
}

// installService() has the units written here and startService() reads them back, so both go
// through this function for the folder.
QString unitDir(const QString& site) { return site + QStringLiteral("/units"); }

// The suite's programs and libraries as the site reaches them.
QString programsDir(const QString& site) { return site + QStringLiteral("/programs"); }

// The owner is set before the mode, and an unknown user gives false before anything is touched.
bool chownPath(const QString& path, const char* user, mode_t mode)
{
    const passwd* pw = ::getpwnam(user);
    const QByteArray p = QFile::encodeName(path);
    return pw && ::chown(p.constData(), pw->pw_uid, pw->pw_gid) == 0 && ::chmod(p.constData(), mode) == 0;
}

// Does not change the user itself: the command runs as whoever runs the test, which the
// constructor has checked to be root.
ToolRun runAsRoot(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    return runToEnd(p, program, arguments);
}

// The gids of the user's groups (its own and those naming it) and of
// `extra`, as setpriv takes them; empty when the user is unknown.
QString groupList(const QString& user, const QStringList& extra)
{
    const QByteArray name = user.toLocal8Bit();
    const passwd* pw = ::getpwnam(name.constData());
    if (!pw)
        return {};
    int count = 64;
    std::vector<gid_t> gids(static_cast<std::size_t>(count));
    // With more than 64 groups getgrouplist returns -1 and puts the number needed in count, so the
    // second call has room for all. In the good case count is the number found, and the resize
    // below cuts the unused rest.
    if (::getgrouplist(name.constData(), pw->pw_gid, gids.data(), &count) < 0) {
        gids.resize(static_cast<std::size_t>(count));
        ::getgrouplist(name.constData(), pw->pw_gid, gids.data(), &count);
    }
    gids.resize(static_cast<std::size_t>(count));
    // Extra groups the system does not know are left out without a word. A gid found twice, as the
    // user's own and as an extra, is written once by the loop below.
    for (const QString& g : extra)
        if (const group* gr = ::getgrnam(g.toLocal8Bit().constData()))
            gids.push_back(gr->gr_gid);
    QStringList out;
    for (gid_t g : gids)
        if (!out.contains(QString::number(g)))
            out << QString::number(g);
    return out.join(QLatin1Char(','));
}

// An account step (useradd, usermod) that another site running at the same
// time may hold the account files for: tried again for a while.
bool accountStep(const QStringList& command, const std::function<bool()>& done, QString* error)
{
    // The command is tried at least once, then every 200 ms until kWindowWait has passed.
    const QDeadlineTimer deadline(kWindowWait);
    for (;;) {
        const ToolRun r = runAsRoot(command.first(), command.mid(1));
        // A failed command is still a success when done() holds: another site may have made the
        // same account or membership between the caller's check and this call.
        if (r.exitCode == 0 || done())
            return true;
        if (deadline.hasExpired()) {
            *error = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + QString::fromLocal8Bit(r.err);
            return false;
        }
        QThread::msleep(200);
    }
}

// The primary group is compared first because the member list of a group normally does not name
// the users who have it as their primary one.
bool inGroup(const char* user, const char* groupName)
{
    const group* gr = ::getgrnam(groupName);
    const passwd* pw = ::getpwnam(user);
    if (!gr || !pw)
        return false;
    if (pw->pw_gid == gr->gr_gid)
        return true;
    for (char** m = gr->gr_mem; m && *m; ++m)
        if (std::strcmp(*m, user) == 0)
            return true;
    return false;
}

// The lines of a program's output that tell of a fault: a sanitizer's
// report that reached the output instead of its file, a missing text.
QStringList faultLines(const QByteArray& output)
{
    QStringList lines;
    for (const QByteArray& line : output.split('\n'))
        if (line.contains("mrvlang: text ") || line.contains("ERROR: AddressSanitizer") ||
            line.contains("ERROR: LeakSanitizer") || line.contains(": runtime error: "))
            lines << QString::fromLocal8Bit(line.trimmed());
    return lines;
}

// A file that cannot be opened reads as empty. For a unit that is enough, as readUnit() refuses a
// text without a command.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Reads the part of a unit file that startService() can act on; other sections and keys are passed
// over. False means a line without a key, a quote left open in [Service], a UMask that is not
// octal or no ExecStart. The unit is reset first but may be half filled on false.
bool readUnit(const QString& text, ServiceUnit* unit)
{
    *unit = ServiceUnit{};
    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            section = line;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Catches a line with no "=" at all and one that begins with it, so a key is never empty.
        if (eq <= 0)
            return false;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        QStringList words;
        if (section == QLatin1String("[Unit]") && key == QLatin1String("Requires")) {
            // The names lose their ".service" ending because started_ and the unit files are
            // looked up by the bare service name.
            for (QString w : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                unit->required << w.remove(QRegularExpression(QStringLiteral("\\.service$")));
            continue;
        }
        if (section != QLatin1String("[Service]"))
            continue;
        // Done for every key of the section, also those not used below, so an open quote anywhere
        // in [Service] refuses the whole unit. Repeated Environment and SupplementaryGroups lines
        // add up, while a later ExecStart replaces the earlier one.
        if (!unitWords(value, &words))
            return false;
        if (key == QLatin1String("ExecStart"))
            unit->command = words;
        else if (key == QLatin1String("User"))
            unit->user = value;
        else if (key == QLatin1String("Group"))
            unit->group = value;
        else if (key == QLatin1String("SupplementaryGroups"))
            unit->supplementaryGroups += words;
        else if (key == QLatin1String("Environment"))
            unit->environment += words;
        else if (key == QLatin1String("CapabilityBoundingSet"))
            unit->capabilities = words;
        else if (key == QLatin1String("AmbientCapabilities"))
            unit->ambientCapabilities = words;
        else if (key == QLatin1String("NoNewPrivileges"))
            unit->noNewPrivileges = value == QLatin1String("yes") || value == QLatin1String("true");
        else if (key == QLatin1String("UMask")) {
            bool ok = false;
            // Base 8, as umask values are written: 0027 becomes 23 decimal, which is the mask 027.
            unit->umask = value.toInt(&ok, 8);
            if (!ok)
                return false;
        }
    }
    return !unit->command.isEmpty();
}

// Making accounts, giving folders away and changing to other users all need root, so a test can
// ask this first.
bool Site::possible() { return ::geteuid() == 0; }

// Stops at the first step that fails and leaves the reason in error_; a test has to check that
// before it uses the site. The result of prepare() is not needed here, since its failures set
// error_ too.
Site::Site(const QString& binDir, QSize screen, int schema, Ports ports)
    : dir_(QStringLiteral("/tmp/mrv-site-XXXXXX")), portsKind_(ports)
{
    // The display first: it makes the application object QProcess wants.
    display_ = std::make_unique<XDisplay>(screen.width(), screen.height());
    if (!display_->error().isEmpty()) {
        error_ = display_->error();
        return;
    }
    if (!display_->startTray()) {
        error_ = display_->error();
        return;
    }
    if (!possible()) {
        error_ = QStringLiteral("a site makes system users: it needs root");
        return;
    }
    // QTemporaryDir makes its folder for the owner alone. With 0755 the service user and the
    // operator can pass through it to their own folders.
    if (!dir_.isValid() || ::chmod(QFile::encodeName(dir_.path()).constData(), 0755) != 0) {
        error_ = QStringLiteral("no site folder in /tmp");
        return;
    }
    prepare(binDir, schema);
}

Site::~Site()
{
    // A test that did not call finish() still has its programs ended here, but what finish() found
    // is dropped. Tests that care about faults call it themselves.
    if (!finished_)
        finish();
    // MRV_SITE_KEEP=1 keeps the folder to look into (outputs, reports).
    if (qEnvironmentVariableIsSet("MRV_SITE_KEEP")) {
        dir_.setAutoRemove(false);
        std::cerr << "site kept in " << dir_.path().toStdString() << std::endl;
    }
    // Closing the files gives up the locks. It comes after finish(), so no other site can take a
    // port while a program of this one may still be bound to it.
    for (int fd : portLocks_)
        ::close(fd);
}

// Given to the services, the desktop programs and mrvtool as MORVANE_HOME, so all work on the same
// database.
QString Site::home() const { return dir_.filePath(QStringLiteral("morvane")); }

QString Site::program(const QString& name) const
{
    return programsDir(dir_.path()) + QStringLiteral("/bin/") + name;
}

// The site's own port if one was taken for this setting, otherwise the default from the two
// tables, and 0 for a name that neither table has.
int Site::port(const char* name) const
{
    if (const auto own = ports_.constFind(QLatin1String(name)); own != ports_.constEnd())
        return *own;
    for (const auto table : {std::span<const PortSetting>(kPortSettings), std::span<const PortSetting>(kModulePorts)})
        for (const PortSetting& p : table)
            if (std::strcmp(p.name, name) == 0)
                return p.defaultPort;
    return 0;
}

int Site::takePort(const char* name)
{
    // A port is the site's while it holds the port's lock file: sites that
    // run at the same time each take other ports, and those the services
    // have not bound yet stay theirs. The ports lie below the kernel's
    // ephemeral range, where no outgoing connection takes them meanwhile.
    // The lock files lie with the system's, which a boot clears, not in the
    // temporary folder, which a test run leaves as it found it.
    const QString locks = QStringLiteral("/run/lock/mrv-site-ports");
    QDir().mkpath(locks);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The port is free at this moment only; the lock taken below is what keeps two sites from
        // choosing the same one.
        const int candidate = mrv::brennix::test::freeLoopbackPort();
        const QByteArray file = QFile::encodeName(locks + QLatin1Char('/') + QString::number(candidate));
        // O_CLOEXEC matters for the lock: a program that inherited the descriptor would hold the
        // lock on after the site had closed its own.
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        // LOCK_NB makes a port held by another site fail at once, and the loop tries the next
        // candidate instead of waiting for that site to end.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The descriptor is kept open for the life of the site, for the lock lasts as long as it
        // does. Only now is the port entered in ports_, where port() finds it.
        portLocks_.push_back(fd);
        ports_.insert(QLatin1String(name), candidate);
        return candidate;
    }
    error_ = QStringLiteral("no free port for %1").arg(QLatin1String(name));
    return 0;
}

bool Site::setOwnPorts(bool withModule)
{
    // README step 6: each setting in the database before the services start,
    // the virtual I/O module's ports through mrvtool.
    for (const PortSetting& setting : kPortSettings) {
        const int port = takePort(setting.name);
        if (port == 0)
            return false;
        // "insert or replace" also covers a database that already has a row for the setting.
        const QString sql = QStringLiteral("insert or replace into prms (nm, val) values ('%1', '%2')")
                                .arg(QLatin1String(setting.name))
                                .arg(port);
        const ToolRun r = mrvtool({QStringLiteral("db"), QStringLiteral("exec"), sql});
        if (r.exitCode != 0) {
            error_ = QStringLiteral("mrvtool db exec %1: %2").arg(sql, QString::fromLocal8Bit(r.err));
            return false;
        }
    }
    // A database of an older schema has no row of the module to move.
    if (!withModule)
        return true;
    // All the module's ports go into one mrvtool command as bare numbers, so the order of
    // kModulePorts is what gives each number its meaning.
    QStringList module{QStringLiteral("vzemb"), QStringLiteral("port")};
    for (const PortSetting& setting : kModulePorts) {
        const int port = takePort(setting.name);
        if (port == 0)
            return false;
        module << QString::number(port);
    }
    const ToolRun r = mrvtool(module);
    if (r.exitCode != 0) {
        error_ = QStringLiteral("mrvtool %1: %2").arg(module.join(QLatin1Char(' ')), QString::fromLocal8Bit(r.err));
        return false;
    }
    return true;
}

// Makes everything that must exist before the first program starts, but starts no service. The
// order counts: the database before the settings written into it, the programs before mrvtool and
// -install run from them, and the services' -install before the operators and folders that need
// the suite's user and group.
bool Site::prepare(const QString& binDir, int schema)
{
    // The build's programs and libraries, linked (copied where a link cannot
    // be made) into a folder every user may enter.
    const QString programs = programsDir(dir_.path());
    QDir().mkpath(programs);
    // The libraries are expected beside the programs: /build/bin leads to /build/lib. The path
    // comes back empty when that folder does not exist, and the loop skips it.
    const QString lib = QFileInfo(binDir + QStringLiteral("/../lib")).canonicalFilePath();
    for (const QString& from : {QFileInfo(binDir).canonicalFilePath(), lib}) {
        if (from.isEmpty())
            continue;
        // The last part of the path is kept, and program() and LD_LIBRARY_PATH count on it being
        // "bin" and "lib".
        const QString to = programs + QLatin1Char('/') + QFileInfo(from).fileName();
        // Hard links cost no space but cannot cross file systems, as when /tmp is a mount of its
        // own; then the files are copied.
        if (runAsRoot(QStringLiteral("cp"), {QStringLiteral("-al"), from, to}).exitCode != 0) {
            // What a failed attempt left has to go: with the target folder already there, cp would
            // put its copy inside it, as bin/bin.
            QDir(to).removeRecursively();
            const ToolRun copied = runAsRoot(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
            if (copied.exitCode != 0) {
                error_ = QStringLiteral("cannot copy %1: %2").arg(from, QString::fromLocal8Bit(copied.err));
                return false;
            }
        }
        ::chmod(QFile::encodeName(to).constData(), 0755);
    }
    ::chmod(QFile::encodeName(programs).constData(), 0755);
    // The leak suppressions of the libraries built without the sanitizers,
    // where every user reads them.
    const QString lsan = qEnvironmentVariable("LSAN_OPTIONS");
    for (const QString& option : lsan.split(QLatin1Char(':')))
        if (option.startsWith(QLatin1String("suppressions="))) {
            lsanSuppressions_ = dir_.filePath(QStringLiteral("lsan.supp"));
            // "suppressions=" is 13 characters long, so mid(13) is the path alone. The copy gets
            // its place in LSAN_OPTIONS from sanitizerEnvironment().
            QFile::copy(option.mid(13), lsanSuppressions_);
            ::chmod(QFile::encodeName(lsanSuppressions_).constData(), 0644);
        }

    // The administrator's steps (README, "Set up a site"): the installation
    // folder and its database, logins off, the site's own ports; the units
    // of the recording service the site runs (and of the one it requires),
    // whose -install makes the suite's user and gives it the data folders;
    // then the operator.
    const auto step = [&](const QStringList& arguments) {
        // Shared by the steps below: runs mrvtool on the site's installation and turns a non-zero
        // exit into error_.
        const ToolRun r = mrvtool(arguments);
        if (r.exitCode != 0)
            error_ = QStringLiteral("mrvtool %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(r.err));
        return r.exitCode == 0;
    };
    if (!step({"init"}) || !step({"db", "init"}))
        return false;
    // A negative schema means the current one, and the database from "db init" stays. Otherwise
    // the older one is made beside it and renamed over it; both lie in the same folder, so the
    // rename replaces the file in one step.
    if (schema >= 0) {
        // The database as an older build's "db init" left it.
        const QString live = home() + QStringLiteral("/vureda.ddd");
        const QString older = home() + QStringLiteral("/older.ddd");
        if (!step({"db", "init", "--schema", QString::number(schema), older}))
            return false;
        if (::rename(QFile::encodeName(older).constData(), QFile::encodeName(live).constData()) != 0) {
            error_ = QStringLiteral("cannot put the database of schema %1 in place").arg(schema);
            return false;
        }
    }
    if (!step({"user", "login", "off"}))
        return false;
    // README step 2: the disk monitor watches the recording disks named, and
    // a site has none of its own: never the machine's disks.
    if (!step({"db", "exec", "insert or replace into prms (nm, val) values ('DISKMONMOUNTS', '')"}))
        return false;
    // With other kinds of Ports nothing is taken or written, and port() answers with the defaults.
    if (portsKind_ == Ports::Own && !setOwnPorts(schema < 0))
        return false;
    QDir().mkpath(unitDir(dir_.path()));
    // Has to come before makeOperator(): useradd and usermod refuse a group that does not exist
    // yet.
    for (const QString& service : {QStringLiteral("brastel"), QStringLiteral("corrimar")})
        if (!installService(service))
            return false;
    for (const char* account : {kOperator, kOtherOperator})
        if (!makeOperator(account))
            return false;

    // The site's own folders: the sanitizers' reports (written by the
    // services' and the operator's programs), the operator's home, the
    // services' private temporary folder.
    const QString reports = dir_.filePath(QStringLiteral("reports"));
    const QString operatorHome = dir_.filePath(QStringLiteral("operator"));
    const QString serviceTmp = dir_.filePath(QStringLiteral("service-tmp"));
    // "output" is not given to any user: QProcess opens the log there while it is still root,
    // before setpriv changes the user.
    for (const QString& d : {reports, dir_.filePath(QStringLiteral("output")), operatorHome,
                             operatorHome + QStringLiteral("/run"), serviceTmp})
        QDir().mkpath(d);
    // The reports folder belongs to root and the suite's group with mode 01770. Service and
    // operator programs can both write there through the group, and the sticky bit keeps them from
    // removing each other's files.
    const group* suite = ::getgrnam(mrv::platform::kServiceUser);
    if (!suite || ::chown(QFile::encodeName(reports).constData(), 0, suite->gr_gid) != 0 ||
        ::chmod(QFile::encodeName(reports).constData(), 01770) != 0 || !chownPath(operatorHome, kOperator, 0700) ||
        !chownPath(operatorHome + QStringLiteral("/run"), kOperator, 0700) ||
        !chownPath(serviceTmp, mrv::platform::kServiceUser, 0700)) {
        error_ = QStringLiteral("cannot give the site's folders to their users");
        return false;
    }
    return true;
}

bool Site::makeOperator(const char* account)
{
    // As the README tells the administrator: an ordinary account in the
    // suite's group.
    const auto exists = [account] { return ::getpwnam(account) != nullptr; };
    // A new account gets the group at once. One that was there before is reused, and the usermod
    // step below adds only the membership, with --append so that its other groups stay.
    if (!exists() && !accountStep({QStringLiteral("useradd"), QStringLiteral("--create-home"), QStringLiteral("--groups"),
                                   QString::fromLatin1(kOperatorGroup), QString::fromLatin1(account)},
                                  exists, &error_))
        return false;
    const auto member = [account] { return inGroup(account, kOperatorGroup); };
    if (!member() && !accountStep({QStringLiteral("usermod"), QStringLiteral("--append"), QStringLiteral("--groups"),
                                   QString::fromLatin1(kOperatorGroup), QString::fromLatin1(account)},
                                  member, &error_))
        return false;
    const passwd* pw = ::getpwnam(account);
    // Programs are started under this account as an ordinary user; one with uid 0 would pass every
    // permission check and make the test worthless.
    if (!pw || pw->pw_uid == 0) {
        error_ = QStringLiteral("the account %1 is missing or root's").arg(QLatin1String(account));
        return false;
    }
    return true;
}

// Runs with the test's own rights, not the operator's, on the site's installation. `input` becomes
// the tool's standard input, which is how addCamera() hands over a password.
ToolRun Site::mrvtool(const QStringList& arguments, const QByteArray& input) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVANE_HOME"), home());
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), programsDir(dir_.path()) + QStringLiteral("/lib"));
    p.setProcessEnvironment(env);
    return runToEnd(p, program(QStringLiteral("mrvtool")), arguments, input);
}

std::vector<std::string> Site::cameraPeer()
{
    return {"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
            "/axis-media/media.amp=/still"};
}

// Returns the code of the new camera, or an empty string with the reason in error_. An empty user
// means no login, and the password is then ignored. `more` is placed after the fixed options and
// before the login.
QString Site::addCamera(const QString& name, int rtspPort, const QString& user, const QString& password,
                        const QStringList& more)
{
    // The peer's H.264 stream (type 5) over RTSP on the peer's port.
    QStringList add = QStringList{"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                                  "127.0.0.1", "--port", QString::number(rtspPort), "--rtsp-port",
                                  QString::number(rtspPort), "--stream", "5", "--name", name} +
                      more;
    // The password on standard input, as the tool takes it.
    if (!user.isEmpty())
        add << QStringLiteral("--user") << user << QStringLiteral("--password") << QStringLiteral("-");
    const ToolRun added = mrvtool(add, user.isEmpty() ? QByteArray() : password.toUtf8() + '\n');
    // From an output line ending in "code=7" this takes "7": first what follows "code=", then only
    // up to the end of that line. With no "code=" in the output the result is empty and counts as
    // a failure.
    const QString code = QString::fromLocal8Bit(added.out).section(QStringLiteral("code="), 1).section('\n', 0, 0);
    if (added.exitCode != 0 || code.isEmpty()) {
        error_ = QStringLiteral("mrvtool cam add %1: %2").arg(name, QString::fromLocal8Bit(added.err));
        return {};
    }
    return code;
}

// All cameras added this way share one peer, started with the first of them. A peer that failed to
// start is not tried again, so later calls fail in the same way.
QString Site::addCamera(const QString& name)
{
    if (!camera_) {
        camera_ = std::make_unique<mrv::test::PeerProcess>();
        cameraPort_ = camera_->start(cameraPeer());
    }
    if (cameraPort_ <= 0) {
        error_ = QStringLiteral("the RTSP camera peer did not start");
        return {};
    }
    return addCamera(name, cameraPort_);
}

// "install -d" makes the folder and sets its owner, group and mode in one command. The account
// must exist, so prepare() has to have run; a failure shows only in the result.
bool Site::makeServiceFolder(const QString& path)
{
    return runAsRoot(QStringLiteral("install"), {QStringLiteral("-d"), QStringLiteral("-o"), QStringLiteral("morvane"),
                                                 QStringLiteral("-g"), QStringLiteral("morvane"), QStringLiteral("-m"),
                                                 QStringLiteral("0770"), path})
               .exitCode == 0;
}

// Reads the unit back right after it was written, so one that cannot be used is reported here and
// not at the first start. `unit` may be null, and is filled only on success.
bool Site::installService(const QString& service, ServiceUnit* unit)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVANE_HOME"), home());
    // Without systemd the unit goes to a folder of the administrator's.
    env.insert(QStringLiteral("MORVANE_UNIT_DIR"), unitDir(dir_.path()));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), programsDir(dir_.path()) + QStringLiteral("/lib"));
    const ToolRun r = runAsRoot(program(service), {QStringLiteral("-install")}, env);
    if (r.exitCode != 0) {
        error_ = QStringLiteral("%1 -install: %2%3").arg(service, QString::fromLocal8Bit(r.out), QString::fromLocal8Bit(r.err));
        return false;
    }
    ServiceUnit read;
    const QString file = unitDir(dir_.path()) + QLatin1Char('/') + service + QStringLiteral(".service");
    if (!readUnit(QString::fromUtf8(readAll(file)), &read)) {
        error_ = QStringLiteral("%1 -install wrote no unit that can be read (%2)").arg(service, file);
        return false;
    }
    if (unit)
        *unit = read;
    return true;
}

// The services and desktop programs get an environment built from nothing, so the test's sanitizer
// options have to be carried over here. Each program's reports then go to files in "reports" that
// begin with its name, where faults() collects them.
QProcessEnvironment Site::sanitizerEnvironment(QProcessEnvironment env, const QString& name) const
{
    const QString log = dir_.filePath(QStringLiteral("reports/")) + name;
    // The X libraries' counted strings trip the strict string checks (see
    // XDisplay::environment).
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (env.contains(QStringLiteral("DISPLAY")))
        asan.replace(QLatin1String("strict_string_checks=1"), QLatin1String("strict_string_checks=0"));
    // The log path goes last, after any options the test has: detect_leaks=1 becomes
    // detect_leaks=1:log_path= and the path. A later option wins, so a log_path set outside does
    // not lead the report elsewhere.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("log_path=") + log);
    const QString ubsan = qEnvironmentVariable("UBSAN_OPTIONS");
    env.insert(QStringLiteral("UBSAN_OPTIONS"),
               (ubsan.isEmpty() ? QString() : ubsan + QLatin1Char(':')) + QStringLiteral("log_path=") + log);
    if (!lsanSuppressions_.isEmpty())
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=%1:print_suppressions=0").arg(lsanSuppressions_));
    return env;
}

// Every process that the site has to watch and end is started here, under setpriv. The pointer
// returned belongs to started_ and stays good for the life of the site; the caller must not delete
// it. Null means that setpriv itself could not be started.
QProcess* Site::startAs(const QString& name, const QStringList& setprivOptions, const QStringList& command,
                        const QProcessEnvironment& environment, int umask, bool desktop)
{
    auto s = std::make_unique<Started>();
    s->name = name;
    s->desktop = desktop;
    // The number is the count of entries so far, so a service started twice does not overwrite its
    // first log: brastel started first writes brastel.0.log, and again after one other program
    // brastel.2.log.
    s->output = dir_.filePath(QStringLiteral("output/%1.%2.log").arg(name).arg(started_.size()));
    s->process = std::make_unique<QProcess>();
    QProcess& p = *s->process;
    p.setProcessEnvironment(sanitizerEnvironment(environment, name));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(s->output);
    // A program that reads its input finds the end at once instead of waiting for the terminal of
    // the test.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(desktop ? dir_.filePath(QStringLiteral("operator")) : QStringLiteral("/"));
    // A process group of its own (so whatever it starts ends with it) and
    // the unit's or the session's umask; setpriv ends it with the test.
    p.setChildProcessModifier([umask] {
        ::setsid();
        ::umask(static_cast<mode_t>(umask));
    });
    // setpriv replaces itself with the command, so processId() is the program's own id, and
    // through setsid also that of its process group. "--" keeps the program's options from being
    // read as setpriv's.
    p.start(QStringLiteral("setpriv"),
            setprivOptions + QStringList{QStringLiteral("--pdeathsig=SIGKILL"), QStringLiteral("--")} + command);
    // Tells only that setpriv runs. If it then cannot change the user or find the program, the
    // entry shows up in faults() as one that ended by itself, with setpriv's message in the log.
    if (!p.waitForStarted(60000)) {
        error_ = QStringLiteral("setpriv does not start %1: %2").arg(name, p.errorString());
        return nullptr;
    }
    started_.push_back(std::move(s));
    return &p;
}

// Turns the installed unit into a setpriv command with the same user, groups, capabilities, umask
// and variables. It returns once the process has been started, not once the service answers, so a
// test has to wait for that itself.
QProcess* Site::startService(const QString& service)
{
    ServiceUnit unit;
    const QString file = unitDir(dir_.path()) + QLatin1Char('/') + service + QStringLiteral(".service");
    if (!readUnit(QString::fromUtf8(readAll(file)), &unit)) {
        error_ = QStringLiteral("%1 has no unit: install it first").arg(service);
        return nullptr;
    }
    // The units it requires first, unless they run already.
    for (const QString& required : unit.required) {
        // An entry counts as running only if the site has not ended it and its process has not
        // stopped. An earlier run that is over leads to a new start.
        const bool running = std::any_of(started_.begin(), started_.end(), [&](const auto& s) {
            return s->name == required && !s->ended && s->process->state() != QProcess::NotRunning;
        });
        if (!running && !startService(required))
            return nullptr;
    }
    const QString groups = groupList(unit.user, unit.supplementaryGroups);
    const auto capabilityList = [](const QStringList& names) {
        // Begins by dropping everything and then adds the names: CAP_NET_RAW becomes
        // "-all,+net_raw", and an empty list is plain "-all". The kernel accepts an ambient
        // capability only if it is inheritable too, which is why the ambient list also fills
        // --inh-caps.
        QStringList caps{QStringLiteral("-all")};
        for (const QString& c : names)
            caps << QLatin1Char('+') + c.toLower().remove(QLatin1String("cap_"));
        return caps.join(QLatin1Char(','));
    };
    // As the README starts a unit where systemd does not run.
    QStringList options{QStringLiteral("--reuid=") + unit.user, QStringLiteral("--regid=") + unit.group,
                        groups.isEmpty() ? QStringLiteral("--clear-groups") : QStringLiteral("--groups=") + groups,
                        QStringLiteral("--inh-caps=") + capabilityList(unit.ambientCapabilities),
                        QStringLiteral("--bounding-set=") + capabilityList(unit.capabilities)};
    if (!unit.ambientCapabilities.isEmpty())
        options << QStringLiteral("--ambient-caps=") + capabilityList(unit.ambientCapabilities);
    if (unit.noNewPrivileges)
        options << QStringLiteral("--no-new-privs");
    // What systemd gives a service: its user's names, a plain path, the
    // unit's variables; the private temporary folder is the site's.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("USER"), unit.user);
    env.insert(QStringLiteral("LOGNAME"), unit.user);
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/usr/sbin/nologin"));
    env.insert(QStringLiteral("TMPDIR"), dir_.filePath(QStringLiteral("service-tmp")));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), programsDir(dir_.path()) + QStringLiteral("/lib"));
    // Put in last, so the unit's own variables win over those above. Only the first "=" parts name
    // and value: A=b=c sets A to b=c.
    for (const QString& v : unit.environment)
        env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
    return startAs(service, options, unit.command, env, unit.umask, false);
}

// Runs one of the suite's programs as the first operator account on the site's display. The group
// is given by the account's name, so a group of that name must exist; --init-groups adds the
// memberships, among them the suite's group that makeOperator() arranged.
QProcess* Site::startDesktop(const QString& name, const QStringList& arguments)
{
    // The operator's session: the account's own groups, a desktop umask, the
    // installation named as the README tells the operator.
    const QString operatorHome = dir_.filePath(QStringLiteral("operator"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("USER"), QString::fromLatin1(kOperator));
    env.insert(QStringLiteral("LOGNAME"), QString::fromLatin1(kOperator));
    env.insert(QStringLiteral("HOME"), operatorHome);
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), operatorHome + QStringLiteral("/run"));
    env.insert(QStringLiteral("MORVANE_HOME"), home());
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), programsDir(dir_.path()) + QStringLiteral("/lib"));
    const QStringList options{QStringLiteral("--reuid=") + QString::fromLatin1(kOperator),
                              QStringLiteral("--regid=") + QString::fromLatin1(kOperator), QStringLiteral("--init-groups")};
    return startAs(name, options, QStringList{program(name)} + arguments, display_->environment(env), 0022, true);
}

// Runs a PulseAudio server for the operator whose only output is a null sink named "speaker";
// listen() records what is played to it. The socket lies in the same XDG_RUNTIME_DIR that
// startDesktop() gives its programs, so they find the server there.
bool Site::startSoundServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
        error_ = QStringLiteral("the sound server is not installed (package pulseaudio)");
        return false;
    }
    const QString operatorHome = dir_.filePath(QStringLiteral("operator"));
    const QString script = operatorHome + QStringLiteral("/sound.pa");
    {
        // The inner block closes the file, and so writes it out, before the server is started to
        // read it.
        QFile pa(script);
        if (!pa.open(QIODevice::WriteOnly) ||
            pa.write("load-module module-native-protocol-unix auth-anonymous=1\n"
                     "load-module module-null-sink sink_name=speaker\n"
                     "set-default-sink speaker\n") < 0) {
            error_ = QStringLiteral("cannot write ") + script;
            return false;
        }
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), operatorHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), operatorHome + QStringLiteral("/run"));
    const QStringList options{QStringLiteral("--reuid=") + QString::fromLatin1(kOperator),
                              QStringLiteral("--regid=") + QString::fromLatin1(kOperator), QStringLiteral("--init-groups")};
    // Started with desktop false: logOff() does not accept it, and finish() ends it after the
    // operator's programs that may still be playing. It must not stop when idle, hence the exit
    // time of -1.
    const QProcess* server =
        startAs(QStringLiteral("pulseaudio"), options,
                {QStringLiteral("pulseaudio"), QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                 QStringLiteral("--log-target=stderr"), QStringLiteral("-F"), script},
                env, 0077, false);
    if (!server)
        return false;
    const QString socket = operatorHome + QStringLiteral("/run/pulse/native");
    const QDeadlineTimer deadline(kWindowWait);
    // The server is usable once its socket exists, not as soon as the process runs.
    while (!QFileInfo::exists(socket)) {
        if (deadline.hasExpired() || server->state() != QProcess::Running) {
            error_ = QStringLiteral("the sound server did not start: ") + QString::fromUtf8(output(server));
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// Records the "speaker" sink as raw 16-bit mono samples at 8000 a second, so 16000 bytes for each
// second of sound. startSoundServer() must have run. The process is not in started_: the caller
// owns it, reads from it, ends it and deletes it.
QProcess* Site::listen()
{
    auto* p = new QProcess;
    p->setProgram(QStringLiteral("parec"));
    p->setArguments({QStringLiteral("--server=unix:") + dir_.filePath(QStringLiteral("operator/run/pulse/native")),
                     QStringLiteral("--device=speaker.monitor"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"), QStringLiteral("--raw")});
    p->start();
    if (!p->waitForStarted(60000)) {
        error_ = QStringLiteral("parec does not start (package pulseaudio-utils): ") + p->errorString();
        delete p;
        return nullptr;
    }
    return p;
}

// Reads the log file, so it works while the program runs and after it has ended. A process that is
// not in started_ gives an empty result.
QByteArray Site::output(const QProcess* process) const
{
    for (const auto& s : started_)
        if (s->process.get() == process)
            return readAll(s->output);
    return {};
}

// For a program expected to finish by itself. True only for a normal exit with code 0, and then
// the entry is marked as ended so that finish() does not report it. After false it stays unmarked
// and is judged later by faults() or end().
bool Site::waitForEnd(const QProcess* process)
{
    for (auto& s : started_) {
        if (s->process.get() != process)
            continue;
        QProcess& p = *s->process;
        // waitForFinished() also returns false for a process that had finished before the call, so
        // the state decides whether time really ran out.
        if (!p.waitForFinished(static_cast<int>(std::chrono::milliseconds(kWindowWait).count())) &&
            p.state() != QProcess::NotRunning)
            return false;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
        s->ended = true;
        if (const pid_t group = static_cast<pid_t>(p.processId()); group > 0)
            ::kill(-group, SIGKILL); // whatever it started and left behind
        return true;
    }
    return false;
}

// Ends a program without giving it a chance to clean up, and marks the entry so that the sudden
// end is not counted as a fault. False if it is unknown, has already stopped or does not end in
// time.
bool Site::kill(const QProcess* process)
{
    for (auto& s : started_) {
        if (s->process.get() != process)
            continue;
        QProcess& p = *s->process;
        if (s->ended || p.state() == QProcess::NotRunning || ::kill(static_cast<pid_t>(p.processId()), SIGKILL) != 0)
            return false;
        if (!p.waitForFinished(static_cast<int>(std::chrono::milliseconds(kWindowWait).count())))
            return false;
        s->ended = true;
        return true;
    }
    return false;
}

// Ends one desktop program by SIGTERM and returns what was wrong with that; an empty list means
// that it exited with code 0. A service or an unknown process gives a message instead and is left
// running.
QStringList Site::logOff(const QProcess* process)
{
    QStringList found;
    for (auto& s : started_)
        if (s->process.get() == process && s->desktop) {
            end(*s, &found);
            return found;
        }
    return {QStringLiteral("no such desktop program")};
}

// Can be called at any time and ends nothing. Findings are not remembered, so a later call, and
// finish() too, lists them again.
QStringList Site::faults() const
{
    QStringList found;
    for (const auto& s : started_) {
        QProcess& p = *s->process;
        // waitForFinished(0) makes QProcess notice an exit although no event loop runs; it returns
        // false for one already noticed, which the state then shows. Only the last 2000 bytes of
        // output are quoted, where the reason for an end usually stands.
        if (!s->ended && (p.waitForFinished(0) || p.state() == QProcess::NotRunning))
            found << QStringLiteral("%1 ended by itself (%2 %3): %4")
                         .arg(s->name,
                              p.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed, signal")
                                                                    : QStringLiteral("exit code"))
                         .arg(p.exitCode())
                         .arg(QString::fromLocal8Bit(readAll(s->output).right(2000)));
        for (const QString& line : faultLines(readAll(s->output)))
            found << s->name + QStringLiteral(": ") + line;
    }
    // Any file in this folder is a finding, whichever program wrote it; the first 6000 bytes of
    // each are quoted.
    const QDir reports(dir_.filePath(QStringLiteral("reports")));
    for (const QString& file : reports.entryList(QDir::Files, QDir::Name))
        found << QStringLiteral("sanitizer report %1:\n%2")
                     .arg(file, QString::fromLocal8Bit(readAll(reports.filePath(file)).left(6000)));
    return found;
}

// Asks a program to end by SIGTERM and adds a fault if it had stopped before, does not obey in
// time, or ends with anything but code 0. An entry already marked as ended is left alone, so
// repeated calls do no harm.
void Site::end(Started& s, QStringList* faults)
{
    if (s.ended)
        return;
    // Marked before the wait, so that faults(), which finish() calls next, does not report the
    // same end as one the program made by itself.
    s.ended = true;
    QProcess& p = *s.process;
    // Read now because QProcess forgets the id once the process has ended. It is 0 if that has
    // happened already, and a kill with 0 would reach the test's own process group, hence the
    // check before the last one.
    const pid_t group = static_cast<pid_t>(p.processId());
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(0)) {
        ::kill(group, SIGTERM);
        // SIGTERM went to the program alone, so it can end its own children in order. Only when
        // the time is up does SIGKILL go to the whole group.
        if (!p.waitForFinished(static_cast<int>(std::chrono::milliseconds(kWindowWait).count()))) {
            ::kill(-group, SIGKILL);
            p.waitForFinished(30000);
            *faults << s.name + QStringLiteral(" did not end on SIGTERM");
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *faults << QStringLiteral("%1 ended on SIGTERM with %2 %3: %4")
                           .arg(s.name,
                                p.exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                                      : QStringLiteral("exit code"))
                           .arg(p.exitCode())
                           .arg(QString::fromLocal8Bit(readAll(s.output).right(2000)));
        }
    } else {
        *faults << QStringLiteral("%1 ended by itself (exit code %2): %3")
                       .arg(s.name)
                       .arg(p.exitCode())
                       .arg(QString::fromLocal8Bit(readAll(s.output).right(2000)));
    }
    // Whatever it started and left behind.
    if (group > 0)
        ::kill(-group, SIGKILL);
}

// Ends all programs and returns every fault found, including those of programs that ended earlier;
// an empty list is a good run. finished_ keeps the destructor from doing it again.
QStringList Site::finish()
{
    finished_ = true;
    QStringList found;
    // The operator's programs go first, so that none of them sees its service disappear and logs
    // an error or exits badly because of it.
    for (bool desktop : {true, false})
        for (auto& s : started_)
            if (s->desktop == desktop)
                end(*s, &found);
    // Only after the ends, as a leak report is written when a program exits.
    found += faults();
    // Whatever the services and programs did, each shared folder keeps the
    // mode the set-up gave it and stays root's or the suite's: no program
    // lowers one nor makes one its own.
    const auto suite = mrv::platform::suiteUser();
    for (const auto& folder : mrv::platform::siteLayout()) {
        const QString path = home() + QLatin1Char('/') + QString::fromStdString(folder.relative);
        struct stat st{};
        // lstat does not follow links, so a link put in the place of a folder is seen as such and
        // fails the directory check below.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue; // made by nobody yet
        // The mask 07777 takes in the set-id and sticky bits: 2770 and 0770 count as different
        // modes. If the suite's user does not exist, root is the only owner accepted.
        if (!S_ISDIR(st.st_mode) || (st.st_mode & 07777) != folder.mode ||
            (st.st_uid != 0 && (!suite || st.st_uid != *suite)))
            found << QStringLiteral("the shared folder %1 has mode %2 and owner %3; the set-up gives it mode %4, "
                                    "owned by root or the suite's user")
                         .arg(path, QString::number(st.st_mode & 07777, 8),
                              QString::fromStdString(mrv::platform::userName(st.st_uid)),
                              QString::number(folder.mode, 8));
    }
    return found;
}

} // namespace mrv::displaytest

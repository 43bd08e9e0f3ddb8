/*
 * Puts a converted database in the live one's place while the suite is stopped, then starts the
 * suite again. run() takes the steps in order: close the programs, stop the services, save the
 * live file if wanted, replace it, restart. The two stopping steps record in mask_ what they acted
 * on, and startAgain() works from that mask alone. A step that fails reports through the session
 * and returns false, which skips the later steps but not the restart.
 */
#include "Activation.h"

#include "CDBUpdater.h"
#include "ImportSession.h"

#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/DatabaseUseLock.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SuiteServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

namespace mrv::wyncott {
namespace {

using platform::ServiceControl;

// The program id a main window carries and the bit it sets in the stop mask.
unsigned programBit(int appId)
{
    // The bits do not follow the ids throughout: id 5 gives 32 and id 6 gives 16. An unknown id
    // gives 0, so that program is closed but leaves no mark in the mask.
    switch (appId) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    case 5: return 32;
    case 6: return 16;
    default: return 0;
    }
}

bool sameFile(const QString& a, const QString& b)
{
    // Compares device and inode, so a link or another spelling of the path is recognised as the
    // same file. A path that does not exist equals nothing, which lets a new backup file through.
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

std::vector<Activation::Service> Activation::services()
{
    // The bit of each service in the mask of what was stopped.
    static const unsigned bits[] = {0x40, 0x80, 0x800, 0x200, 0x400, 0x1000, 0x2000, 0x4000, 0x8000};
    std::vector<Service> out;
    std::size_t i = 0;
    for (const platform::SuiteService& service : platform::suiteServices())
        {
        // Bits are paired with services by position, so the table must keep the order of
        // suiteServices(). A service past the ninth gets 0 and would not be started again.
        out.push_back({service.serviceName, QString::fromLatin1(service.unit), i < std::size(bits) ? bits[i] : 0u});
        ++i;
    }
    return out;
}

bool Activation::closePrograms(ImportSession& s)
{
    s.addLine(false, 482);
    for (const platform::AppRegistry::Entry& app : platform::AppRegistry::list()) {
        // This program is itself in the registry's reach and must not close itself.
        if (app.pid == ::getpid() || app.appId == 0)
            continue;
        // Set before the attempt, so a program that does not close in time is in the mask too;
        // stopServices() sets its bit only after a successful stop.
        mask_ |= programBit(app.appId);
        if (!platform::AppRegistry::close(app.pid, waitForEach)) {
            s.addLine(true, 484);
            return false;
        }
    }
    s.addLine(false, 483);
    return true;
}

bool Activation::stopServices(ImportSession& s)
{
    s.addLine(false, 485);
    for (const Service& service : services()) {
        const std::string unit = service.unit.toStdString();
        const ServiceControl::State state = ServiceControl::query(unit);
        if (state == ServiceControl::State::NotInstalled || state == ServiceControl::State::Stopped)
            continue;
        std::string error;
        // A service that is neither stopped nor running, such as one in between, counts as a
        // failure without a stop being tried.
        if (state != ServiceControl::State::Running || !ServiceControl::stop(unit, waitForEach, &error)) {
            s.addLine(true, 487, service.unit);
            return false;
        }
        mask_ |= service.bit;
    }
    s.addLine(false, 486);
    return true;
}

void Activation::startAgain(ImportSession& s)
{
    // 0xFFC0 takes in all nine service bits, 0x40 to 0x8000; the programs' bits lie below it.
    if (mask_ & 0xFFC0) {
        s.addLine(false, 491);
        bool ok = true;
        for (const Service& service : services()) {
            if (!(mask_ & service.bit))
                continue;
            std::string error;
            if (!ServiceControl::start(service.unit.toStdString(), &error)) {
                s.addLine(true, 493, service.unit);
                ok = false;
                break;
            }
        }
        if (ok)
            s.addLine(false, 492);
    }
    if (mask_ & 0x1F) {
        s.addLine(false, 488);
        const QDir folder(programFolder.isEmpty()
                              ? QString::fromStdString(platform::InstallationFolder::executableDir().string())
                              : programFolder);
        // Only these three are started. A mask of 9 (1 + 8) starts caldrix and kelsant.
        static const struct {
            unsigned bit;
            const char* program;
        } programs[] = {{1, "caldrix"}, {8, "kelsant"}, {16, "brisholm"}};
        for (const auto& p : programs) {
            const QString file = folder.filePath(QString::fromLatin1(p.program));
            if ((mask_ & p.bit) && QFileInfo(file).isExecutable())
                QProcess::startDetached(file, {}, folder.path());
        }
        s.addLine(false, 489);
    }
}

bool Activation::backup(ImportSession& s)
{
    s.addLine(false, 476);
    const QString file = chooseBackupFile();
    // Choosing no file is not a failure: the activation goes on without a backup.
    if (file.isEmpty())
        return true;
    QString error;
    // Saving over the live database or the converted copy would lose it.
    if (sameFile(file, s.liveDatabase()) || sameFile(file, s.convertedCopy())) {
        s.addLine(true, 477, file);
        return false;
    }
    if (!ulvestad::CDBUpdater::CompactDatabase(s.liveDatabase(), file, &error)) {
        s.addLine(true, 477, error);
        return false;
    }
    s.addLine(false, 478);
    return true;
}

bool Activation::replace(ImportSession& s)
{
    s.addLine(false, 479);
    platform::DatabaseUseLock inUse;
    std::string busy;
    // Waits at most two seconds for other users of the database to let go; until then the live
    // file is untouched.
    if (!inUse.acquire(QFile::encodeName(s.liveDatabase()).toStdString(), platform::FileShareLock::Mode::Exclusive,
                       std::chrono::milliseconds(2000), &busy)) {
        s.addLine(true, 480, s.liveDatabase());
        return false;
    }
    QString error;
    if (!ulvestad::CDBUpdater::CompactDatabase(s.convertedCopy(), s.liveDatabase(), &error)) {
        s.addLine(true, 480, error);
        return false;
    }
    inUse.release();
    // Reached only after the replacement succeeded, so a failed one leaves the converted copy in
    // place for another try.
    QFile::remove(s.convertedCopy());
    s.addLine(false, 481);
    return true;
}

bool Activation::run(ImportSession& s)
{
    mask_ = 0;
    bool ok = closePrograms(s) && stopServices(s);
    if (ok && askBackup())
        ok = backup(s);
    ok = ok && replace(s);
    // Runs whatever ok says, so that a failure halfway through the stopping still brings back what
    // was already stopped.
    startAgain(s);
    return ok;
}

} // namespace mrv::wyncott

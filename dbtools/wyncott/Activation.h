#pragma once
// The activation of a converted database: the suite's desktop programs are
// closed (AppRegistry) and its services stopped (ServiceControl), each
// waited for; the live database may first be saved to a file of the user's
// choice; with the database-use lock held exclusively, a compacted copy of
// the converted database takes the live file's place by rename (the live
// file stays whole until then). Whatever was stopped is started again, also
// when a step fails.
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace mrv::wyncott {

class ImportSession;

class Activation {
public:
    // A service of the suite: the name it was known by, the unit that runs
    // it now, its bit in the stop mask.
    struct Service {
        const char* serviceName;
        QString unit;
        unsigned bit;
    };
    // The nine services in the order they are stopped.
    static std::vector<Service> services();

    // Asked before the replacement: save the live database first?
    std::function<bool()> askBackup = [] { return false; };
    // The file to save it into; empty: none.
    std::function<QString()> chooseBackupFile = [] { return QString(); };
    // Folder of the programs started again (default: beside this program).
    QString programFolder;
    std::chrono::milliseconds waitForEach{std::chrono::seconds(20)};

    // Runs the whole activation for `session`; true when the live database
    // was replaced.
    bool run(ImportSession& session);

    unsigned stopMask() const { return mask_; }

private:
    bool closePrograms(ImportSession& s);
    bool stopServices(ImportSession& s);
    void startAgain(ImportSession& s);
    bool backup(ImportSession& s);
    bool replace(ImportSession& s);

    unsigned mask_ = 0;
};

} // namespace mrv::wyncott

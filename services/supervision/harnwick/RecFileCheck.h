#pragma once
// The recording file probe's pass: recordings on the drives that no recs row
// knows. Every drive (MonitorDrives) is walked depth first on its own file
// system: entries whose names begin with "." (hidden) are left out, symbolic
// links are never followed (nor counted as files), another mount inside a
// drive is not entered. In each folder, files are judged by name alone:
//  - "<name>.dsc" is a recording when "<name>.hhh" or a later section's
//    index "<name>.h" + up to five characters lies beside it;
//  - "<name>.hhh" with "<name>.dat" and no "<name>.dsc" is an older
//    recording without descriptor (one with a descriptor counts through it);
// names compared without case, "<name>" being the text before the first ".".
// A recording is known when any recs row (id > -1) has a file of the same
// base name, wherever it lies (recordings moved to another disk stay
// known); the base names of the rows are held in a hash set, read once at
// the start of the pass. Each unknown recording is reported (603) and counts
// as a failure. The pass reads names only, never a file's contents.
#include "MonitorFrame.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

namespace mrv::harnwick {

inline constexpr int kTextOrphan = 603;
inline constexpr quint8 kOrphanKind = 4;

class RecFileCheck {
public:
    explicit RecFileCheck(mrv::monitor::MonitorFrame& frame) : frame_(frame) {}

    // CheckRecFiles: the known names, then every drive.
    void Run();
    // "<count>$<folder><name>$..." of the reported recordings; empty when
    // none was reported.
    QString Summary() const;
    const QStringList& orphans() const { return orphans_; }
    // Base name of a stored recording path (after the last "\", else the
    // last "/", up to the first "."); empty without a separator.
    static QString BaseName(const QString& stored);

private:
    bool loadKnownNames();
    void findFiles(const std::string& folder, unsigned long device);
    void checkFileDB(const std::string& folder, const std::string& base);

    mrv::monitor::MonitorFrame& frame_;
    QSet<QString> known_; // base names in lower case
    QStringList orphans_;
};

} // namespace mrv::harnwick

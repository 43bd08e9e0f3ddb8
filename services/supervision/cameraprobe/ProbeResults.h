#pragma once
// The result list of a probe run ("<cod>@<name>@OK|ERROR" per camera) and
// its summary.
#include "ProbeCamera.h"

#include <QString>
#include <QStringList>

namespace mrv::monitor {

// The result list of a run and its summary.
class ProbeResults {
public:
    void reset() { entries_ = QStringList{QStringLiteral("-")}; }
    void add(const ProbeCamera& camera, bool ok);
    // "<failures>$<entry>$...$" (ending with "$"), empty when no camera was
    // checked.
    QString summary(int failures) const;

private:
    QStringList entries_{QStringLiteral("-")};
};

} // namespace mrv::monitor

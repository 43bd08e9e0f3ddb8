#pragma once
// What the camera probes share: a camera record and its driver made ready
// the way every probe talks to a camera (the driver of the record's make in
// upper case, its model's settings, direct and without the remote proxy,
// then the record's address, ports, login, channel and options), the text
// an HTML error page carries in its title, and the run's result list
// ("<cod>@<name>@OK|ERROR" per camera; names with the separators blanked).
#include "MonitorFrame.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace mrv::brennix {
class C_DBCam;
class C_DBConnection;
}
namespace mrv::quillon {
class C_Cam;
}
namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::monitor {

// The kind of a camera's check reports.
inline constexpr quint8 kCameraKind = 6;

struct ProbeCamera {
    ProbeCamera();
    ~ProbeCamera();
    ProbeCamera(ProbeCamera&&) noexcept;
    ProbeCamera& operator=(ProbeCamera&&) noexcept;

    std::unique_ptr<mrv::brennix::C_DBCam> record;
    std::unique_ptr<mrv::quillon::C_Cam> driver;

    qint16 cod() const;
    // The name as summaries and code texts hold it.
    QString name() const;
    // "<cod>$<name>": the code text of the camera's reports.
    QString key() const;
};

// Loads camera `cod` on `db` and makes its driver; throws
// std::runtime_error when the camera cannot be loaded.
ProbeCamera PrepareCamera(mrv::brennix::C_DBConnection& db, qint16 cod);

// Points the query control at a camera: a cancelled request before, the
// control's make number for the driver's make, the relay when the record
// goes through it.
void AimQuery(mrv::falloway::CCamQuery& query, const ProbeCamera& camera, const QString& dispatcher);

// The text of an answer's HTML title (first "<TITLE>" to the next
// "</TITLE>", any case) after its first blank ("401 Unauthorized" gives
// "Unauthorized"); empty when there is no title or it is empty.
QString HtmlTitleText(const QString& answer);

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

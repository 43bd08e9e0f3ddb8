#pragma once
// The on-demand run request: the operator ticks health monitors and the
// supervision service of this machine runs them at once. The request is the
// 50-byte record of tmp/sup_pipe.bin (the monitor numbers joined by "#",
// zero bytes after them) and the event "Global\launchproc", set while a
// request waits for the service.
#include "mrv/platform/ServiceControl.h"

#include <QByteArray>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace mrv::ombrisk {

class frmOnLine : public QDialog {
    Q_OBJECT
public:
    explicit frmOnLine(QWidget* parent = nullptr);
    ~frmOnLine() override;

    // The record of a request for these monitor numbers.
    static QByteArray Record(const QList<int>& monitors);
    // The request file.
    static QString RequestFile();

    // The supervision service's state as its service control tells it
    // (tests may replace it).
    static std::function<mrv::platform::ServiceControl::State()>& stateQuery();

    // Builds and sends the request (the click on Image1).
    void Send();

    QCheckBox* chkCamIP = nullptr;
    QCheckBox* ChkDisk = nullptr;
    QCheckBox* chkCamDate = nullptr;
    QCheckBox* chkCamVideo = nullptr;
    QCheckBox* chkSVC = nullptr;
    QCheckBox* chkLostfile = nullptr;
    QCheckBox* chkServerIpConn = nullptr;
    QToolButton* Image1 = nullptr;
    // Says what became of the last request.
    QLabel* lblState = nullptr;

private:
    QString logText() const;
    // Shows text `text` under the boxes.
    void say(std::int32_t text);
};

} // namespace mrv::ombrisk

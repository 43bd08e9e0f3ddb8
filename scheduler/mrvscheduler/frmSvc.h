#pragma once
// Whether the recording service runs, and the key that starts or stops it.
// Only root may use the key; the start and the stop go through the service
// tool ashwell (run with the rights it needs), and the dialog then follows
// the service's state every 500 ms until it has changed, for at most 30 s,
// without holding the window. While it is shown it reads the state again
// every 2 s and whenever it is activated, so that a service that ended or
// started on its own is shown as it is.
#include "mrv/platform/ServiceControl.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>

class QLabel;
class QToolButton;

namespace mrv::scheduler {

class frmSvc : public QDialog {
    Q_OBJECT
public:
    explicit frmSvc(QWidget* owner = nullptr);

    // The recording service's name as the suite's tools know it.
    static constexpr const char* kServiceName = "u_vssvcpro";

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LblState = nullptr;
    QToolButton* Image1 = nullptr; // stop, shown while running
    QToolButton* Image2 = nullptr; // start, shown while stopped
    QLabel* Lbl = nullptr;

    // Unknown: the state could not be read (no key, the text says so).
    enum class Display { None, Running, Stopped, Unknown };
    Display display() const { return display_; }
    // Whether a start or stop is being followed.
    bool busy() const { return poll_.isActive(); }

    void ShowSvcState();
    void StopService() { change(false); }
    void StartService() { change(true); }

    // How the service tool is run (tests may replace it); by default
    // RunElevated on the installation's ashwell.
    static std::function<bool(QWidget* owner, const QStringList& parameters)>& toolRunner();

    // The recording service's state, and whether reading it was refused to
    // this user (tests may replace it); by default ServiceControl's query.
    struct ServiceState {
        mrv::platform::ServiceControl::State state;
        bool accessDenied = false;
    };
    static std::function<ServiceState()>& stateQuery();

signals:
    // A start or stop was followed to its end (reached or given up).
    void changeEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void change(bool start);
    void pollState();
    void showDisplay(Display d);

    Display display_ = Display::None;
    QTimer poll_;
    QTimer watch_;
    bool starting_ = false;
    std::int32_t actionText_ = 0;
    int polls_ = 0;
};

} // namespace mrv::scheduler

#pragma once
// The address assignment dialog: gives an IPv4 address to a factory-new
// camera or device that broadcasts address requests. The dialog never does
// the privileged part itself: it runs the helper mrvipassign (installed with
// file capabilities beside the program) through QProcess, "listen" while it
// is open and "assign" for one device at a time, and reads the helper's
// lines. The window stays live meanwhile; its controls are disabled while an
// assignment runs, and closing the dialog stops the helpers (an assignment
// removes its neighbour entry on the way out).
#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QProcess;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::client {

class frmIPSelect;

// One network adapter: its interface name and index and the first IPv4
// address with its mask (0.0.0.0 for an adapter without one).
struct AdapterEntry {
    QString name;
    std::uint32_t index = 0;
    QHostAddress address;
    QHostAddress mask;
};

// The adapters in the order the system lists them, loopback left out.
QList<AdapterEntry> SystemAdapters();

// The address bytes kept where the mask byte is 255, "0" elsewhere:
// 192.168.1.10/255.255.255.0 gives "192.168.1.0".
QString NetworkPrefixText(const AdapterEntry& adapter);

class frmIpInstall : public QDialog {
    Q_OBJECT
public:
    struct Options {
        // The helper program; empty: mrvipassign beside the running program.
        QString helper;
        // The adapters to offer; unset: SystemAdapters().
        std::function<QList<AdapterEntry>()> adapters;
        // Lets the operator pick in the adapter dialog; unset: shows it
        // modally. The caller reads its selection afterwards.
        std::function<void(frmIPSelect&)> chooseAdapter;
    };

    explicit frmIpInstall(QWidget* owner = nullptr, Options options = {});
    ~frmIpInstall() override;

    // The one instance: made when none exists and shown modally, owned by
    // `owner`; the new-camera and new I/O device wizards open it this way.
    static void ShowDialog(QWidget* owner);

    // The chosen adapter (the listener's interface); nothing chosen when the
    // adapter list was empty.
    const AdapterEntry* ChosenAdapter() const;
    bool Listening() const;
    bool Assigning() const;

    QLabel* Label3;
    QLabel* Label1;
    QTreeWidget* LvwCams;
    QLabel* Label2;
    QLineEdit* TxtIp;
    QPushButton* CmdInstall;
    QFrame* Line1;
    QPushButton* Cmd_cancel;
    QFrame* frmMsg;
    QLabel* lblStatus;
    QProgressBar* Pb;

signals:
    // An assignment ended: 1066, 1067 or 1071 as the helper reported it, 0
    // when it failed or was cancelled.
    void assignmentEnded(int result);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    bool LoadAdapters();
    void OpenListener();
    void InstallAddress();
    void listenerOutput();
    void listenerEnded();
    void assignOutput();
    void assignEnded();
    void endAssignment(int result);
    void stopHelpers();
    void startHelper(QProcess*& slot, const QStringList& arguments, void (frmIpInstall::*output)(),
                     void (frmIpInstall::*ended)());
    void placePanel();
    QString helperError(QProcess& process) const;
    void warn(const QString& text);

    Options options_;
    QString helper_;
    QList<AdapterEntry> adapters_;
    int chosen_ = -1;
    QProcess* listener_ = nullptr;
    QProcess* assigner_ = nullptr;
    QString assignTarget_;
    QTreeWidgetItem* assignRow_ = nullptr;
    bool stopping_ = false;
    int result_ = 0;
};

} // namespace mrv::client

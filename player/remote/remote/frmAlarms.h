#pragma once
// The alarm clips kept on cameras: the cameras whose recordings the user may
// see, with check boxes; the import of the ticked cameras' clips as alarm
// recordings, one camera after the other on a thread of its own so that the
// window stays responsive while a camera answers slowly. The window closes
// itself a second after an import, at once after a cancelled one, and
// refuses to close while one runs.
#include "downloads/ClipImporter.h"

#include "mrvlogin/PasswordWaits.h"

#include <QWidget>

#include <atomic>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace mrv::player {

class frmAlarms : public QWidget {
    Q_OBJECT
public:
    explicit frmAlarms(QWidget* parent = nullptr);
    ~frmAlarms() override;

    // Kept for the main window; the import always works on this
    // installation and its database.
    bool Remote() const { return remote_; }
    void setRemote(bool remote) { remote_ = remote; }
    void setRemoteHost(const QString& host) { remoteHost_ = host; }
    void setRemotePassword(const QString& password) { remotePassword_ = password; }
    void setRemotePort(int port) { remotePort_ = port; }

    bool Importing() const { return worker_.joinable(); }
    // The waits that wrong access passwords cost, by user and camera, for
    // the program's run: a refused access password counts as a refused
    // login does.
    static mrv::login::PasswordWaits& accessWaits();
    const std::vector<AlarmCamera>& cameras() const { return cameras_; }

    QLabel* Label1 = nullptr;
    QTreeWidget* lvwCameras = nullptr;
    QPushButton* cmdDownload = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer* tmrClose = nullptr;

signals:
    void CloseQuery();
    void NewRecordings();
    // The import of every ticked camera ended (before the window closes).
    void ImportFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadCameras();
    void startImport();
    void setStatus(int row, const QString& text);
    void cameraDone(int row, const ClipImporter::Outcome& outcome);
    void importEnded();

    std::vector<AlarmCamera> cameras_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    bool remote_ = false;
    QString remoteHost_;
    QString remotePassword_;
    int remotePort_ = 0;
};

} // namespace mrv::player

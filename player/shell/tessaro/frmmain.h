#pragma once
// The player's main window: the toolbar tlbTessaro over the recordings list
// (and the search pane while "find" is down), the collection of open player
// windows, the jog dial, the import of recordings and a second player for a
// remote server. Closing it ends the program.
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>

#include <cstdint>
#include <memory>

class QAction;
class QToolBar;

namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::player {

class frmAlarms;
class frmrecording;
class frmSearch;
struct ImportResult;

class frmmain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmmain(QWidget* parent = nullptr);
    ~frmmain() override;

    // The per-user rule of one main window: true when this process holds it
    // (taken at the start of a program that shows the main window).
    static bool ClaimInstance();
    static void ReleaseInstance();

    void RefreshRecordings();
    // The toolbar's click handling, by key; also for disabled buttons.
    void ButtonClick(const QString& key);
    void JogButtonDown(std::int32_t jogDialId, std::int32_t button);
    // The import command of the "add" key.
    void ImportRecordings();
    ImportResult ImportRec(QString& fileName, std::int32_t cameraId, const QString& password,
                           const QString& copyToFolder);
    // A path under a share's mount point in the share's own form
    // ("\\server\share\folder\file"; "[Shares]" of config.ini names each
    // share's mount point); other paths unchanged.
    static QString GetUNCPath(const QString& path);

    QAction* button(const QString& key) const;

    QToolBar* tlbTessaro = nullptr;
    frmrecording* m_frmrecording = nullptr;
    QPointer<frmSearch> m_frmsearch;
    QList<QPointer<QWidget>> m_frmmosaiccll;
    mrv::controls::MRVJoystickControl* MRVJoystick = nullptr;
    QProcess* RemotePlayer = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutChildren();
    void startRemotePlayer();
    void stopRemotePlayer();

    QPointer<frmAlarms> m_Alarms;
    bool closed_ = false;
};

} // namespace mrv::player

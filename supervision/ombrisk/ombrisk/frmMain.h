#pragma once
// The supervision console's main window: the notices the local supervision
// service sends, one row each, with sounds and a notification-area icon; the
// place the console's other windows are opened from. Closing it ends the
// console.
//
// A notice row: text = type name, column 1 = monitor name (or the
// connection text), column 2 = date and time; its key (a counter, so two
// notices of one clock tick both list) and its tag ("Procid#msgType#MsgTm#
// desc#MsgInfo", or NOSHOW1/NOSHOW2 for connection rows) in the row's data.
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>

class QSoundEffect;
class QSystemTrayIcon;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::client {
class PopupMenu;
}
namespace mrv::supervision {
class SupClientCtrl;
}

namespace mrv::ombrisk {

class frmAdvise;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // The row data roles of Lvw's first column.
    static constexpr int kKeyRole = Qt::UserRole + 10;
    static constexpr int kTagRole = Qt::UserRole + 11;
    // The row's small icon: 1 information or result, 2 warning, 3 error.
    static constexpr int kIconRole = Qt::UserRole + 12;

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Re-reads SUPSOUND, supclnt, SUPCONF and SUPPORT and reconnects in the
    // configured mode; 0, or -1 (the settings taken so far stay).
    std::int16_t UpdateConfig();
    // Plays alarm.wav for a notice type when the sound settings ask for it.
    void CheckSound(int type);
    // 0 add the icon, 1 remove it, 2 error balloon, 3 information balloon.
    void SysTrayIcon(int command, const QString& message);
    void ShowBalloonTip(const QString& text, const QString& title, int iconFlags, int timeoutMs);
    // A notice window closed: its row goes when delete-on-close is on.
    void DeleteOnClose(const QString& key);
    // Removes the selected rows after asking.
    void DeleteAdvises();
    // Removes every row after asking.
    void ClearAdvises();
    // Opens the notice window of a row, or raises the one already open.
    void OpenAdvise(QTreeWidgetItem* row);
    // A menu command by key ("ConfigGeneral", "MsgListOpen" ...).
    void MenuCommand(const QString& key);
    // Sorts by a column as a header click does.
    void ColumnClick(int column);

    // The supervision client's events.
    void NewMessage(std::int32_t serverId, std::uint8_t procid, std::uint8_t msgType, const QString& desc,
                    const QString& msgTm, const QString& msgInfo);
    void ServerConnectionChanged(std::int32_t serverId, std::uint8_t state);

    // The row with a key (nullptr when gone).
    QTreeWidgetItem* rowByKey(const QString& key) const;
    static QString rowKey(const QTreeWidgetItem* row);
    static QString rowTag(const QTreeWidgetItem* row);

    // What the window was set to by UpdateConfig.
    const QString& loginConf() const { return loginConf_; }
    int displayMode() const { return displayMode_; }
    int supPort() const { return supPort_; }
    bool deleteOnClose() const { return deleteOnClose_; }
    // The last sound request: whether one plays and whether it loops.
    bool soundPlaying() const { return soundPlaying_; }
    bool soundLooped() const { return soundLooped_; }
    // The last balloon shown: text, title, icon flags.
    QStringList lastBalloon() const { return lastBalloon_; }
    bool trayShown() const { return trayShown_; }

    QTreeWidget* Lvw = nullptr;
    // The connection to the local supervision service in list mode.
    mrv::supervision::SupClientCtrl* SupClient = nullptr;
    mrv::client::PopupMenu* m_PUM = nullptr;
    // The open notice windows, oldest first.
    QList<QPointer<frmAdvise>> m_FrmAdvises;
    QPointer<QWidget> m_FrmCfg;
    QPointer<QWidget> m_FrmCall;
    QPointer<QWidget> m_FrmOnLine;
    QPointer<QWidget> m_FrmProf;
    QPointer<QWidget> m_FrmLog;
    // The embedded server-state view in display mode 1.
    QPointer<QWidget> m_ServerState;

    // The console's other windows, made by their own modules (a window not
    // yet built leaves its hook empty and the command does nothing).
    struct Windows {
        std::function<QWidget*(frmMain*)> settings, commands, profiles, onDemand, logViewer;
        // The server-state view for host, port and login configuration.
        std::function<QWidget*(frmMain*, const QString&, int, const QString&)> serverState;
    };
    static Windows& windows();
    // The date column's form: the user's regional short date with four-digit
    // years, then the time.
    static QString DateFormat();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The console's own windows showing or hiding (placeNotices).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* addRow(int type, int icon, const QString& second, const QDateTime& when, const QString& tag);
    void selectLast();
    void sortList();
    // The window made as wide as the list's columns need, within the work
    // area; it never narrows.
    void widenForColumns();
    void closeSupervision();
    void placeServerState();
    void buildMenus();
    void showMenu(const QString& name);
    void openWindow(QPointer<QWidget>& slot, const std::function<QWidget*(frmMain*)>& make, bool logOpen,
                    const QString& logText);
    // Notices stay on top of other programs, but not of the windows the
    // operator opens from the console (settings, profiles, commands,
    // on-demand check, log): while one of those shows, they stand in the
    // ordinary layer.
    void watchConsoleWindow(QWidget* window);
    bool consoleWindowShown() const;
    void placeNotices();

    QSoundEffect* sound_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QString soundSettings_ = QStringLiteral("1#0#0#0#1");
    bool deleteOnClose_ = true;
    int supPort_ = 564;
    QString loginConf_;
    int displayMode_ = 0;
    int sortColumn_ = -1;
    bool sortAscending_ = false;
    bool sorted_ = false;
    std::uint64_t rowCounter_ = 0;
    bool soundPlaying_ = false;
    bool soundLooped_ = false;
    QStringList lastBalloon_;
    bool trayShown_ = false;
    bool closed_ = false;
};

} // namespace mrv::ombrisk

#pragma once
// The latest state of each health monitor of one supervised server: a tree
// of the monitors with a state picture each (1 no errors, 3 errors, the
// item type + 1 for the services monitor; 3 also marks a lost connection)
// and a panel per monitor with the time of its last state, its error count
// and its details. A hidden supervision client keeps the connection with the
// server's supervision channel and hands over each monitor state.
//
// Detail list of monitors 0 to 4: entries joined by "$", the first starting
// with the error count; then per object "unit@value 1@value 2@text" (disk
// space), "camera@name@state" (the camera monitors) or the whole entry
// (recording files).
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::supervision {
class SupClientCtrl;
}

namespace mrv::ombrisk {

class frmServerState : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMonitors = 6;
    // The state picture of a tree node (0 to 3) in its first column's data.
    static constexpr int kPictureRole = Qt::UserRole + 20;

    explicit frmServerState(QWidget* parent = nullptr);
    ~frmServerState() override;

    // Set before Load.
    std::int32_t ServerId = 0;
    QString ServerHost;
    std::int32_t ServerPort = 564;
    QString LoginConf;

    // Translates the window, then connects the server.
    void Load();
    // Closes the connection with the server.
    void CloseSupSession();

    // The client control's events.
    void NewServerState(std::int32_t serverId, std::uint8_t procid, std::uint8_t state, std::uint8_t msgType,
                        const QString& desc, const QString& msgTm, const QString& msgInfo);
    void ServerConnectionChanged(std::int32_t serverId, std::uint8_t state);

    // Shows a monitor's panel as a tab click does, and as a node click does.
    void TabClick(int tab);
    void NodeClick(QTreeWidgetItem* node);
    // Sorts list m by a column as a header click does.
    void ColumnClick(int list, int column);

    int statePicture(int monitor) const { return m_pictures.at(monitor); }
    // The picture of a state number (imlProcState).
    static QIcon picture(int number);

    mrv::supervision::SupClientCtrl* SupClient = nullptr;
    QTreeWidget* tvwServers = nullptr;
    QTabBar* TabSt = nullptr;
    QStackedWidget* panels = nullptr;
    std::array<QWidget*, kMonitors> picProcesses{};
    std::array<QLabel*, kMonitors> lblproc{};
    std::array<QLabel*, kMonitors> lblFecha{};
    std::array<QLabel*, kMonitors - 1> lblNumErr{};
    std::array<QTreeWidget*, kMonitors - 1> Lvw{};
    // The services panel.
    QLabel* lbltype5 = nullptr;
    QLabel* lbldesc5 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLabel* lbl3 = nullptr;
    QLabel* lblnm = nullptr;
    QLabel* lbldesc2 = nullptr;

private:
    void detailRows(int monitor, const QString& msgInfo);
    void servicesPanel(std::uint8_t msgType, const QString& desc, const QString& msgInfo, bool& sound);
    void setNodePicture(int monitor);

    std::array<int, kMonitors> m_pictures{};
    int m_sortColumn = -1;
    bool m_sortFlag = false;
};

} // namespace mrv::ombrisk

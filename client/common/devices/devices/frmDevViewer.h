#pragma once
// The I/O device viewer: one network I/O device of the shared database (a
// hardware module, brand "MOXA", or the suite's virtual module, brand
// "MORVANE") with its inputs and outputs as two trees whose pictures follow
// the device's live state stream. A right click offers the edge an input
// can be made to simulate, and the switches and activations of an output
// named by an activation; an output activation runs through a hidden
// activations panel, which raises the texts the device's driver turns into
// requests. The window docks into the main window's area or floats above
// the others ("fix"), as every shell window.
#include "devices/DevViewerTexts.h"
#include "devices/DeviceDriver.h"
#include "mrvwindows/ElidedLabel.h"
#include "mrvwindows/ShellWindow.h"

#include "camera/C_DBIODevice.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::netzemb {
class MRVNetZEMBControl;
}
namespace mrv::quillon {
class C_IODevice;
}

namespace mrv::client {

class PopupMenu;
class frmActivations;

class frmDevViewer : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    // Roles of the tree nodes' data: the node key ("D0002P0005"), the
    // picture number (of the viewer's picture list) and the node's tag.
    static constexpr int kKeyRole = Qt::UserRole;
    static constexpr int kPictureRole = Qt::UserRole + 1;
    static constexpr int kTagRole = Qt::UserRole + 2;

    explicit frmDevViewer(QWidget* parent = nullptr, const DevViewerTexts& texts = DevViewerTexts::Client());
    ~frmDevViewer() override;

    void setDBConn(mrv::brennix::C_DBConnection* connection) { db_ = connection; }
    // Loads the device and starts its state stream: 0, or -1 when there is
    // no such device.
    std::int16_t ShowDevice(std::int16_t id);
    // The viewer's designed size (324 x 277).
    void CropWnd();
    // A text along the bottom (shown when `ex` is 0); lays the window out.
    void ShowSens(const QString& text, std::uint8_t ex);

    // The alarm console's copy: a free window whose "fix" does nothing, with
    // a close-alarm picture at the top right. Set before ShowDevice.
    bool AlarmCamViewer = false;
    std::int16_t AlarmIndex = 0;
    // The close-alarm picture was clicked (alarm console).
    std::function<void(std::int32_t hwnd)> closeAlarmViewer;
    // The console's viewer that is not in its group window reports its
    // closing (state 4).
    std::function<void(std::int32_t hwnd, std::int32_t newState)> closingViewer;
    // The relay of a console in remote mode. Set before ShowDevice.
    DeviceRelay relay;

    // The state control's events (on this thread).
    void OnNewState(const QString& state);
    void OnConnectionBroken();
    void OnConnectionFailed();
    bool connected() const { return connected_; }

    // The toolbar keys ("stretch", "activations" of Tlb; "tools", "fix" of
    // tlbex); null for an unknown key.
    QAction* button(const QString& key) const;
    QToolBar* mainToolbar() const { return Tlb; }
    void ButtonClick(const QString& key);
    // Shows or hides the toolbars (the strip along the top).
    void Cmd_Click();

    // The trees: each state record's lines, labels dropped, inputs first.
    void UpdateInputs(const QString& line);
    void UpdateOutputs(const QString& line);
    // Each tree's last decoded line.
    const QString& inputsTag() const { return inputsTag_; }
    const QString& outputsTag() const { return outputsTag_; }
    QTreeWidgetItem* inputNode(const QString& key) const { return inputNodes_.value(key); }
    QTreeWidgetItem* outputNode(const QString& key) const { return outputNodes_.value(key); }
    static int picture(const QTreeWidgetItem* node);

    // The pop-up menus: PrepareMenu loads the menu of the tree's selected
    // node (false: that node has none); ShowTreeMenu shows it at the
    // pointer; DoMenuCommand runs a chosen item (0: none).
    PopupMenu* popupMenu() const { return m_PUM; }
    bool PrepareMenu(QTreeWidget* tree);
    void ShowTreeMenu(QTreeWidget* tree);
    void DoMenuCommand(int item);
    // The data text of an item of the loaded menu ("011ON", "ADV1000011").
    QString menuData(int item) const;

    // The panel's event: sends the driver's request for an activation text
    // ("012ON") and writes the user-log entry.
    void ActClick(const QString& actStr, const QString& entryText = QString());
    // Runs an activation text or "ADV" tag through the (hidden) panel.
    void RunPanelActivation(const QString& text);
    QPointer<frmActivations> m_Activations;

    std::function<void(std::int32_t id, const QString& text)> writeUserLog;

    mrv::brennix::C_DBIODevice& devRecord() { return m_DBDev; }
    mrv::quillon::C_IODevice* devDriver() const { return m_Dev.get(); }
    mrv::netzemb::MRVNetZEMBControl* stateControl() const { return MRVNetZEMB; }
    mrv::falloway::CCamQuery* commandQuery() const { return m_CamQuery.get(); }
    bool isVirtualModule() const;

    QTreeWidget* tvwInputs = nullptr;
    QTreeWidget* tvwOutputs = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    mrv::windows::ElidedLabel* LblSen = nullptr;
    // Why the trees show nothing, while no state comes.
    QLabel* lblNoState = nullptr;
    QToolButton* imgCloseAlarm = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbars();
    void BuildPopupMenus();
    void Form_Resize();
    void FixKey(bool docked);
    void ShowActivationsPanel();
    void closePanel();
    frmActivations* newPanel();
    void SimulateInputEdge(std::uint8_t edge);
    void Unloaded();
    void log(std::int32_t id, const QString& action);
    void send(const QString& url);
    QString text(std::int32_t number) const;
    void ShowNoState();

    // Tree building (one module at a time).
    void updateTree(bool inputs, const QString& line);
    void buildInputModule(int index, const QString& slice, bool* rowsRead);
    void buildOutputModule(int index, const QString& slice);
    void updateModule(bool inputs, int index, const QString& slice);
    void removeModule(bool inputs, const QString& key);
    QTreeWidgetItem* addNode(bool inputs, QTreeWidgetItem* parent, const QString& key, const QString& caption,
                             int picture, const QString& tag = {});
    void setPicture(QTreeWidgetItem* node, int picture);

    DevViewerTexts texts_;
    mrv::brennix::C_DBConnection* db_ = nullptr;
    mrv::brennix::C_DBIODevice m_DBDev;
    std::unique_ptr<mrv::quillon::C_IODevice> m_Dev;
    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQuery;
    mrv::netzemb::MRVNetZEMBControl* MRVNetZEMB = nullptr;
    PopupMenu* m_PUM = nullptr;
    QHash<int, QString> menuData_;
    bool connected_ = false;
    bool unloaded_ = false;
    bool closingReported_ = false;

    QPushButton* Cmd = nullptr;
    QWidget* picToolbar = nullptr;
    QToolBar* Tlb = nullptr;
    QToolBar* tlbex = nullptr;

    QString inputsTag_, outputsTag_;
    QHash<QString, QTreeWidgetItem*> inputNodes_, outputNodes_;
};

} // namespace mrv::client

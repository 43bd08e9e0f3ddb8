#pragma once
// The view window: the cameras of one view played in the cells of its
// layout, one camera control and one caption label per cell. When the view
// holds more cameras than cells they take turns: a hidden standby control
// connects the next camera and is swapped into a cell once it shows video,
// so a cell never goes black between cameras (cells + 1 controls in all).
// Cameras with view presets tour them; a view whose cameras all fit can
// rotate them from cell to cell. A thin strip over the cells reveals the
// toolbar (rotate, play, full screen; tools and fix).
//
// The salvo window embeds the same window (frmVrSalvo, with isSalvo set):
// no strip, the cells use the whole area.
//
// Openers: Cod = view id, Show(), Start().
#include "mrvwindows/ShellWindow.h"

#include "views/VrData.h"
#include "views/ViewStrip.h"
#include "views/ViewTimer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::camctrl {
class CMorvaneCamCtrl;
}
namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::client {

// What the view and salvo windows need of the program that shows them; the
// operator client's shell sets them, tests replace them. An unset member
// does nothing (or answers "not shown").
struct ViewWindowHooks {
    // The shared database.
    std::function<mrv::brennix::C_DBConnection*()> connection;
    // The access password prompt showing the view's name: the typed text,
    // "" when abandoned.
    std::function<QString(const QString& name)> askPassword;
    // The shared pop-up viewer for a camera double-clicked in a cell (window
    // kind 0, a view): 0 when it showed the camera there.
    std::function<std::int16_t(std::int16_t camera, std::uint8_t kind)> showPopupCamViewer;
    // A new single-camera viewer of the camera, added to the program's
    // viewers and not yet shown: the viewer, or null when it could not show
    // the camera.
    std::function<mrv::windows::ShellWindow*(std::int16_t camera)> showCamViewer;
};

class frmVr : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmVr(QWidget* parent = nullptr);
    // A view a salvo shows inside its own window (never docked on its own).
    frmVr(QWidget* parent, Embedded);
    ~frmVr() override;

    static ViewWindowHooks& Hooks();

    // Set by the salvo window before Start: no strip, no toolbar, cells over
    // the whole area; the window is embedded by its host.
    void setIsSalvo(bool on);
    bool isSalvo() const { return m_isSalvo; }

    // Loads view Cod (its access password asked first when it has one and
    // the user must give it), starts a camera control per cell, the standby
    // control of a cycling view, the first view presets and the timers.
    void Start();
    // Start ran (whatever it found).
    bool started = false;
    // The user refused or abandoned the view's access password.
    bool refused() const { return refused_; }

    // Per window, for the tools and tests: the database (else the hooks'),
    // the user (else the logged-in one) and the user log (else the
    // program's writer).
    void setDBConn(mrv::brennix::C_DBConnection* connection) { db_ = connection; }
    void setUserName(const QString& user) { userName_ = user; }
    QString userName() const;
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;

    // Places labels and controls for the window's size.
    void ArrangeCells();
    void SetFullScreen(bool on) override;
    void Cmd_Click();
    void imgCloseFS_Click();
    // A toolbar key: "rotate", "play", "fullscreen" of Tlb; "fix" of tlbex.
    // Disabled keys are refused (false); check keys toggle.
    bool Tlb_ButtonClick(const QString& key);
    QAction* button(const QString& key) const;

    // What the salvo window, the tool and the tests read.
    const QString& viewName() const { return m_Nm; }
    const QList<VrCam>& cams() const { return m_Cams; }
    const QList<VrCell>& cells() const { return m_Cells; }
    int camCount() const { return static_cast<int>(m_Cams.size()); }
    int cellCount() const { return static_cast<int>(m_Cells.size()); }
    int entryCount() const { return m_EntryCount; }
    // The camera controls (cells' and standby) and the cell labels.
    int controlCount() const { return static_cast<int>(CamImg.size()); }
    mrv::camctrl::CMorvaneCamCtrl* control(int index) const;
    QLabel* label(int index) const;
    // The control shown in a cell, and the camera index a control plays (-1
    // when it has played nothing).
    mrv::camctrl::CMorvaneCamCtrl* cellControl(int cell) const;
    int controlCamera(int index) const;
    // Pictures a control showed since it was given its camera.
    int imagesOf(int index) const;
    int spareCtl() const { return m_SpareCtl; }
    int curCam() const { return m_CurCam; }
    int curCell() const { return m_CurCell; }
    bool swapping() const { return m_Swapping; }
    int stepMinutes() const { return m_StepMinutes; }
    int timerSecs() const { return m_TimerSecs; }
    const ViewStrip& strip() const { return strip_; }
    // The view-preset commands sent (URLs, in order), for the tool and tests.
    const QStringList& presetCommands() const { return presetCommands_; }

    // The timers: cycle, standby swap (1 s), rotation.
    ViewTimer* Tm = nullptr;
    ViewTimer* TmOut = nullptr;
    ViewTimer* TmRotate = nullptr;

    // Label height over each cell's picture (pixels).
    static constexpr int kLabelHeight = 14;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void keyClicked(const QString& key, bool down);
    mrv::brennix::C_DBConnection* connection() const;
    bool checkAccessPassword();
    void logView(std::int32_t id, const QString& action);
    mrv::camctrl::CMorvaneCamCtrl* newControl();
    QLabel* newLabel();
    void LoadLayoutControls();
    void PrepareCamCtrl(int control, int camera, bool resetFilters);
    void SendViewPreset(int camera, int preset);
    bool showsVideo(int control) const;
    void Tm_Timer();
    void TmOut_Timer();
    void TmRotate_Timer();
    void OnDoubleClick(int control);
    void OnInfo(int control);
    void Unloaded();

    mrv::brennix::C_DBConnection* db_ = nullptr;
    QString userName_;
    bool m_isSalvo = false;
    bool refused_ = false;
    bool loading_ = false;
    bool m_UnloadPending = false;
    bool unloaded_ = false;

    // The view (loaded by ViewLoad).
    QString m_Nm;
    QString m_Tm;
    QList<VrCam> m_Cams;
    QList<VrCell> m_Cells;
    int m_EntryCount = 0;

    // Cycling.
    int m_StepMinutes = 0;
    int m_MinutesLeft = 0;
    int m_TimerSecs = 0;
    int m_CurCam = 0;
    int m_CurCell = 0;
    int m_SpareCtl = -1;
    bool m_Swapping = false;
    int m_WaitSecs = 0;
    QStringList presetCommands_;
    // The relay address for cameras routed through the relay service.
    QString dispatcher_;

    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQuery;
    std::vector<mrv::camctrl::CMorvaneCamCtrl*> CamImg;
    std::vector<QLabel*> lbl;
    // Per control: the camera it plays (-1 none) and pictures shown.
    std::vector<int> ctlCamera_;
    std::vector<int> ctlImages_;

    ViewStrip strip_;
};

// The same window as the salvo window embeds it.
using frmVrSalvo = frmVr;

} // namespace mrv::client

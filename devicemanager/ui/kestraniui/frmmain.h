#pragma once
// The device manager's one window: the toolbar's four commands (new, open a
// saved copy, load from the device, save a copy), the page list, the wizard's
// Back and Next, and the page shown beside them. It owns the camera query
// control through which every request to the device goes.
#include "kestraniui/FrmMsg.h"
#include "kestraniui/Page.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QListWidget;
class QPushButton;
class QToolBar;

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::kestrani {

class FrmMsg;

class frmmain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 58;
    static constexpr int kStatusHeight = 47;
    static constexpr int kToolWidth = 112;

    frmmain();
    ~frmmain() override;

    // The rest of the start once the database is open: the page, language,
    // page list, device record and query control, then the load from the
    // device. False when the program must end: Refused() when the user may
    // not change the device and was told so.
    bool Load();
    bool Refused() const { return refused_; }

    // False (and nothing changed) while the transfer page is at work.
    bool ShowPage(int page);
    bool ShowStep();
    void CmdBack_Click();
    void CmdNext_Click();
    // The page list's left click (with `index` the selected item, -1: none).
    void LstTools_Click(int index);
    // Toolbar command 1 to 4.
    void Toolbar1_ButtonClick(int button);
    // Whether the person's close may go on: not while the transfer runs, and
    // with unsaved changes only after question 180 (Cancel, or a save that
    // did not happen, keeps the window). A close asked for by the system
    // (SIGTERM, a log-off) asks nothing.
    bool QueryUnload();

    int m_Page = 0;
    int m_Step = 0;
    Page* ActiveForm() const { return m_ActvForm; }
    mrv::falloway::CCamQuery& CamQuery() { return *m_CamQuery; }
    QToolBar* Toolbar1() const { return toolbar_; }
    QPushButton* CmdBack() const { return back_; }
    QPushButton* CmdNext() const { return next_; }
    QListWidget* LstTools() const { return list_; }
    // The progress window of a load, while it runs.
    FrmMsg* Progress() const { return msg_; }
    QString Caption() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutChildren();
    void placePage();
    void markPage();
    void commandNew();
    void commandOpen();
    void commandLoad();
    // True when saved (or nothing to save was asked for).
    bool commandSave();
    // Asks 180 before the configuration is dropped: false when the command
    // must stop (Cancel, or a save that did not happen).
    bool keepOrSave();

    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQuery;
    QPointer<Page> m_ActvForm;
    QToolBar* toolbar_;
    QWidget* picTool_;
    QListWidget* list_;
    QWidget* picStatus_;
    QPushButton* back_;
    QPushButton* next_;
    QPointer<FrmMsg> msg_;
    bool refused_ = false;
};

} // namespace mrv::kestrani

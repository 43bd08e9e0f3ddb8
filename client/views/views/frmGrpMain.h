#pragma once
// The salvo window: the views of one salvo one after the other, each for the
// salvo's interval, in a ring. Each step embeds a new view window
// (frmVrSalvo) that plays the view, then unloads the previous one, so the
// new view is up before the old one goes. The strip reveals the toolbar:
// "rotate" pauses and resumes the turn, "fullscreen"; "fix" docks or floats.
//
// Openers: CodGrp = salvo id, Show() (the first showing starts the salvo).
#include "mrvwindows/ShellWindow.h"

#include "views/ViewStrip.h"
#include "views/ViewTimer.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class frmVr;

class frmGrpMain : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmGrpMain(QWidget* parent = nullptr);
    ~frmGrpMain() override;

    std::int16_t CodGrp = 0;
    // Reads the salvo, shows its first view and starts the turn. Run by the
    // first showing; once per window.
    void Start();
    bool started = false;

    // Per window, for the tools and tests (passed on to the views): the
    // database, the user, the user log.
    void setDBConn(mrv::brennix::C_DBConnection* connection) { db_ = connection; }
    void setUserName(const QString& user) { userName_ = user; }
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;

    void SetFullScreen(bool on) override;
    void Cmd_Click();
    // A toolbar key ("rotate", "fullscreen"; "fix"): false when unknown,
    // hidden or disabled.
    bool Tlb_ButtonClick(const QString& key);
    QAction* button(const QString& key) const;

    // Embeds the next view of the ring (the turn's step).
    void ShowNextView();

    const QString& salvoName() const { return m_Nm; }
    const QList<std::int16_t>& views() const { return m_Views; }
    int viewIdx() const { return m_ViewIdx; }
    int stepMinutes() const { return m_StepMinutes; }
    // The embedded view window of the current step, if any.
    frmVr* shownView() const;
    QWidget* container() const { return picContainer; }
    const ViewStrip& strip() const { return strip_; }

    // The step timer.
    ViewTimer* tmGrp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void keyClicked(const QString& key, bool down);
    void logSalvo(std::int32_t id, const QString& prefix);
    void Arrange();
    void stopTurn();
    void unload(frmVr* view);
    void Unloaded();
    mrv::brennix::C_DBConnection* connection() const;

    mrv::brennix::C_DBConnection* db_ = nullptr;
    QString userName_;
    QString m_Nm;
    QString m_Tm;
    QList<std::int16_t> m_Views;
    int m_ViewIdx = 0;
    int m_StepMinutes = 0;
    int m_MinutesLeft = 0;
    bool unloaded_ = false;
    QPointer<frmVr> m_ShownView;
    QWidget* picContainer = nullptr;
    ViewStrip strip_;
};

} // namespace mrv::client

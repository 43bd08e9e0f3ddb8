#pragma once
// The orphan recording recovery's window: the recordings found on disk that
// no recs row lists, searched on every recording folder ("Automático") or
// on one folder chosen ("Manual"), imported into the database or deleted.
// Importing and deleting are for the user root alone.
#include <QMainWindow>

#include <cstdio>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::marrowin {

class FrmMsg;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(brennix::C_DBConnection& connection, QWidget* parent = nullptr);
    ~frmMain() override;

    // The searches: 0 when they ran, -1 when they could not.
    int RefreshRecordings();
    int RefreshRecordingsManual(const QString& folder);
    // The toolbar's commands on the selected rows.
    void DeleteRecordings();
    void ImportSelected();
    // Sets the cancel flag of a running search.
    void CancelSearch() { cancel_ = true; }

    // Where the folder of the manual search and the protection password
    // come from (a folder picker and the password prompt unless a test
    // sets others).
    void setFolderPicker(std::function<QString()> pick) { pickFolder_ = std::move(pick); }
    void setPasswordPrompt(std::function<QString()> prompt) { askPassword_ = std::move(prompt); }

    QToolBar* tlbTessaro = nullptr;
    QAction* refresh = nullptr;
    QAction* add = nullptr;
    QAction* remove = nullptr; // key "delete"
    QLabel* lbltitle = nullptr;
    QTreeWidget* lvw = nullptr;
    QMenu* mnu_popupnew = nullptr;
    QAction* mnu_manualsearch = nullptr;
    QAction* mnu_autosearch = nullptr;

    // The window's caption, also the title of its boxes.
    static QString Caption();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the user is root; otherwise says `refusal` (a text number).
    bool rootOnly(std::int32_t refusal);
    void addRow(const QString& folder, const QString& name, const QString& ext, const QDateTime& time);
    int search(const QString& title, const std::function<int(const std::function<bool(const QString&)>&)>& walk);

    brennix::C_DBConnection& conn_;
    bool cancel_ = false;
    int rows_ = 0;
    FrmMsg* msg_ = nullptr;
    std::function<QString()> pickFolder_;
    std::function<QString()> askPassword_;
};

// The program's start: skin, database, language, login setting, login
// (when logins are on) and the window; kRunning while the window runs,
// otherwise the exit code. End closes what the start opened.
inline constexpr int kRunning = -1;
int Start(const QStringList& arguments, std::FILE* input);
frmMain* MainWindow();
void End();

} // namespace mrv::marrowin

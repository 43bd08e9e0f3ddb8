#pragma once
// The camera manager: one per main window, lives as long as it. On the left
// the groups list (General, the views, the salvos), on the right the camera
// list of what is selected there: the cameras and I/O devices of General or
// of a view, or the views of a salvo. One item model holds the camera list;
// an icon/list view and a details view show it and share one selection.
// Positions of the window's own layout are twips (15 per pixel).
//
// The commands of the menus and the toolbar are plugged in by key word
// (RegisterCommand): the item's key is split at "#" and the first part
// chooses the command, which works on the lists' selection.
#include "cameramanager/CamMngCommands.h"
#include "mrvwindows/ShellWindow.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>

class QAction;
class QItemSelectionModel;
class QLabel;
class QListView;
class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::client {
class PopupMenu;
}

namespace mrv::client {

// The program-wide state the camera manager keeps for the run (the unlock
// list of access passwords is the commands', CamMngCommands.h).
namespace cammng {
// The "vwmode" setting: caption flag and camera list mode ("0" icons, "1"
// list, "2" details).
extern QString g_ViewMode;
// Set when the device table could not be read: devices are not listed for
// the rest of the run.
extern bool g_NoDeviceTable;
} // namespace cammng

// What the camera manager needs of the program that shows it; the shell
// sets the openers, tests replace the prompts.
struct CamManagerHooks {
    // What the commands need (prompt, user log, viewers, windows, boxes);
    // the window adds the refill of its own lists.
    cammng::Hooks commands;
    // A new view window (frmVr) for the view, started; a new salvo window.
    std::function<void(std::int16_t code)> openView;
    std::function<void(std::int16_t code)> openSalvo;
};

class frmcammng : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    // Item data of both lists: the tag (code, or "GRP" + code for a salvo in
    // the groups list) and the image number that tells the kind (1 view or
    // General, 27 salvo, 51 and 167 devices (167 the suite's virtual device),
    // any other a camera: its model's picture number, or 1000 + it where
    // that number is one of the others).
    static constexpr int kTagRole = 0x0100 + 1;
    static constexpr int kImageRole = 0x0100 + 2;
    static constexpr int kSortRole = 0x0100 + 3;
    static constexpr int kTwipsPerPixel = 15;

    // A command of the menus and toolbar, given the item's key split at "#".
    using Command = std::function<void(frmcammng& window, const QStringList& keyParts)>;
    // Commands by key word, for every camera manager (a later registration of
    // a word replaces the earlier one).
    static void RegisterCommand(const QString& word, Command command);
    static CamManagerHooks& Hooks();

    explicit frmcammng(QWidget* parent = nullptr);
    ~frmcammng() override;

    // Loads the window on `connection` the first time (lists filled, view
    // mode applied); later calls fill the lists again.
    void Refresh(mrv::brennix::C_DBConnection& connection);
    mrv::brennix::C_DBConnection* DBConn() const { return db_; }

    // Set by the windows that create views, salvos, cameras and devices
    // before they call FillCamGroups.
    bool m_New = false;
    // Rebuilds the groups list and selects again what was selected;
    // dontLoad only records the selection in m_CurGrp.
    void FillCamGroups(bool dontLoad = false);
    // Loads the camera list for a groups-list entry (a salvo's goes to
    // FillSalvoViews); checkOnly asks only the entry's password. -1 when
    // shown (or already shown, or the password passed), 0 otherwise.
    std::int16_t FillCamList(QTreeWidgetItem* entry, bool checkOnly = false);
    std::int16_t FillSalvoViews(QTreeWidgetItem* entry, bool checkOnly = false);

    // The access check of a camera (its stored password): true when it
    // passes. `popup`: an unlocked camera is not asked again, and a right
    // password unlocks it. `fails` counts consecutive wrong entries.
    bool CamAccessCheck(std::int32_t code, const QString& itemText, std::int16_t& fails, bool popup);

    static bool IsUnlocked(const QString& key);
    static void AddUnlocked(const QString& key);

    void SetViewIcons();
    void SetViewList();
    void SetViewDetails();
    // 0 icons, 1 list, 2 details.
    int ViewModeIndex() const { return viewMode_; }

    // Runs the command of item `itemNumber` of the current menu of m_PUM.
    void RunMenuCommand(int itemNumber);
    // Runs the command of a key ("CamVideo#H264UC#0"); `caption`: the menu
    // item's (a profile's name).
    void RunCommandKey(const QString& key, const QString& caption = {});
    // A double click in the camera list: a view is entered, a camera or
    // device opened.
    void Lvw_DblClick();
    // The commands' view of list items.
    static cammng::ListItem AsListItem(const QStandardItem* item);
    QList<cammng::ListItem> SelectedListItems() const;
    // The hooks of the commands with this window's refill.
    cammng::Hooks CommandHooks();

    // The pop-up menus: prepares the menu for a release of `button` over the
    // camera list (the item under it selected) and shows it; the name of the
    // menu prepared, empty when none. PrepareCamListMenu does the same
    // without showing.
    QString Lvw_MouseUp(Qt::MouseButton button);
    QString lvwgrps_MouseUp(Qt::MouseButton button);
    QString PrepareCamListMenu();
    void Tlb_ButtonClick(int position);

    // Splitter and layout (twips of the window's inner area).
    void LayoutWindow();
    void FitGroupColumns();
    int GroupsWidthTw() const { return grpsWidthTw_; }
    // A move of the splitter to x twips (the mouse held on it).
    void SplitterMoveTo(int xTw);

    // The lists.
    QToolBar* Tlb = nullptr;
    QLabel* lblGrps = nullptr;
    QTreeWidget* lvwgrps = nullptr;
    QStandardItemModel* Lvw = nullptr;
    QListView* LvwIcons = nullptr;    // icons and list modes
    QTreeView* LvwDetails = nullptr;  // details mode
    QItemSelectionModel* LvwSelection = nullptr;
    PopupMenu* m_PUM = nullptr;
    // Toolbar button by position (1 .. 7; 6 is the separator).
    QAction* TlbButton(int position) const;

    // Camera list items (column 0 carries text, tag and image).
    int LvwCount() const;
    QStandardItem* LvwItem(int row) const;
    // The list's selected item (its current one when selected), and all
    // selected items in list order.
    QStandardItem* LvwSelectedItem() const;
    QList<QStandardItem*> LvwSelectedItems() const;
    void LvwSelect(int row, bool only = true);
    static QVariant ItemTag(const QStandardItem* item);
    static int ItemImage(const QStandardItem* item);
    // The groups list's selected entry.
    QTreeWidgetItem* GrpsSelectedItem() const;
    // The camera list's column headers, left to right.
    QStringList LvwHeaders() const;
    // Sorts the camera list by a column as a click on its header does.
    void Lvw_ColumnClick(int column);

    // Window state.
    std::int16_t m_CurGrp = -1;
    std::int16_t m_CurSalvo = -1;
    QString m_ListKey;
    std::int32_t m_SelObj = 0;
    bool m_DragArmed = false;
    bool m_DragStarted = false;
    bool m_CamListActive = false;
    bool m_CopyFromCamList = false;
    std::int16_t m_MenuPwdFails = 0;
    std::int16_t m_ViewPwdFails = 0;
    std::int16_t m_OpenPwdFails = 0;
    // The clipboard of the copy commands: cameras and devices copied or cut
    // and the view they came from; views copied and their salvo.
    cammng::Clipboard m_Clip;
    // Privilege words of the logged-in user by object code as text, as read
    // by the last fill.
    QHash<QString, std::int32_t> m_CamPrivs, m_DevPrivs, m_VrPrivs, m_SalvoPrivs;

    // The number after the first five characters of m_ListKey (-1 General).
    std::int32_t ContentCode() const;

    // The one name of the current user's rights word and login state.
    static QString UserName();
    static bool UsersOn();
    std::int32_t UserRights() const;
    void WriteUserLog(std::int32_t id, const QString& text) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void BuildMenus();
    void ShowGroups();
    void RenameDefaultProfiles();
    // The salvos' entries the user may see, not yet in the list; throws
    // when the database cannot be read.
    QList<QTreeWidgetItem*> ReadSalvos(std::int32_t rights, QHash<QString, std::int32_t>& privs);
    void applyViewMode(int mode);
    void Lvw_ItemClick();
    void setColumns(const QStringList& headers);
    void addColumn(const QString& header, int widthTw, const QString& tag);
    void fillStreamMenu(std::int32_t code, bool loadedForProfiles);
    void showMenu(const QString& name);
    void startDrag(bool fromCamList);
    void runBuiltIn(const QString& word, const QString& key, const QString& caption);
    bool listPrivAllows(QHash<QString, std::int32_t>& cache, const QString& code, const QVariant& rowPriv,
                        std::int32_t rights) const;
    int toTw(int px) const { return px * kTwipsPerPixel; }
    void listMouseDown(bool grps);
    void listMouseMove(bool grps, Qt::MouseButtons buttons);

    mrv::brennix::C_DBConnection* db_ = nullptr;
    bool loaded_ = false;
    bool closing_ = false;
    int viewMode_ = -1;
    int grpsWidthTw_ = 3570;
    bool splitterHeld_ = false;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    QStringList columnTags_;
    QList<QAction*> buttons_;
};

} // namespace mrv::client

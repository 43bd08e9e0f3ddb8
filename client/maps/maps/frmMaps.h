#pragma once
// The map window: one map at a time, its picture at its natural size in a
// scrolled viewport, an icon and a name label for each object on it the
// user may see. Double-clicking an icon opens its camera, view, salvo, I/O
// device or sub-map; back, forward and up move through the maps; in edit
// mode icons are dragged, objects removed, objects added and maps created,
// edited and deleted. A thin strip across the top shows the toolbar panel
// (the map toolbar and "fix": docked in the main window's area or floating
// above the others).
//
// Positions inside the picture are twips (15 per pixel) of the unscaled
// picture; the viewport and its scroll bars measure in pixels.
#include "maps/MapData.h"
#include "mrvwindows/ShellWindow.h"
#include "mrvwindows/ToolbarStrip.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QScrollBar;
class QToolButton;

namespace mrv::client {

class PopupMenu;
class frmMaps;

// What the map window needs of the program that shows it; the operator
// client's shell sets them, tests replace them. An unset member does
// nothing (or answers "not opened").
struct MapWindowHooks {
    std::function<mrv::brennix::C_DBConnection*()> connection;
    // The access password prompt showing the object's name, centred on
    // `over` (the main window when null): the typed text, "" when abandoned.
    std::function<QString(const QString& name, QWidget* over)> askPassword;
    // The shared pop-up viewer (0: it shows the camera).
    std::function<std::int16_t(std::int16_t camera, std::uint8_t kind)> showPopupCamViewer;
    // New windows, added to the program's collections and not shown yet:
    // null when they could not be opened. A view is started, a salvo has
    // its code before it loads.
    std::function<mrv::windows::ShellWindow*(std::int16_t camera)> showCamViewer;
    std::function<mrv::windows::ShellWindow*(std::int16_t device)> showDevViewer;
    std::function<mrv::windows::ShellWindow*(std::int16_t view)> openView;
    std::function<mrv::windows::ShellWindow*(std::int16_t salvo)> openSalvo;
    // A new map window in the program's collection.
    std::function<frmMaps*()> newMapWindow;
    // The window that owns the map dialogs (the main window).
    std::function<QWidget*()> owner;
    // The toolbar panel slides when set.
    std::function<bool()> animatedWindows;
};

class frmMaps : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmMaps(QWidget* parent = nullptr);
    ~frmMaps() override;

    static MapWindowHooks& Hooks();

    // Shows map m (never a message box).
    void LoadMap(std::int16_t m);
    // Icons of the objects of map Cod the user may see: true when one of
    // them had no position yet and was put in the middle of the picture.
    bool PlaceObjects();
    // Scrolls so that point (x, y) of the picture (pixels) is in the middle.
    void CenterView(int x, int y);
    // MapPrivs becomes the user's privilege on object `id` as the privileges
    // page computes it (mode 4: maps).
    void LoadMapPrivileges(std::int32_t id, std::int16_t mode);
    // Writes the position of every visible icon.
    void SavePositions();
    // Opens the object of an icon (tag "C12", its label's text).
    void OpenObject(const QString& tag, const QString& name);
    // Opens the map of PopupIcon's icon in a new window.
    void OpenMapInNewWindow();
    void BuildPopupMenu();
    void PopupMenuClick(int item);
    // Deletes a map with the maps below it (asked first): true when deleted.
    bool DeleteMap(std::int32_t id);

    // A key of either toolbar as if clicked: false when unknown or disabled.
    bool Tlb_ButtonClick(const QString& key);
    QAction* button(const QString& key) const;
    void Cmd_Click();

    // Docked ("fix" pressed) or floating, as a click on "fix" does.
    void setChkTopSt(bool docked);
    void SetFullScreen(bool on) override;
    void imgCloseFS_Click();

    // Window state.
    std::int16_t HistoryPos = 0;
    QList<std::int16_t> MapHistory{0};
    bool EditModeOn = false;
    int SelectedIcon = -1;
    int DraggedIcon = -1;
    int PopupIcon = -1;
    bool PositionsChanged = false;
    std::int16_t BadPasswordCount = 0;
    QString MapName;
    std::int32_t MapPrivs = 0;
    // What the last PlaceObjects found (the objects, placed, not placed yet,
    // refused by the view right).
    maps::MapObjects lastObjects;

    // Controls.
    mrv::windows::ToolbarStrip strip;
    QWidget* picContainer = nullptr;
    QLabel* picMap = nullptr;
    QScrollBar* hsbMap = nullptr;
    QScrollBar* vsbMap = nullptr;
    QWidget* picFill = nullptr;
    QToolButton* imgCloseFS = nullptr;
    // Shown in the viewport when the picture cannot be shown.
    QLabel* lblMessage = nullptr;
    QList<QLabel*> imgItems;
    QList<QLabel*> lblName;
    PopupMenu* m_PUM = nullptr;

    // The icon's tag ("C12").
    QString iconTag(int index) const;
    int iconCount() const { return static_cast<int>(imgItems.size()); }
    // The icon's top-left corner in twips of the picture.
    QPoint iconPosTw(int index) const;
    // Lays out the viewport and sets the scroll ranges.
    void Form_Resize();

    // The user log (the program's writer unless replaced).
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;
    // The clock of the password delays (steady; tests step it).
    static std::function<std::chrono::steady_clock::time_point()>& Clock();
    // Forgets every password delay of the run.
    static void ResetPasswordDelays();
    // The delay a user must wait before trying an object's password again.
    static std::chrono::milliseconds PasswordDelay(const QString& user, const QString& tag);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void BuildToolbars();
    void keyClicked(const QString& key, bool down);
    void editClicked(bool down);
    void deleteSelected();
    void openDialog(const QString& key);
    void clearIcons();
    void selectIcon(int index);
    void clearSelection();
    void placeLabel(int index);
    void setLabelBackground(int index, const QColor& colour);
    void showMessage(const QString& text);
    bool accessGranted(QChar letter, int id, const QString& name);
    void placeOpened(mrv::windows::ShellWindow* window, bool viewSize);
    bool floatsOpened() const;
    void log(std::int32_t id, const QString& text) const;
    QString logTail() const;
    mrv::brennix::C_DBConnection* db() const;
    void startDrag(int index);
    void dragTo(const QPoint& picturePx);
    void endDrag();

    QList<QLabel*> hiddenIcons_;
    QPoint panOrigin_;
    bool panning_ = false;
    bool dockedClick_ = false;
};

} // namespace mrv::client

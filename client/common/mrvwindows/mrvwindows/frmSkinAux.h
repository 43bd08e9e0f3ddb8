#pragma once
// Window helpers every desktop program of the suite shares: the hidden skin
// window (the skin file "morvane.skn" of the installation folder is a style
// sheet applied to the whole program; its image list gives dialogs their
// small button pictures by key), the about box, the sliding toolbar panel's
// background and the floating toolbar host.
#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
#include <QToolBar>

namespace mrv::windows {

class frmSkinAux : public QWidget {
    Q_OBJECT
public:
    // Loads the hidden window (once) and applies the skin when the file is
    // there; Unload drops it.
    static void Load();
    static void Unload();
    static frmSkinAux* instance();
    // Picture keys, in image order.
    static const QStringList& ImageKeys();
    // The picture of a key (the icon table's row of that name); null for
    // a key not in the list.
    QIcon imlImages(const QString& key) const;
    // The style sheet applied, empty without a skin file.
    QString skin() const { return skin_; }

private:
    frmSkinAux();
    QString skin_;
};

// The about box: the program's name and build inside the rounded picture.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* owner = nullptr);
    QLabel* LblText = nullptr;
    QPushButton* cmdOK = nullptr;
};

// "Caldrix v7.0" CR LF "Build 7.00.63".
QString BuildText();
// The 545 x 164 rectangle with its corner pixels cut off, in window pixels.
QRegion RoundedMask();

namespace modAnimWindow {
// Paints the panel's background while it slides (once per panel).
void HookAnimWindow(QWidget* panel);
void UnhookAnimWindow(QWidget* panel);
bool IsHooked(QWidget* panel);
// Shows or hides a panel by sliding it over `ms` milliseconds: shown, it
// comes down from behind its top edge to where it rests; hidden, it goes
// back up and is then hidden. A slide under way turns round from where it
// is. With `ms` 0 (or a panel without height) at once.
void Slide(QWidget* panel, bool show, int ms = 200);
// Whether the panel is shown or on its way in (a panel sliding out counts as
// hidden): what the next Slide should reverse.
bool Showing(const QWidget* panel);
// Whether a slide of the panel is under way.
bool Sliding(const QWidget* panel);
} // namespace modAnimWindow

// The window a viewer's toolbar goes to when it is detached.
class frmToolbar : public QWidget {
    Q_OBJECT
public:
    explicit frmToolbar(QWidget* owner = nullptr);
    void setToolbar(QToolBar* toolbar);
    QToolBar* Toolbar() const { return toolbar_; }

signals:
    // The window is closing: its owner takes the toolbar back now, before
    // the window (and any toolbar still in it) is deleted.
    void QueryUnload();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QToolBar> toolbar_;
};

} // namespace mrv::windows

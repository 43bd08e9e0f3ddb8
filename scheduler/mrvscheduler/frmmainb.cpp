/*
 * Hosts the scheduler's panels under one toolbar and ties the window's life to the program's run.
 * Toolbar clicks and the constructor's first panel both go through ButtonClick, which swaps the
 * panel, sets the edit keys and writes the user log. The state in main_mdl decides what a remote
 * session may see and change. The constructor registers the window as main window and lists the
 * program as running; closeEvent takes this down in a set order, and the destructor clears the
 * window pointer if it is still this one.
 */
#include "mrvscheduler/frmmainb.h"

#include "mrvscheduler/frmNewProg.h"
#include "mrvscheduler/frmSvc.h"
#include "mrvscheduler/frmlog.h"
#include "mrvscheduler/frmprocs.h"
#include "mrvscheduler/frmgraph.h"
#include "mrvscheduler/frmproglist.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvclient/frmCamIcons.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/modTaskbar.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WindowLoop.h"
#include "mrvwindows/StartKit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace mrv::scheduler {
namespace {

using mrv::lang::mdl_ml::GetText;

// A text number of 0 logs an empty string instead of looking up a text.
void writeUserLog(std::int32_t id, std::int32_t text)
{
    mrv::userlog::gbl_funcs::WriteUserLog(id, text ? GetText(text) : QString());
}

// The caption is a text number written as a string; it stands on the key only until TranslateForm
// runs in the constructor.
struct Key {
    const char* key;
    const char* caption;
    int spacer; // width of a spacer before the key
};
// A spacer of 0 adds no gap widget: "graph" gets 50 pixels before it, "del" follows "add"
// directly.
constexpr Key kKeys[] = {{"add", "324", 5},       {"del", "315", 0},    {"graph", "326", 50}, {"procs", "327", 0},
                         {"proglist", "328", 0}, {"log", "329", 0},     {"service", "2011", 0}};

} // namespace

frmmainb::ServiceWindows& frmmainb::serviceWindows()
{
    // Built once at the first call and handed out by reference, so a replaced entry serves every
    // later key press.
    static ServiceWindows windows{[](QWidget* parent) -> QWidget* { return new frmprocs(parent); },
                                  [](QWidget* parent) -> QWidget* { return new frmlog(parent); },
                                  [](QWidget* owner) {
                                      frmSvc dialog(owner);
                                      // Blocks until the dialog closes, which lets ButtonClick log
                                      // the closing entry right after the call.
                                      dialog.exec();
                                  }};
    return windows;
}

frmmainb::frmmainb(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmmainb"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("240"));
    // frmproglist makes this window the owner of the program dialogs it opens, and closeEvent
    // finds them as its children.
    main_mdl::setMainWindow(this);

    Tb = new QToolBar(this);
    Tb->setObjectName(QStringLiteral("Tb"));
    Tb->setMovable(false);
    Tb->setIconSize(QSize(24, 24));
    Tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, Tb);
    for (const Key& k : kKeys) {
        if (k.spacer) {
            auto* gap = new QWidget(Tb);
            gap->setFixedWidth(k.spacer);
            Tb->addWidget(gap);
        }
        QAction* a = Tb->addAction(QString::fromLatin1(k.caption));
        // The name is what button() searches for and what selects the icon, so it must stay the
        // untranslated key.
        a->setObjectName(QString::fromLatin1(k.key));
        a->setToolTip(QString::fromLatin1(k.caption));
        a->setIcon(mrv::windows::IconTable::icon(a->objectName(), QStringLiteral("scheduler")));
        const QString key = a->objectName();
        connect(a, &QAction::triggered, this, [this, key] { ButtonClick(key); });
    }
    // Must exist with its layout before the first ButtonClick below, because ShowPanel adds the
    // panel to that layout.
    setCentralWidget(new QWidget(this));
    centralWidget()->setObjectName(QStringLiteral("panelArea"));
    auto* area = new QVBoxLayout(centralWidget());
    area->setContentsMargins(0, 0, 0, 0);

    // Load.
    mrv::lang::mdl_ml::TranslateForm(this);
    mrv::player::modTaskbar::FindSuiteTaskbar();
    SetToolbarStyle();
    ButtonClick(QStringLiteral("proglist"));
    // The camera pages take their model pictures from the process's store;
    // loaded once here, before any page asks.
    mrv::client::frmCamIcons::instance();
    const auto& st = main_mdl::State();
    if (st.RemoteMode) {
        button(QStringLiteral("service"))->setVisible(false);
        button(QStringLiteral("procs"))->setVisible(false);
        // Appended after TranslateForm, so the server's name follows the translated title.
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + st.RemoteSrvName);
    }
    setProperty("PROCESSID", static_cast<qlonglong>(::getpid()));
    if (!main_mdl::HasPrivs(0x8000))
        setEditKeys(false);

    // Other programs of the user raise the window through its channel; the
    // window holding the user's one instance answers there before it is
    // listed in run/apps. A scheduler started beside it ("-NP") is listed
    // but leaves the channel to that window.
    if (mrv::windows::StartKit::HoldsInstance())
        mrv::windows::StartKit::ServeRaise(this);
    mrv::windows::StartKit::RegisterApp();
    resize(1024, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
}

frmmainb::~frmmainb()
{
    // Another main window may have registered since; its pointer must not be cleared.
    if (main_mdl::MainWindow() == this)
        main_mdl::setMainWindow(nullptr);
}

// Null for a name not in kKeys. Callers here use the result unchecked, so the names they pass must
// stay in that table, in lower case.
QAction* frmmainb::button(const QString& key) const { return Tb->findChild<QAction*>(key); }

void frmmainb::SetToolbarStyle()
{
    const bool flat = main_mdl::State().CommonControlsVersion >= 55;
    // The spacers are actions of the toolbar too; the cast to QToolButton passes over them.
    for (QAction* a : Tb->actions())
        if (auto* key = qobject_cast<QToolButton*>(Tb->widgetForAction(a)))
            key->setAutoRaise(flat);
    Tb->update();
}

void frmmainb::setEditKeys(bool enabled)
{
    button(QStringLiteral("add"))->setEnabled(enabled);
    button(QStringLiteral("del"))->setEnabled(enabled);
}

// Does nothing while another panel is shown: a program list opened later loads itself in its
// constructor.
void frmmainb::RefreshData()
{
    if (auto* list = qobject_cast<frmproglist*>(panel_.data()))
        list->LoadProgList();
}

// Takes a form already built, so the old and new panels exist together for a moment. The QPointer
// turns null if a panel is destroyed elsewhere, and deleting null does nothing.
void frmmainb::ShowPanel(QWidget* form)
{
    delete panel_.data();
    panel_ = form;
    centralWidget()->layout()->addWidget(form);
    form->show();
}

// The key is compared in upper case, so "add" and "ADD" do the same; an unknown key does nothing.
void frmmainb::ButtonClick(const QString& k)
{
    const QString key = k.toUpper();
    const auto& st = main_mdl::State();
    if (key == QLatin1String("ADD")) {
        if (st.RemoteMode && st.RemoteReadOnly) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(main_mdl::kReadOnlyText), QMessageBox::Ok);
            writeUserLog(5114, 246);
            return;
        }
        // show() returns at once, unlike exec(), so the disabled window is what keeps a click from
        // starting a second wizard.
        setEnabled(false);
        wizard_ = new frmNewProg(this);
        wizard_->show();
        writeUserLog(5068, 246);
    } else if (key == QLatin1String("DEL")) {
        if (st.RemoteMode && st.RemoteReadOnly) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(main_mdl::kReadOnlyText), QMessageBox::Ok);
            return;
        }
        // Only the program list has something to delete; DeleteItm does its own rights check,
        // question and logging.
        if (auto* list = qobject_cast<frmproglist*>(panel_.data()))
            list->DeleteItm();
    } else if (key == QLatin1String("PROGLIST")) {
        // The other panels switch the edit keys off, so the right is tested again each time the
        // list returns.
        setEditKeys(main_mdl::HasPrivs(0x8000));
        ShowPanel(new frmproglist(centralWidget()));
        writeUserLog(5068, 5115);
    } else if (key == QLatin1String("GRAPH")) {
        setEditKeys(false);
        auto* graph = new frmgraph(centralWidget());
        ShowPanel(graph);
        graph->ShowCal();
        writeUserLog(5068, 5116);
    } else if (key == QLatin1String("PROCS")) {
        setEditKeys(false);
        ShowPanel(serviceWindows().procs(centralWidget()));
        writeUserLog(5068, 5117);
    } else if (key == QLatin1String("LOG")) {
        setEditKeys(false);
        ShowPanel(serviceWindows().log(centralWidget()));
        writeUserLog(5068, 565);
    } else if (key == QLatin1String("SERVICE")) {
        writeUserLog(5068, 2004);
        serviceWindows().service(this);
        writeUserLog(5069, 2004);
    }
}

void frmmainb::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Kept clear of the suite's taskbar when maximized beside it.
    const auto& bar = mrv::player::modTaskbar::TaskbarInfo();
    const QRect g = geometry();
    // Up to 9 pixels either side of 0 still counts as the left screen edge, since a maximized
    // window's geometry need not start exactly there.
    if (mrv::player::modTaskbar::IsMaximized(this) && bar.present && g.left() >= -9 && g.left() <= 9) {
        // With the bar's top at 1040 and the window's top at 0 the height becomes 1044. The test
        // for a changed height ends the recursion: setGeometry brings another resizeEvent, which
        // works out 1044 again and stops.
        const int height = bar.top + 4 - g.top();
        if (height > 0 && height != g.height())
            setGeometry(g.left(), g.top(), g.width(), height);
    }
}

void frmmainb::closeEvent(QCloseEvent* event)
{
    // The program dialogs go with this window: a box open over them ends
    // first.
    if (!closed_ && mrv::windows::WindowLoop::PutOffProgramEnd(this, event))
        return;
    // A repeated close is accepted without running the shutdown twice.
    if (closed_) {
        event->accept();
        return;
    }
    // Set before anything is deleted, so a close event arriving during the teardown takes the
    // short way out above.
    closed_ = true;
    // Every program dialog closes (and logs that it did) before the run's
    // last entry.
    for (frmNewProg* dialog : findChildren<frmNewProg*>())
        delete dialog;
    // The panel goes before ShutDown, because panels such as the program list work with main_mdl's
    // database.
    delete panel_.data();
    mrv::windows::StartKit::StopServingRaise();
    mrv::windows::StartKit::UnregisterApp();
    main_mdl::ShutDown();
    event->accept();
}

} // namespace mrv::scheduler

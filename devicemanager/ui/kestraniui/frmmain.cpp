#include "kestraniui/frmmain.h"

#include "kestraniui/FrmMsg.h"
#include "kestraniui/FrmAssist0.h"
#include "kestraniui/FrmConnect.h"
#include "kestraniui/FrmGen.h"
#include "kestraniui/FrmEvents.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/AlarmAppFiles.h"
#include "kestrani/DeviceTransfer.h"

#include "Falloway/CCamQuery.h"
#include "camera/C_DBIODevice.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WindowLoop.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <cmath>

namespace mrv::kestrani {
namespace {

QIcon icon(const char* key) { return mrv::windows::IconTable::icon(QLatin1String(key), QStringLiteral("kestrani")); }

QMessageBox::StandardButton box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    return mrv::login::messageBoxes().show(parent, icon, title, text, buttons);
}

} // namespace

frmmain::frmmain() : m_CamQuery(std::make_unique<mrv::falloway::CCamQuery>())
{
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("Net-ZEMB Manager"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(690, 460);
    setAutoFillBackground(true);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(24, 24));
    const struct {
        const char* caption;
        const char* key;
    } buttons[] = {{"164", "new"}, {"165", "open"}, {"100", "device"}, {"167", "save"}};
    for (int i = 0; i < 4; ++i) {
        QAction* a = toolbar_->addAction(icon(buttons[i].key), QLatin1String(buttons[i].caption));
        a->setObjectName(QStringLiteral("Toolbar1_%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { Toolbar1_ButtonClick(i + 1); });
    }

    picTool_ = new QWidget(this);
    picTool_->setObjectName(QStringLiteral("PicTool"));
    picTool_->setAutoFillBackground(true);
    list_ = new QListWidget(picTool_);
    list_->setObjectName(QStringLiteral("LstTools"));
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(32, 32));
    list_->setMovement(QListView::Static);
    list_->setFlow(QListView::TopToBottom);
    list_->setGridSize(QSize(100, 72));
    // A caption wider than its place takes a second line, not an ellipsis.
    list_->setWordWrap(true);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        LstTools_Click(item ? list_->row(item) : -1);
    });

    picStatus_ = new QWidget(this);
    picStatus_->setObjectName(QStringLiteral("PicStatus"));
    back_ = new QPushButton(QStringLiteral("309"), picStatus_);
    back_->setObjectName(QStringLiteral("CmdBack"));
    next_ = new QPushButton(QStringLiteral("310"), picStatus_);
    next_->setObjectName(QStringLiteral("CmdNext"));
    connect(back_, &QPushButton::clicked, this, &frmmain::CmdBack_Click);
    connect(next_, &QPushButton::clicked, this, &frmmain::CmdNext_Click);
    layoutChildren();
}

frmmain::~frmmain()
{
    if (m_CamQuery)
        m_CamQuery->Cancel();
}

QString frmmain::Caption() const { return windowTitle(); }

bool frmmain::Load()
{
    setEnabled(false);
    m_CamQuery->setKeepAliveMode(true);
    m_CamQuery->setNetworkTimeout(10000);
    m_CamQuery->setBrand(mrv::falloway::CB_NONE);
    mdl_main::Model().ResetModel();
    ShowPage(0);
    QApplication::processEvents();
    mdl_main::Model().setSaved();
    if (mdl_main::LoadLanguage() != 0)
        return false;
    mrv::lang::mdl_ml::TranslateForm(this);
    const struct {
        int text;
        const char* key;
    } items[] = {{171, "main"}, {159, "sensors"}, {173, "transfer"}};
    // The page number is the item's index: row 0 stands for no page.
    auto* none = new QListWidgetItem(list_);
    none->setHidden(true);
    for (const auto& it : items) {
        auto* item = new QListWidgetItem(icon(it.key), Text(it.text), list_);
        item->setData(Qt::UserRole, QLatin1String(it.key));
    }
    SetFlatToolbar(toolbar_);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const std::int32_t id = mdl_main::State().DeviceId;
    if (id < -32768 || id > 32767)
        return false;
    // The device, with its users' rights, before the window shows: a user
    // who may not change it sees nothing of it.
    mdl_main::Device().setDBConn(&mdl_main::Db());
    mdl_main::Device().LoadDevice(static_cast<std::int16_t>(id));
    if (!mdl_main::MayChangeDevice()) {
        box(nullptr, QMessageBox::Warning, Caption(), Text(841));
        refused_ = true;
        return false;
    }
    show();
    m_CamQuery->setHTTPProxy(QString());
    m_CamQuery->setDispatcher(mdl_main::State().RemoteMode ? mdl_main::State().DispatcherAddress : QString());
    Toolbar1_ButtonClick(3);
    setEnabled(true);
    raise();
    return true;
}

void frmmain::layoutChildren()
{
    toolbar_->setGeometry(0, 0, width(), kToolbarHeight);
    picStatus_->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    back_->setGeometry(width() - 166, 12, 74, 28);
    next_->setGeometry(width() - 88, 12, 74, 28);
    picTool_->setGeometry(0, kToolbarHeight, kToolWidth, height() - kStatusHeight - kToolbarHeight);
    list_->setGeometry(0, 10, picTool_->width(), picTool_->height() - 10);
    placePage();
}

void frmmain::placePage()
{
    if (!m_ActvForm)
        return;
    const int x = picTool_->x() + picTool_->width();
    m_ActvForm->setGeometry(x, kToolbarHeight, width() - x, height() - kToolbarHeight - kStatusHeight);
}

void frmmain::resizeEvent(QResizeEvent*) { layoutChildren(); }

bool frmmain::ShowPage(int page)
{
    if (m_Page == 3 && m_ActvForm && m_ActvForm->Busy())
        return false;
    Page* form = nullptr;
    AlarmAppModel& model = mdl_main::Model();
    switch (page) {
    case 0: {
        auto* assist = new FrmAssist0(this);
        // Half the step, a half to the even one (steps 0..7: 0 0 1 2 2 2 3 4).
        assist->XLoadAssist(static_cast<int>(std::nearbyint(m_Step / 2.0)));
        back_->setEnabled(false);
        form = assist;
        break;
    }
    case 1:
        form = new FrmGen(model, this);
        break;
    case 3:
        form = new FrmConnect(model, *m_CamQuery, EndpointOf(mdl_main::Device(), mdl_main::State()), toolbar_,
                              Caption(), this);
        break;
    default:
        form = new FrmEvents(model, this);
        break;
    }
    if (m_ActvForm) {
        m_ActvForm->hide();
        m_ActvForm->deleteLater();
    }
    m_Page = page;
    m_ActvForm = form;
    placePage();
    form->show();
    markPage();
    return true;
}

// The page list marks the page shown, whoever showed it (a load, the wizard,
// a click): a mark left on another item would name a page that is not there.
void frmmain::markPage()
{
    // Row n is page n; a page past the list's (the wizard's last step) is
    // the event list's, the assistant (0) is none of them.
    const int row = m_Page > 3 ? 2 : m_Page;
    if (row <= 0 || row >= list_->count()) {
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
        return;
    }
    list_->setCurrentRow(row);
}

bool frmmain::ShowStep()
{
    static constexpr int kPages[] = {0, 1, 0, 2, 0, 3, 0, 4};
    if (!ShowPage(kPages[std::clamp(m_Step, 0, 7)]))
        return false;
    back_->setEnabled(m_Step != 0);
    next_->setEnabled(m_Step < 7);
    return true;
}

// The step moves only when its page can be shown: a refused page (the
// transfer at work) leaves the wizard where it is.
void frmmain::CmdBack_Click()
{
    const int before = m_Step;
    if (m_Step > 0)
        --m_Step;
    if (!ShowStep())
        m_Step = before;
}

void frmmain::CmdNext_Click()
{
    const int before = m_Step;
    if (m_Step < 7)
        ++m_Step;
    if (!ShowStep())
        m_Step = before;
}

void frmmain::LstTools_Click(int index)
{
    if (index > 0)
        ShowPage(index);
    back_->hide();
    next_->hide();
    if (m_ActvForm)
        m_ActvForm->setFocus();
}

void frmmain::closeEvent(QCloseEvent* event)
{
    // The operator's close is refused while the upload runs (it would not
    // ask about the unsaved configuration once the upload is over).
    if (event->spontaneous() && m_Page == 3 && m_ActvForm && m_ActvForm->Busy()) {
        event->ignore();
        return;
    }
    // A box or dialog still open (a close asked for from outside, as
    // SIGTERM does) and an upload to the device go first; the window closes
    // once control is back.
    if (mrv::windows::WindowLoop::PutOffProgramEnd(this, event))
        return;
    if (event->spontaneous() && !QueryUnload()) {
        event->ignore();
        return;
    }
    m_CamQuery->Cancel();
    event->accept();
}

bool frmmain::QueryUnload()
{
    if (m_Page == 3 && m_ActvForm && m_ActvForm->Busy())
        return false;
    return keepOrSave();
}

// ---- Toolbar commands --------------------------------------------------------

void frmmain::Toolbar1_ButtonClick(int button)
{
    switch (button) {
    case 1:
        commandNew();
        break;
    case 2:
        commandOpen();
        break;
    case 3:
        commandLoad();
        break;
    case 4:
        commandSave();
        break;
    default:
        break;
    }
    if (msg_) {
        delete msg_;
        QApplication::processEvents();
        box(this, QMessageBox::Warning, Caption(), Text(802));
    }
    if (!isEnabled())
        setEnabled(true);
}

bool frmmain::keepOrSave()
{
    if (mdl_main::Model().ConfigSaved())
        return true;
    const auto answer = box(this, QMessageBox::Question, Caption(), Text(180),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    // A save that was cancelled or failed keeps the configuration.
    return answer == QMessageBox::No || commandSave();
}

void frmmain::commandNew()
{
    if (!keepOrSave())
        return;
    mdl_main::Model().setConfigFileName({});
    mdl_main::Model().ResetModel();
    ShowPage(m_Page);
}

void frmmain::commandOpen()
{
    if (!keepOrSave())
        return;
    const QString file = mdl_main::ChooseFile(true, QString::fromStdString(mdl_main::Model().ConfigFileName()));
    if (file.isEmpty())
        return;
    AlarmAppModel& model = mdl_main::Model();
    model.ResetModel();
    std::string error;
    if (ReadAlarmApp(model, file.toStdString(), false, &error) != 0)
        box(this, QMessageBox::Critical, Caption(), Text(181) + QStringLiteral("\n") + QString::fromStdString(error));
    ShowPage(m_Page);
}

void frmmain::commandLoad()
{
    if (!keepOrSave())
        return;
    AlarmAppModel& model = mdl_main::Model();
    model.ResetModel();
    setEnabled(false);
    msg_ = new FrmMsg(this);
    msg_->show();
    const LoadOutcome out = LoadFromDevice(model, *m_CamQuery, EndpointOf(mdl_main::Device(), mdl_main::State()),
                                           [this](const QString& text) {
                                               if (msg_)
                                                   msg_->setText(text);
                                           });
    delete msg_;
    const QString title = mdl_main::Device().Nm;
    const bool information = out.message == 182 || out.message == 188 || out.message == 190;
    // Text numbers: 181, 182, 184, 185, 187, 188, 189, 190 (the ends of a load, LoadOutcome)
    QString text = Text(out.message);
    if (!out.detail.isEmpty())
        text += QStringLiteral("\n") + out.detail;
    box(this, out.message == 181 ? QMessageBox::Critical : information ? QMessageBox::Information : QMessageBox::Warning,
        out.message == 181 ? Caption() : title, text);
    if (out.endsWizard) {
        back_->hide();
        next_->hide();
    }
    ShowPage(out.page);
}

bool frmmain::commandSave()
{
    const QString file = mdl_main::ChooseFile(false, QString::fromStdString(mdl_main::Model().ConfigFileName()));
    if (file.isEmpty())
        return false;
    std::string error;
    if (WriteAlarmCopy(mdl_main::Model(), file.toStdString(), &error) != 0) {
        box(this, QMessageBox::Critical, Caption(), Text(191) + QStringLiteral("\n") + QString::fromStdString(error));
        return false;
    }
    mdl_main::Model().setConfigFileName(file.toStdString());
    mdl_main::Model().setSaved();
    return true;
}

} // namespace mrv::kestrani

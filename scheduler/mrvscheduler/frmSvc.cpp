/*
 * Shows the state of the recording service and lets root start or stop it. StartService and
 * StopService both lead to change, which runs the service tool and then starts poll_; pollState
 * follows the state until the wanted one is reached, reading is refused or the polls run out. A
 * second timer, watch_, refreshes the display while the dialog is shown and holds back while poll_
 * is active. State queries and tool runs go through two replaceable functions shared by all
 * instances.
 */
#include "mrvscheduler/frmSvc.h"

#include "mrvscheduler/main_mdl.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/RunElevated.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SuiteServices.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace mrv::scheduler {
namespace {

using mrv::lang::mdl_ml::GetText;
using mrv::platform::ServiceControl;

constexpr int kPollMs = 500;
constexpr int kWatchMs = 2000;
// The state shown where it cannot be read, and what to do about it.
constexpr std::int32_t kUnknownStateText = 219;
constexpr std::int32_t kUnreadableStateText = 29830;
constexpr int kMaxPolls = 60; // 30 s

} // namespace

// Returns a reference to one static function, so assigning to it changes the query for all dialogs
// from then on.
std::function<frmSvc::ServiceState()>& frmSvc::stateQuery()
{
    static std::function<ServiceState()> query = [] {
        const auto unit = mrv::platform::suiteServiceUnit(kServiceName);
        // This value stands when the service name yields no unit; ShowSvcState then shows it as
        // stopped.
        ServiceState s{ServiceControl::State::NotInstalled, false};
        if (unit)
            s.state = ServiceControl::query(*unit, &s.accessDenied);
        return s;
    };
    return query;
}

std::function<bool(QWidget*, const QStringList&)>& frmSvc::toolRunner()
{
    // The result tells change whether there is anything to follow: false means that no polling
    // begins.
    static std::function<bool(QWidget*, const QStringList&)> run = [](QWidget* owner, const QStringList& params) {
        const QString tool =
            QString::fromStdString((mrv::platform::InstallationFolder::executableDir() / "ashwell").string());
        return mrv::windows::RunElevated(tool, owner, 0, params);
    };
    return run;
}

frmSvc::frmSvc(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSvc"));
    setWindowTitle(QStringLiteral("2004"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    auto* g = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("297"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("298:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    LblState = new QLabel(this);
    LblState->setObjectName(QStringLiteral("LblState"));
    Image1 = new QToolButton(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setIcon(mrv::windows::IconTable::icon(QStringLiteral("svcstop"), QStringLiteral("scheduler")));
    Image1->setIconSize(QSize(48, 48));
    Image2 = new QToolButton(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setIcon(mrv::windows::IconTable::icon(QStringLiteral("svcstart"), QStringLiteral("scheduler")));
    Image2->setIconSize(QSize(48, 48));
    // Both keys share one grid cell and start hidden; showDisplay then shows at most one of them.
    Image1->hide();
    Image2->hide();
    Lbl = new QLabel(this);
    Lbl->setObjectName(QStringLiteral("Lbl"));
    Lbl->setAlignment(Qt::AlignCenter);
    Lbl->setWordWrap(true);
    g->addWidget(Label1, 0, 0, 1, 2);
    g->addWidget(Label2, 1, 0);
    g->addWidget(LblState, 1, 1);
    g->addWidget(Image1, 2, 0, 1, 2, Qt::AlignCenter);
    g->addWidget(Image2, 2, 0, 1, 2, Qt::AlignCenter);
    g->addWidget(Lbl, 3, 0, 1, 2);
    mrv::lang::mdl_ml::TranslateForm(this);
    connect(Image1, &QToolButton::clicked, this, &frmSvc::StopService);
    connect(Image2, &QToolButton::clicked, this, &frmSvc::StartService);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &frmSvc::pollState);
    // Only the interval is set here; showEvent starts this timer.
    watch_.setInterval(kWatchMs);
    connect(&watch_, &QTimer::timeout, this, [this] {
        // A start or stop being followed shows its own end.
        if (!poll_.isActive())
            ShowSvcState();
    });
    // Reads the state once now, so the dialog has its texts and key before it is first shown.
    ShowSvcState();
}

void frmSvc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    watch_.start();
}

// Stops the refresh but not poll_: a change under way is followed to its end even when the dialog
// is hidden, which also gives the wait cursor back.
void frmSvc::hideEvent(QHideEvent* event)
{
    watch_.stop();
    QDialog::hideEvent(event);
}

void frmSvc::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event comes on gaining and on losing activation; the state is read on gaining it, unless
    // a change is being followed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !poll_.isActive())
        ShowSvcState();
}

// Sets keys and both texts together so that they cannot disagree. Running, for example, shows
// Image1 with texts 24073 and 300; Unknown shows neither key; None would leave the texts empty.
void frmSvc::showDisplay(Display d)
{
    display_ = d;
    Image1->setVisible(d == Display::Running);
    Image2->setVisible(d == Display::Stopped);
    const auto text = [d](std::int32_t running, std::int32_t stopped, std::int32_t unknown) {
        return d == Display::Running ? GetText(running)
               : d == Display::Stopped ? GetText(stopped)
               : d == Display::Unknown ? GetText(unknown)
                                       : QString();
    };
    Lbl->setText(text(24073, 295, kUnreadableStateText));
    LblState->setText(text(300, 299, kUnknownStateText));
}

void frmSvc::ShowSvcState()
{
    // A state that could not be read is neither: the key would start a
    // running service or stop one that does not run.
    switch (stateQuery()().state) {
    case ServiceControl::State::Running:
        showDisplay(Display::Running);
        break;
    case ServiceControl::State::Unknown:
        showDisplay(Display::Unknown);
        break;
    // A service that is not installed looks the same as a stopped one, with the start key offered.
    case ServiceControl::State::Stopped:
    case ServiceControl::State::NotInstalled:
        showDisplay(Display::Stopped);
        break;
    }
}

// Starts one change and returns without waiting for it. A call during a running change is ignored
// without a signal; a refusal for lack of root or a tool that did not run emits changeEnded at
// once, so a listener is not left waiting.
void frmSvc::change(bool start)
{
    if (poll_.isActive())
        return;
    const std::int32_t action = start ? 295 : 296;
    if (!main_mdl::IsRoot()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(2014), QMessageBox::Ok);
        mrv::userlog::gbl_funcs::WriteUserLog(2014, QString());
        emit changeEnded();
        return;
    }
    // Logged before the tool runs, so the entry records the request and not its success.
    mrv::userlog::gbl_funcs::WriteUserLog(5072, GetText(action) + QStringLiteral("  ") + GetText(2004));
    // The tool checks the name against the suite's services itself.
    if (!toolRunner()(this, {QString::fromLatin1(kServiceName), start ? QStringLiteral("/start")
                                                                       : QStringLiteral("/stop")})) {
        emit changeEnded();
        return;
    }
    starting_ = start;
    actionText_ = action;
    polls_ = 0;
    // Override cursors are stacked, so this one needs exactly one restoreOverrideCursor, made in
    // pollState. The isActive check at the top keeps a second one from being pushed meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Image1->setEnabled(false);
    Image2->setEnabled(false);
    poll_.start();
}

// One step of following a change, run by poll_. Polling ends on success, on a refused query or at
// the 60th poll: 60 times 500 ms is 30 s.
void frmSvc::pollState()
{
    ++polls_;
    const ServiceState now = stateQuery()();
    const auto state = now.state;
    // A stop also counts as reached when the service is no longer installed.
    const bool reached = starting_ ? state == ServiceControl::State::Running
                                   : (state == ServiceControl::State::Stopped || state == ServiceControl::State::NotInstalled);
    // A refused query ends the following at once: asking again would not
    // be answered either.
    if (!reached && !now.accessDenied && polls_ < kMaxPolls)
        return;
    // The timer, cursor and keys are put back before a message appears, because a timer still
    // running could fire again while the box is open.
    poll_.stop();
    QApplication::restoreOverrideCursor();
    Image1->setEnabled(true);
    Image2->setEnabled(true);
    // Tested before reached, so a refused query is reported as such whatever state came with it.
    if (now.accessDenied) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(main_mdl::kServiceDeniedText), QMessageBox::Ok);
        mrv::userlog::gbl_funcs::WriteUserLog(5066, GetText(actionText_) + QLatin1Char('\t') + GetText(2004));
    } else if (reached) {
        mrv::login::messageBoxes().show(this, QMessageBox::Information, windowTitle(),
                                        GetText(starting_ ? 2009 : 2005), QMessageBox::Ok);
        showDisplay(starting_ ? Display::Running : Display::Stopped);
    }
    // Given up: the display stays as it was.
    emit changeEnded();
}

} // namespace mrv::scheduler

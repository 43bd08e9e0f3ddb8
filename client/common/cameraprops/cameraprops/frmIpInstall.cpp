#include "cameraprops/frmIpInstall.h"

#include "cameraprops/frmIPSelect.h"

#include "mrvclient/SckWndMdl.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::client {

namespace {

constexpr int kProgressSteps = 11;
// How long closing waits for a helper to end after SIGTERM (it ends at once
// in practice: its waits watch the signal) before it is killed.
constexpr int kStopWaitMs = 5000;

QString text(int number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }

int prefixLength(const QHostAddress& mask)
{
    bool ok = false;
    const quint32 m = mask.toIPv4Address(&ok);
    return ok ? __builtin_popcount(m) : 0;
}

} // namespace

QList<AdapterEntry> SystemAdapters()
{
    QList<AdapterEntry> adapters;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        AdapterEntry a;
        a.name = i.name();
        a.index = static_cast<std::uint32_t>(i.index());
        bool v4 = false;
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                a.address = e.ip();
                a.mask = e.netmask();
                v4 = true;
                break;
            }
        // The devices ask for an address over IPv4: an adapter without an
        // IPv4 address hears none of them.
        if (v4)
            adapters << a;
    }
    return adapters;
}

QString NetworkPrefixText(const AdapterEntry& adapter)
{
    const quint32 address = adapter.address.toIPv4Address();
    const quint32 mask = adapter.mask.toIPv4Address();
    QStringList parts;
    for (int shift = 24; shift >= 0; shift -= 8)
        parts << (((mask >> shift) & 0xFF) == 0xFF ? QString::number((address >> shift) & 0xFF) : QStringLiteral("0"));
    return parts.join(QLatin1Char('.'));
}

frmIpInstall::frmIpInstall(QWidget* owner, Options options)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      options_(std::move(options))
{
    setObjectName(QStringLiteral("frmIpInstall"));
    setWindowTitle(QStringLiteral("294"));
    Label3 = new QLabel(QStringLiteral("2001"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label1 = new QLabel(QStringLiteral("2002"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    LvwCams = new QTreeWidget(this);
    LvwCams->setObjectName(QStringLiteral("LvwCams"));
    LvwCams->setColumnCount(3);
    LvwCams->setHeaderLabels({QString(), QStringLiteral("2018"), QStringLiteral("2019")});
    LvwCams->setRootIsDecorated(false);
    LvwCams->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvwCams->setSelectionMode(QAbstractItemView::SingleSelection);
    // The two shown columns share the list's width whenever it is laid out
    // (the first one, the row's own text, stays empty and takes nothing).
    LvwCams->header()->setMinimumSectionSize(0);
    LvwCams->header()->setStretchLastSection(false);
    LvwCams->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    LvwCams->setColumnWidth(0, 0);
    LvwCams->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    LvwCams->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    Label2 = new QLabel(QStringLiteral("2003:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    TxtIp = new QLineEdit(this);
    TxtIp->setObjectName(QStringLiteral("TxtIp"));
    TxtIp->setMaxLength(15);
    TxtIp->setEnabled(false);
    CmdInstall = new QPushButton(QStringLiteral("330"), this);
    CmdInstall->setObjectName(QStringLiteral("CmdInstall"));
    CmdInstall->setEnabled(false);
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Cmd_cancel = new QPushButton(QStringLiteral("301"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));

    // The progress panel floats over the middle of the list (placed in
    // resizeEvent), with an etched edge.
    frmMsg = new QFrame(this);
    frmMsg->setObjectName(QStringLiteral("frmMsg"));
    frmMsg->setFrameShape(QFrame::Box);
    frmMsg->setFrameShadow(QFrame::Sunken);
    frmMsg->setAutoFillBackground(true);
    lblStatus = new QLabel(frmMsg);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    Pb = new QProgressBar(frmMsg);
    Pb->setObjectName(QStringLiteral("Pb"));
    Pb->setTextVisible(false);
    auto* panel = new QVBoxLayout(frmMsg);
    panel->addWidget(lblStatus);
    panel->addWidget(Pb);
    frmMsg->hide();

    auto* address = new QHBoxLayout;
    address->addWidget(Label2);
    address->addWidget(TxtIp, 1);
    address->addWidget(CmdInstall);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addWidget(Label1);
    layout->addWidget(LvwCams, 1);
    layout->addLayout(address);
    layout->addWidget(Line1);
    layout->addWidget(Cmd_cancel, 0, Qt::AlignRight);

    connect(CmdInstall, &QPushButton::clicked, this, &frmIpInstall::InstallAddress);
    connect(Cmd_cancel, &QPushButton::clicked, this, &QDialog::close);
    mrv::lang::mdl_ml::TranslateForm(this);
    resize(440, 360);
    if (owner)
        move(owner->geometry().center() - rect().center());

    helper_ = options_.helper.isEmpty()
                  ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mrvipassign"))
                  : options_.helper;
    OpenListener();
}

frmIpInstall::~frmIpInstall() { stopHelpers(); }

void frmIpInstall::ShowDialog(QWidget* owner)
{
    static QPointer<frmIpInstall> instance;
    if (!instance) {
        instance = new frmIpInstall(owner);
        instance->setAttribute(Qt::WA_DeleteOnClose);
    }
    instance->setModal(true);
    instance->exec();
}

const AdapterEntry* frmIpInstall::ChosenAdapter() const
{
    return chosen_ >= 0 && chosen_ < adapters_.size() ? &adapters_[chosen_] : nullptr;
}

bool frmIpInstall::Listening() const { return listener_ && listener_->state() != QProcess::NotRunning; }

bool frmIpInstall::Assigning() const { return assigner_ != nullptr; }

bool frmIpInstall::LoadAdapters()
{
    adapters_ = options_.adapters ? options_.adapters() : SystemAdapters();
    chosen_ = -1;
    if (adapters_.isEmpty()) {
        warn(QStringLiteral("No network adapter was found: the address requests of new cameras cannot be "
                            "received. Connect the camera's network and open this window again."));
        return false;
    }
    // Without a choice the last adapter of the list is the one.
    chosen_ = static_cast<int>(adapters_.size()) - 1;
    if (adapters_.size() > 1) {
        frmIPSelect select(this);
        for (int i = 0; i < adapters_.size(); ++i)
            select.AddAddress(QStringLiteral("%1 (%2)").arg(adapters_[i].address.toString(), adapters_[i].name), i);
        if (options_.chooseAdapter)
            options_.chooseAdapter(select);
        else
            select.exec();
        const int position = select.SelectedPosition();
        if (position >= 0 && position < adapters_.size())
            chosen_ = position;
    }
    TxtIp->setText(NetworkPrefixText(adapters_[chosen_]));
    return true;
}

void frmIpInstall::OpenListener()
{
    if (!LoadAdapters())
        return;
    startHelper(listener_, {QStringLiteral("listen"), QStringLiteral("--iface"), adapters_[chosen_].name},
                &frmIpInstall::listenerOutput, &frmIpInstall::listenerEnded);
}

void frmIpInstall::startHelper(QProcess*& slot, const QStringList& arguments, void (frmIpInstall::*output)(),
                               void (frmIpInstall::*ended)())
{
    // In its slot before it starts: a failed start may report at once.
    auto* process = slot = new QProcess(this);
    process->setProgram(helper_);
    process->setArguments(arguments);
    connect(process, &QProcess::readyReadStandardOutput, this, output);
    connect(process, &QProcess::finished, this, ended);
    // A program that cannot start never finishes: its failure ends it.
    connect(process, &QProcess::errorOccurred, this, [this, ended](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            (this->*ended)();
    });
    process->start();
}

void frmIpInstall::listenerOutput()
{
    while (listener_ && listener_->canReadLine()) {
        const QString line = QString::fromUtf8(listener_->readLine()).trimmed();
        if (!line.startsWith(QLatin1String("mac=")))
            continue;
        const int src = line.indexOf(QLatin1String(" src="));
        if (src < 0)
            continue;
        const SckWndMdl::BootpRequest request{line.mid(4, src - 4), 0};
        // While an assignment runs the address box and button stay disabled;
        // its end enables them when the list has a row.
        const bool idle = !Assigning();
        SckWndMdl::AddRequest(LvwCams, request, QHostAddress(line.mid(src + 5)), idle ? TxtIp : nullptr,
                              idle ? CmdInstall : nullptr);
    }
}

void frmIpInstall::listenerEnded()
{
    if (!listener_ || stopping_)
        return;
    const QString why = helperError(*listener_);
    listener_->deleteLater();
    listener_ = nullptr;
    warn(QStringLiteral("Network error: ") + why);
}

void frmIpInstall::InstallAddress()
{
    if (Assigning())
        return;
    Pb->setRange(0, kProgressSteps);
    Pb->setValue(0);
    lblStatus->setText(text(1068));
    placePanel();
    frmMsg->show();
    frmMsg->raise();
    const QList<QTreeWidgetItem*> selected = LvwCams->selectedItems();
    if (selected.isEmpty()) {
        lblStatus->setText(text(1069));
        frmMsg->hide();
        return;
    }
    assignRow_ = selected.first();
    assignTarget_ = TxtIp->text().trimmed();
    result_ = 0;

    // The adapter whose network holds the address sends the echoes (the
    // later one when two do); else the listener's, and the helper says why
    // the address does not fit it.
    QString iface = ChosenAdapter() ? ChosenAdapter()->name : QString();
    const QHostAddress target(assignTarget_);
    for (const AdapterEntry& a : adapters_)
        if (!target.isNull() && !a.address.isEqual(QHostAddress(QHostAddress::AnyIPv4)) &&
            target.isInSubnet(a.address, prefixLength(a.mask)))
            iface = a.name;

    TxtIp->setEnabled(false);
    CmdInstall->setEnabled(false);
    LvwCams->setEnabled(false);
    startHelper(assigner_,
                {QStringLiteral("assign"), QStringLiteral("--iface"), iface, QStringLiteral("--mac"), assignRow_->text(1),
                 QStringLiteral("--ip"), assignTarget_},
                &frmIpInstall::assignOutput, &frmIpInstall::assignEnded);
}

void frmIpInstall::assignOutput()
{
    while (assigner_ && assigner_->canReadLine()) {
        const QString line = QString::fromUtf8(assigner_->readLine()).trimmed();
        if (line.startsWith(QLatin1String("progress="))) {
            const int step = line.mid(9).toInt();
            Pb->setValue(std::clamp(step, 0, kProgressSteps));
            lblStatus->setText(text(1070));
        } else if (line.startsWith(QLatin1String("result="))) {
            result_ = line.mid(7).toInt();
        }
    }
}

void frmIpInstall::assignEnded()
{
    if (!assigner_)
        return;
    assignOutput();
    QProcess* process = assigner_;
    const QString why = helperError(*process);
    process->deleteLater();
    assigner_ = nullptr;
    if (stopping_) {
        endAssignment(0);
        return;
    }
    auto& boxes = mrv::login::messageBoxes();
    if (result_ == 1067) {
        if (assignRow_)
            assignRow_->setText(2, assignTarget_);
        boxes.show(this, QMessageBox::Information, windowTitle(), text(1067), QMessageBox::Ok);
    } else if (result_ == 1066 || result_ == 1071) {
        boxes.show(this, QMessageBox::Warning, windowTitle(), text(result_), QMessageBox::Ok);
    } else {
        result_ = 0;
        warn(why);
    }
    endAssignment(result_);
}

void frmIpInstall::endAssignment(int result)
{
    frmMsg->hide();
    LvwCams->setEnabled(true);
    const bool listed = LvwCams->topLevelItemCount() > 0;
    TxtIp->setEnabled(listed);
    CmdInstall->setEnabled(listed);
    emit assignmentEnded(result);
}

QString frmIpInstall::helperError(QProcess& process) const
{
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("the address helper %1 cannot be started (%2); it is built with the suite and "
                              "needs its capabilities (scripts/install-capabilities.sh, as root)")
            .arg(helper_, process.errorString());
    QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    err.remove(QRegularExpression(QStringLiteral("^mrvipassign: "), QRegularExpression::MultilineOption));
    if (!err.isEmpty())
        return err;
    return QStringLiteral("the address helper ended with code %1").arg(process.exitCode());
}

void frmIpInstall::warn(const QString& message)
{
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok);
}

void frmIpInstall::stopHelpers()
{
    stopping_ = true;
    for (QProcess* p : {listener_, assigner_}) {
        if (!p || p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(kStopWaitMs)) {
            p->kill();
            p->waitForFinished(kStopWaitMs);
        }
    }
    if (assigner_)
        assignEnded();
    stopping_ = false;
}

void frmIpInstall::closeEvent(QCloseEvent* event)
{
    stopHelpers();
    QDialog::closeEvent(event);
}

void frmIpInstall::reject()
{
    stopHelpers();
    QDialog::reject();
}

void frmIpInstall::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placePanel();
}

void frmIpInstall::placePanel()
{
    const QRect list = LvwCams->geometry();
    const QSize size(list.width() * 4 / 5, frmMsg->sizeHint().height());
    frmMsg->setGeometry(QRect(list.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

} // namespace mrv::client

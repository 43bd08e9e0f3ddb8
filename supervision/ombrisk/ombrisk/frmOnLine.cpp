#include "ombrisk/frmOnLine.h"

#include "ombrisk/mdl_Log.h"
#include "ombrisk/mdl_main.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SuiteServices.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/Text.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace mrv::ombrisk {
namespace {

using mrv::lang::mdl_ml::GetText;

constexpr int kRecordSize = 50;
// The service is not running; the request waits for its start.
constexpr std::int32_t kNoServiceText = 6201;
// The service is not running and has left no event since the machine
// started: nothing takes the request at its start.
constexpr std::int32_t kNotSentText = 29885;

// The service's state could not be read: the request is not handed on.
constexpr std::int32_t kUnreadableStateText = 29831;
// The service has not taken the previous request yet.
constexpr std::int32_t kPendingText = 29832;

} // namespace

// The event alone does not say the service runs: a service that was killed
// or stopped leaves its event behind, and setting that one queues the
// request for the service's next start, which takes it up at once.
std::function<mrv::platform::ServiceControl::State()>& frmOnLine::stateQuery()
{
    static std::function<mrv::platform::ServiceControl::State()> query = [] {
        const std::string unit = mrv::platform::suiteServiceUnit("u_vssvcsuppro").value_or("tebbrin");
        return mrv::platform::ServiceControl::query(unit);
    };
    return query;
}

frmOnLine::frmOnLine(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOnLine"));
    setWindowTitle(QStringLiteral("216"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    const auto box = [this, grid](QCheckBox*& member, const char* name, const char* text) {
        member = new QCheckBox(QString::fromLatin1(text), this);
        member->setObjectName(QString::fromLatin1(name));
        grid->addWidget(member, grid->rowCount(), 0);
    };
    // The order the request collects them in.
    box(chkCamIP, "chkCamIP", "574");
    box(ChkDisk, "ChkDisk", "577");
    box(chkCamDate, "chkCamDate", "575");
    box(chkCamVideo, "chkCamVideo", "576");
    box(chkSVC, "chkSVC", "558");
    box(chkLostfile, "chkLostfile", "552");
    box(chkServerIpConn, "chkServerIpConn", "700");
    chkServerIpConn->hide();
    Image1 = new QToolButton(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setIcon(mrv::windows::IconTable::icon(QStringLiteral("ombrisk/ondemand")));
    Image1->setIconSize(QSize(32, 32));
    Image1->setToolTip(QStringLiteral("216"));
    grid->addWidget(Image1, 1, 1, 3, 1, Qt::AlignCenter);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    grid->addWidget(lblState, grid->rowCount(), 0, 1, 2);
    connect(Image1, &QToolButton::clicked, this, &frmOnLine::Send);
    mrv::lang::mdl_ml::TranslateForm(this);
    mdl_main::WriteUserLog(5068, logText());
}

frmOnLine::~frmOnLine() { mdl_main::WriteUserLog(5069, logText()); }

QString frmOnLine::logText() const { return GetText(573) + QLatin1Char(' ') + GetText(216); }

QString frmOnLine::RequestFile()
{
    return QString::fromStdString(mrv::platform::InstallationFolder::tmpDir().string()) +
           QStringLiteral("/sup_pipe.bin");
}

QByteArray frmOnLine::Record(const QList<int>& monitors)
{
    QStringList numbers;
    for (int m : monitors)
        numbers << QString::number(m);
    const std::string ansi = mrv::platform::utf8ToCp1252(numbers.join(QLatin1Char('#')).toStdString());
    QByteArray record(ansi.data(), static_cast<qsizetype>(std::min<std::size_t>(ansi.size(), kRecordSize)));
    record.append(QByteArray(kRecordSize - record.size(), '\0'));
    return record;
}

void frmOnLine::Send()
{
    QList<int> monitors;
    const std::pair<QCheckBox*, int> boxes[] = {{chkCamIP, 2},   {ChkDisk, 0}, {chkCamDate, 1},
                                                {chkCamVideo, 3}, {chkSVC, 5},  {chkLostfile, 4}};
    for (const auto& [box, monitor] : boxes) {
        if (!box->isChecked())
            continue;
        monitors << monitor;
        mdl_main::WriteUserLog(5072, GetText(567) + QLatin1Char(' ') + GetText(216) + QLatin1Char(':') + box->text());
    }
    if (monitors.isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(598), QMessageBox::Ok);
        return;
    }
    const QString path = RequestFile();
    mrv::platform::makeSiteFolders(QFile::encodeName(QFileInfo(path).path()).toStdString());
    // Written in place: the service reads the record at offset 0. The
    // service runs as the suite's user, the console as an operator: the file
    // is the suite group's, one an earlier console left as its own included.
    const int fd = mrv::platform::openSiteFile(QFile::encodeName(path).toStdString(), O_RDWR | O_CLOEXEC,
                                               mrv::platform::kSiteFileMode, nullptr,
                                               mrv::platform::SiteFileOwners::Group);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        mdl_Log::WriteLog(1049, QStringLiteral("image1_Click %1 : %2").arg(error).arg(why), 0);
        return;
    }
    mrv::platform::setSiteMode(fd);
    const QByteArray record = Record(monitors);
    if (file.write(record) != record.size() || !file.flush()) {
        mdl_Log::WriteLog(1049, QStringLiteral("image1_Click %1 : %2").arg(int(file.error())).arg(file.errorString()), 0);
        return;
    }
    file.close();
    using State = mrv::platform::ServiceControl::State;
    // A state that cannot be read is not taken for a running service.
    const State state = stateQuery()();
    auto event = state == State::Unknown ? nullptr : mrv::platform::NamedEvent::open(mdl_main::kLaunchEvent);
    if (state != State::Running || !event) {
        // Without the service nothing runs the monitors now: say so rather
        // than leave the operator waiting for results. The service's event
        // outlives it and its next start runs what the event holds; without
        // the event nothing would, and the operator is told it was not sent.
        std::int32_t text = kUnreadableStateText;
        if (state != State::Unknown)
            text = event ? kNoServiceText : kNotSentText;
        if (event)
            event->set();
        say(text);
        mrv::login::messageBoxes().show(this, QMessageBox::Information, windowTitle(), GetText(text),
                                        QMessageBox::Ok);
        return;
    }
    // Still set: the service has not taken the previous request, which the
    // record just written replaces.
    if (event->wait(std::chrono::milliseconds(500))) {
        say(kPendingText);
        return;
    }
    event->set();
    close();
}

void frmOnLine::say(std::int32_t text)
{
    lblState->setText(GetText(text));
    // The window grows to show the whole text under the boxes.
    adjustSize();
}

} // namespace mrv::ombrisk

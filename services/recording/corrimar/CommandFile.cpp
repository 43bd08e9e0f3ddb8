#include "CommandFile.h"

#include "database/DateValue.h"
#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedEvent.h"

#include <QSocketNotifier>

#include <algorithm>
#include <exception>

namespace mrv::corrimar {

using platform::LocalChannelServer;
using platform::NamedEvent;

namespace {

QString describe(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

} // namespace

CommandFile::CommandFile(const ServiceEnv& env, CommandTarget& target, QObject* parent)
    : QObject(parent)
    , env_(env)
    , target_(target)
{
    tmMsg_.setInterval(1000);
    connect(&tmMsg_, &QTimer::timeout, this, &CommandFile::Tm_Msg_Timer);
}

CommandFile::~CommandFile() { close(); }

bool CommandFile::open(QString* error)
{
    close();
    std::string why;
    channel_ = LocalChannelServer::create(almpipe::kChannelName, &why);
    if (!channel_) {
        const QString text = QString::fromStdString(why);
        env_.logError(QStringLiteral("frmContainer.OpenCommandChannel: ") + text);
        if (error)
            *error = text;
        return false;
    }
    // An event another user made first is never taken: the schedule's or
    // the motion settings' reload then waits for a restart, and the log says
    // why.
    for (auto [event, name] : {std::pair{&refreshTable_, almpipe::kRefreshTableEvent},
                               std::pair{&refreshMovDet_, almpipe::kRefreshMovDetEvent}}) {
        std::string refused;
        *event = NamedEvent::create(name, NamedEvent::Reset::Manual, false, nullptr, &refused);
        if (!*event)
            env_.logError(QStringLiteral("frmContainer.OpenCommandChannel: ") + QString::fromStdString(refused));
    }
    // An event left set by a service that ended mid-request is stale.
    if (refreshTable_)
        refreshTable_->reset();
    if (refreshMovDet_)
        refreshMovDet_->reset();
    notifier_ = new QSocketNotifier(channel_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CommandFile::serveChannel);
    motionRefreshCam_ = almpipe::kNoCamera;
    tmMsg_.start();
    return true;
}

void CommandFile::close()
{
    tmMsg_.stop();
    delete notifier_;
    notifier_ = nullptr;
    channel_.reset();
    refreshTable_.reset();
    refreshMovDet_.reset();
}

bool CommandFile::isOpen() const { return channel_ != nullptr; }

void CommandFile::serveChannel()
{
    if (!channel_)
        return;
    channel_->processPending([this](const std::vector<std::uint8_t>& request, const platform::PeerCredentials&)
                                 -> std::optional<std::vector<std::uint8_t>> {
        const auto reply = serveRecord(
            QByteArray::fromRawData(reinterpret_cast<const char*>(request.data()), qsizetype(request.size())));
        if (!reply)
            return std::nullopt;
        return std::vector<std::uint8_t>(reply->begin(), reply->end());
    });
    logRefusals();
}

void CommandFile::logRefusals()
{
    if (!channel_)
        return;
    if (const std::size_t refused = channel_->refusedCount(); refused != refusedLogged_) {
        refusedLogged_ = refused;
        const auto peer = channel_->lastRefused();
        env_.logError(QStringLiteral("Tm_Msg command refused from a process of user %1 (only the suite's user "
                                     "and group may send commands)")
                          .arg(peer ? QString::number(peer->uid) : QStringLiteral("?")));
    }
}

std::optional<QByteArray> CommandFile::serveRecord(const QByteArray& request)
{
    // The record must hold its header and the body it announces; anything
    // else is dropped with a line in the log, as a request the service
    // could not read.
    QString why;
    const auto parsed = almpipe::parseRequest(request, &why);
    if (!parsed) {
        env_.logError(QStringLiteral("Tm_Msg ") + why);
        return std::nullopt;
    }
    const std::optional<QByteArray> data = ExecuteCommand(parsed->command, parsed->body);
    if (parsed->command == almpipe::kMotionRefreshCamera)
        return std::nullopt;
    return almpipe::buildReply(parsed->command, data.value_or(QByteArray()));
}

std::optional<QByteArray> CommandFile::ExecuteCommand(std::uint8_t command, const QByteArray& body)
{
    try {
        const std::vector<std::int32_t> handles = almpipe::int32Values(body);

        switch (command) {
        case 1: {
            const std::vector<CmdProcess> procs = target_.procList();
            QByteArray out;
            for (std::size_t i = 0; i < procs.size(); ++i) {
                const CmdProcess& p = procs[i];
                almpipe::ProcessRecord r;
                r.hwnd = p.hwnd;
                r.prog = p.prog;
                r.camera = p.camera;
                r.state = p.state;
                r.startTime = p.startTime.isValid() ? brennix::toDayNumber(p.startTime) : 0.0;
                r.nextStop = target_.nextStopTime(static_cast<int>(i) + 1);
                almpipe::appendProcessRecord(out, r);
            }
            return out;
        }
        case 2:
        case 3:
        case 4: {
            if (handles.empty()) {
                // Pausing without a selection toggles every process; stopping
                // or restarting without one would hit processes nobody
                // chose, so it does nothing.
                if (command == 2)
                    for (const CmdProcess& p : target_.procList())
                        target_.pause(p.hwnd);
                return QByteArray();
            }
            // Last to first over a snapshot: stopping takes a process out of
            // the list and restarting adds one at its end, neither of which
            // may disturb the walk.
            const std::vector<CmdProcess> procs = target_.procList();
            for (auto it = procs.rbegin(); it != procs.rend(); ++it) {
                if (std::find(handles.begin(), handles.end(), it->hwnd) == handles.end())
                    continue;
                if (command == 2) {
                    target_.pause(it->hwnd);
                } else if (command == 3) {
                    target_.stopProc(it->hwnd);
                } else {
                    target_.restartProc(*it);
                }
            }
            return QByteArray();
        }
        case 5:
            motionRefreshCam_ = body.size() >= 4 ? almpipe::int32Values(body.left(4)).front() : almpipe::kNoCamera;
            return std::nullopt;
        default:
            return QByteArray();
        }
    } catch (const std::exception& e) {
        env_.logError(QStringLiteral("ExecuteCommand ") + describe(e));
    } catch (...) {
        env_.logError(QStringLiteral("ExecuteCommand unknown error"));
    }
    return command == 5 ? std::nullopt : std::optional<QByteArray>(QByteArray());
}

void CommandFile::Tm_Msg_Timer()
{
    logRefusals();
    bool tableSet = false;
    bool movDetSet = false;
    try {
        if (refreshTable_ && refreshTable_->isSet()) {
            tableSet = true;
            refreshTable_->reset();
            target_.getTaskForToday();
        }
        if (refreshMovDet_ && refreshMovDet_->isSet()) {
            movDetSet = true;
            refreshMovDet_->reset();
            const std::int32_t cam = motionRefreshCam_;
            for (const CmdProcess& c : target_.controls()) {
                const bool detects = c.recordingMode == 1 || c.recordingMode == 11 || c.recordingMode == 12;
                if (c.camId == cam && detects && c.state != 3)
                    target_.refreshMovDet(c.hwnd);
            }
            motionRefreshCam_ = almpipe::kNoCamera;
        }
    } catch (const std::exception& e) {
        env_.logError(QStringLiteral("Tm_Msg ") + describe(e));
        if (tableSet && refreshTable_)
            refreshTable_->reset();
        if (movDetSet && refreshMovDet_)
            refreshMovDet_->reset();
    }
}

} // namespace mrv::corrimar

#include "CommandFile.h"

#include "database/DateValue.h"
#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedEvent.h"

#include <QSocketNotifier>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <exception>

namespace mrv::corrimar {

using platform::LocalChannelServer;
using platform::NamedEvent;

namespace {

void putInt32(QByteArray& out, std::int32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray& out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// Little-endian fields of a record the caller has checked the size of.
std::uint64_t unsignedAt(const QByteArray& data, qsizetype at, int size)
{
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(data.at(at + i));
    return v;
}

std::int32_t int32At(const QByteArray& data, qsizetype at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(unsignedAt(data, at, 4)));
}

double doubleAt(const QByteArray& data, qsizetype at)
{
    const std::uint64_t bits = unsignedAt(data, at, 8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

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
    channel_ = LocalChannelServer::create(kChannelName, &why);
    if (!channel_) {
        const QString text = QString::fromStdString(why);
        env_.logError(QStringLiteral("frmContainer.OpenCommandChannel: ") + text);
        if (error)
            *error = text;
        return false;
    }
    refreshTable_ = NamedEvent::create(kRefreshTableEvent, NamedEvent::Reset::Manual, false);
    refreshMovDet_ = NamedEvent::create(kRefreshMovDetEvent, NamedEvent::Reset::Manual, false);
    // An event left set by a service that ended mid-request is stale.
    if (refreshTable_)
        refreshTable_->reset();
    if (refreshMovDet_)
        refreshMovDet_->reset();
    notifier_ = new QSocketNotifier(channel_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CommandFile::serveChannel);
    motionRefreshCam_ = kNoCamera;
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
    if (request.size() < 5) {
        env_.logError(QStringLiteral("Tm_Msg request of %1 bytes is shorter than its header").arg(request.size()));
        return std::nullopt;
    }
    const auto command = static_cast<std::uint8_t>(request.at(0));
    const std::int32_t length = int32At(request, 1);
    QByteArray body;
    if (length > 0) {
        if (request.size() - 5 < length) {
            env_.logError(QStringLiteral("Tm_Msg request announces %1 bytes of body but carries %2")
                              .arg(length)
                              .arg(request.size() - 5));
            return std::nullopt;
        }
        body = request.mid(5, length);
    }
    const std::optional<QByteArray> data = ExecuteCommand(command, body);
    if (command == 5)
        return std::nullopt;
    QByteArray reply;
    reply.append(static_cast<char>(command));
    putInt32(reply, data ? static_cast<std::int32_t>(data->size()) : 0);
    if (data)
        reply.append(*data);
    return reply;
}

std::optional<QByteArray> CommandFile::ExecuteCommand(std::uint8_t command, const QByteArray& body)
{
    try {
        std::vector<std::int32_t> handles;
        if (!body.isEmpty() && body.size() % 4 == 0)
            for (qsizetype at = 0; at < body.size(); at += 4)
                handles.push_back(int32At(body, at));

        switch (command) {
        case 1: {
            const std::vector<CmdProcess> procs = target_.procList();
            QByteArray out;
            for (std::size_t i = 0; i < procs.size(); ++i) {
                const CmdProcess& p = procs[i];
                putInt32(out, p.hwnd);
                char prog[2];
                qToLittleEndian(p.prog, prog);
                out.append(prog, 2);
                putInt32(out, p.camera);
                out.append(static_cast<char>(p.state));
                putDouble(out, p.startTime.isValid() ? brennix::toDayNumber(p.startTime) : 0.0);
                putDouble(out, target_.nextStopTime(static_cast<int>(i) + 1));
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
            motionRefreshCam_ = body.size() >= 4 ? int32At(body, 0) : kNoCamera;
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
            motionRefreshCam_ = kNoCamera;
        }
    } catch (const std::exception& e) {
        env_.logError(QStringLiteral("Tm_Msg ") + describe(e));
        if (tableSet && refreshTable_)
            refreshTable_->reset();
        if (movDetSet && refreshMovDet_)
            refreshMovDet_->reset();
    }
}

QByteArray CommandFile::buildRequest(std::uint8_t command, const std::vector<std::int32_t>& values)
{
    QByteArray out;
    out.append(static_cast<char>(command));
    putInt32(out, static_cast<std::int32_t>(values.size() * 4));
    for (std::int32_t v : values)
        putInt32(out, v);
    return out;
}

std::optional<std::vector<CommandFile::ProcessRecord>> CommandFile::parseProcessList(const QByteArray& reply)
{
    if (reply.size() < 5)
        return std::nullopt;
    const std::int32_t length = int32At(reply, 1);
    if (length < 0 || length % kProcessRecordSize != 0 || reply.size() - 5 < length)
        return std::nullopt;
    std::vector<ProcessRecord> out;
    for (qsizetype at = 5; at < 5 + length; at += kProcessRecordSize) {
        ProcessRecord r;
        r.hwnd = int32At(reply, at);
        r.prog = static_cast<std::int16_t>(static_cast<std::uint16_t>(unsignedAt(reply, at + 4, 2)));
        r.camera = int32At(reply, at + 6);
        r.state = static_cast<std::uint8_t>(reply.at(at + 10));
        r.startTime = doubleAt(reply, at + 11);
        r.nextStop = doubleAt(reply, at + 19);
        out.push_back(r);
    }
    return out;
}

} // namespace mrv::corrimar

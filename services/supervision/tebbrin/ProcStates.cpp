/*
 * Fetches the recording process list on a worker thread and hands the answer to the targets that
 * asked. DoRecProcsState queues a target, startFetch moves the whole queue to inFlight_ and starts
 * the worker, and finishFetch, posted back to this object's thread, delivers the answer and starts
 * the next fetch if more targets wait. The worker touches neither the queues nor busy_ nor the
 * kept list, so these need no lock. A client gets its frame directly, while the periodic target
 * goes through UpdateRecProcsCol and reaches subscribers only after a change.
 */
#include "ProcStates.h"

#include "almpipe/AlmPipe.h"

#include <mrv/qtpost/CrossThread.h>

#include <QtEndian>

#include <set>

namespace mrv::tebbrin {
namespace {

// The blank keeps number pairs apart: program 1 with camera 12 gives "1 12", program 11 with
// camera 2 gives "11 2".
QString key(const CRecProcess& p)
{
    return QString::number(p.Prog) + QLatin1Char(' ') + QString::number(p.Cam);
}

} // namespace

ProcStates::ProcStates(SupServer& server, QObject* parent)
    : QObject(parent)
    , server_(server)
{
    TmrRecProcs.setInterval(kPeriodMs);
    connect(&TmrRecProcs, &QTimer::timeout, this, [this] {
        info(QStringLiteral("TmrRecprocs starting.."));
        DoRecProcsState(kPeriodic);
    });
}

ProcStates::~ProcStates()
{
    // The request has its own time-out; its answer is dropped with us.
    if (worker_.joinable())
        worker_.join();
}

void ProcStates::info(const QString& text) const
{
    if (log_)
        log_(text, false);
}

void ProcStates::error(const QString& text) const
{
    if (log_)
        log_(text, true);
}

void ProcStates::startPeriodic()
{
    // A running timer is left alone, since start() would begin its period again and put off the
    // next check.
    if (!TmrRecProcs.isActive())
        TmrRecProcs.start();
}

void ProcStates::stopPeriodic()
{
    TmrRecProcs.stop();
    // With the kept list gone, the next periodic check that brings any record counts as changed,
    // so the subscribers get the full list again.
    collection_.clear();
    collection_exists_ = false;
}

QString ProcStates::addressOf(const Target& target) const
{
    return target.index == kPeriodic ? QString() : server_.remoteAddress(target.index);
}

void ProcStates::DoRecProcsState(int index)
{
    info(QStringLiteral("DoRecProcsState starting. Index: ") + QString::number(index));
    // The serial goes with the index so that the answer is sent for the connection that asked; the
    // periodic target has no connection and carries 0.
    Target target{index, index == kPeriodic ? 0u : server_.serialOf(index)};
    if (index != kPeriodic && target.serial == 0)
        return; // no client there any more
    // One waiting entry per asker is enough: a client that asks again
    // before the next request goes out gets that request's answer once.
    for (const Target& t : queued_)
        if (t.index == target.index && t.serial == target.serial)
            return;
    queued_ << target;
    if (!busy_)
        startFetch();
}

void ProcStates::startFetch()
{
    // A std::thread that is still joinable must not be assigned to; the program would terminate.
    if (worker_.joinable())
        worker_.join(); // it has posted its answer already
    inFlight_ = queued_;
    queued_.clear();
    busy_ = true;
    const auto timeout = timeout_;
    worker_ = std::thread([this, timeout] {
        const auto sent = mrv::almpipe::send(
            mrv::almpipe::buildRequest(mrv::almpipe::kListProcesses, {}), timeout);
        Reply reply{sent.ok && sent.replied, sent.reply, sent.error};
        if (sent.ok && !sent.replied)
            reply.error = "the recording service closed without an answer";
        mrv::qtpost::invokeAcrossThreads(this, [this, reply] { finishFetch(reply); });
    });
}

void ProcStates::finishFetch(const Reply& reply)
{
    const QList<Target> served = inFlight_;
    inFlight_.clear();
    busy_ = false;
    // On a failed fetch the targets of this round are dropped with an error line, not queued
    // again; those in queued_ still get their own request.
    if (!reply.ok)
        error(QStringLiteral("SendComandToSvc - ") + QString::fromStdString(reply.error));
    else
        for (const Target& target : served)
            deliver(target, reply);
    if (!queued_.isEmpty())
        startFetch();
    emit fetchFinished();
}

void ProcStates::deliver(const Target& target, const Reply& reply)
{
    info(QStringLiteral("GetRecProcsState - Socket ") + QString::number(target.index));
    const QString failure = QStringLiteral("GetRecProcsState: Socket ") + addressOf(target) + QStringLiteral(" - ");
    const QByteArray& bytes = reply.bytes;
    if (bytes.size() < mrv::almpipe::kHeaderSize) {
        error(failure + QStringLiteral("an answer of %1 bytes").arg(bytes.size()));
        return;
    }
    // The count follows the first byte; it is checked against its range and the bytes present
    // before anything is copied.
    const qint32 n = qFromLittleEndian<qint32>(bytes.constData() + 1);
    if (n < 0 || n > kMaxListBytes) {
        error(failure + QStringLiteral("Error in l_cnt: ") + QString::number(n));
        return;
    }
    if (bytes.size() - mrv::almpipe::kHeaderSize < n) {
        error(failure + QStringLiteral("the answer announces %1 bytes but carries %2")
                            .arg(n)
                            .arg(bytes.size() - mrv::almpipe::kHeaderSize));
        return;
    }
    if (n == 0)
        info(QStringLiteral("RecProcs number = 0 - Socket ") + QString::number(target.index));
    // The frame is 5 bytes plus the records: with n = 54 it holds two 27-byte records and is 59
    // bytes long.
    QByteArray frame(1, '\7');
    char count[4];
    qToLittleEndian<qint32>(n, count);
    frame.append(count, 4);
    frame.append(bytes.constData() + mrv::almpipe::kHeaderSize, n);
    if (target.index != kPeriodic) {
        server_.sendTo(target.index, target.serial, frame);
        return;
    }
    if (UpdateRecProcsCol(frame) == 1)
        ExpandRecProcState(frame);
}

int ProcStates::UpdateRecProcsCol(const QByteArray& frame)
{
    const auto records = mrv::almpipe::parseProcessList(frame);
    if (!records) {
        error(QStringLiteral("UpdateRecProcsCol: Socket ") + QStringLiteral(" - ") +
              QStringLiteral("a list of %1 bytes holds no whole records").arg(frame.size()));
        return -1;
    }
    if (records->empty()) {
        // An empty list is a change only when a list was kept: after a kept list, two empty checks
        // in a row give 1, then 0.
        const int changed = collection_exists_ ? 1 : 0;
        collection_.clear();
        collection_exists_ = false;
        return changed;
    }
    int changed = collection_exists_ ? 0 : 1;
    collection_exists_ = true;
    std::set<QString> seen;
    for (const auto& r : *records) {
        const CRecProcess p{r.hwnd, r.prog, r.camera, r.state, r.startTime, r.nextStop};
        const QString k = key(p);
        seen.insert(k);
        auto it = collection_.find(k);
        if (it == collection_.end()) {
            collection_.emplace(k, p);
            changed = 1;
        } else if (it->second.St != p.St || it->second.Tm != p.Tm || it->second.eTm != p.eTm) {
            it->second.St = p.St;
            it->second.Tm = p.Tm;
            it->second.eTm = p.eTm;
            changed = 1;
        }
    }
    // Every key of the new list is in the collection by now, so a smaller record count proves that
    // some kept keys are stale. erase() returns the next iterator, which keeps the loop valid.
    if (records->size() < collection_.size()) {
        changed = 1;
        for (auto it = collection_.begin(); it != collection_.end();)
            it = seen.count(it->first) ? std::next(it) : collection_.erase(it);
    }
    return changed;
}

void ProcStates::ExpandRecProcState(const QByteArray& frame)
{
    info(QStringLiteral("ExpandRecProcState starting.."));
    const QList<int> served = server_.sendToEach(
        [this](int index) {
            // Both subscription tests must give 0; a client that follows only one of the two gets
            // no frame.
            return server_.SubscriptionTest(SupServer::kMessage, 5, index, SupServer::kNoType, false) == 0 &&
                   server_.SubscriptionTest(SupServer::kState, 5, index, SupServer::kNoType, false) == 0;
        },
        frame);
    for (int index : served)
        info(QStringLiteral("ExpandRecProcState Socket: ") + QString::number(index));
}

} // namespace mrv::tebbrin

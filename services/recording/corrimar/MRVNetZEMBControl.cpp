#include "MRVNetZEMBControl.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace mrv::corrimar {

MRVNetZEMBControl::MRVNetZEMBControl(QObject* parent)
    : QObject(parent)
    , nam_(new QNetworkAccessManager(this))
{
    retry_.setSingleShot(true);
    retry_.setInterval(2000);
    connect(&retry_, &QTimer::timeout, this, &MRVNetZEMBControl::Play);
    connect(nam_, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply* reply, QAuthenticator* auth) {
                // Offer the credentials once; a second request means they
                // were refused, and the connection fails.
                if (reply != reply_ || authTried_)
                    return;
                authTried_ = true;
                auth->setUser(username_);
                auth->setPassword(password_);
            });
}

MRVNetZEMBControl::~MRVNetZEMBControl() { Stop(); }

void MRVNetZEMBControl::Stop()
{
    retry_.stop();
    if (reply_) {
        QNetworkReply* r = reply_;
        reply_ = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    pending_.clear();
    record_.clear();
    hasInputs_ = hasOutputs_ = false;
}

void MRVNetZEMBControl::Play()
{
    Stop();
    QNetworkRequest request{QUrl(url_)};
    request.setTransferTimeout(timeout_ > 0 ? timeout_ : 0);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    gotData_ = false;
    authTried_ = false;
    reply_ = nam_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &MRVNetZEMBControl::onData);
    connect(reply_, &QNetworkReply::finished, this, &MRVNetZEMBControl::onFinished);
}

void MRVNetZEMBControl::onData()
{
    if (!reply_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200) {
        reply_->readAll();
        return;
    }
    gotData_ = true;
    pending_.append(reply_->readAll());
    takeLines();
}

// A record is complete once it has both lines, or at a blank line after some
// of it (a module that sends the lines in the other order or adds a part
// boundary still yields whole records).
void MRVNetZEMBControl::takeLines()
{
    qsizetype nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        QByteArray line = pending_.left(nl);
        pending_.remove(0, nl + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromLatin1(line);
        if (text.trimmed().isEmpty()) {
            if (!record_.isEmpty() && (hasInputs_ || hasOutputs_))
                emitState();
            continue;
        }
        if (!text.contains(QLatin1Char('=')))
            continue; // part boundaries and headers of a multipart stream
        if (text.startsWith(QLatin1String("INPUTS="), Qt::CaseInsensitive))
            hasInputs_ = true;
        else if (text.startsWith(QLatin1String("OUTPUTS="), Qt::CaseInsensitive))
            hasOutputs_ = true;
        record_.append(text);
        if (hasInputs_ && hasOutputs_)
            emitState();
        if (!reply_)
            return; // stopped by the handler
    }
    if (pending_.size() > 64 * 1024)
        pending_.clear(); // no line is that long: not a state stream
}

void MRVNetZEMBControl::emitState()
{
    const QString state = record_.join(QLatin1Char('\n'));
    record_.clear();
    hasInputs_ = hasOutputs_ = false;
    if (OnNewState)
        OnNewState(state, static_cast<int>(state.size()));
}

void MRVNetZEMBControl::onFinished()
{
    QNetworkReply* r = reply_;
    if (!r)
        return;
    reply_ = nullptr;
    r->deleteLater();
    const bool broken = gotData_;
    if (broken && OnConnectionBroken)
        OnConnectionBroken();
    else if (!broken && OnConnectionFailed)
        OnConnectionFailed();
    if (reconnect_ && !reply_)
        retry_.start();
}

} // namespace mrv::corrimar

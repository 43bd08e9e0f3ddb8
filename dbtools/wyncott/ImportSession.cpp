#include "ImportSession.h"

#include "Activation.h"
#include "CDBUpdater.h"

#include "database/SqlConnection.h"
#include "mrvlang/mdl_ml.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <iterator>

namespace mrv::wyncott {

ImportSession::ImportSession(QString liveDatabase)
    : live_(std::move(liveDatabase))
{
}

ImportSession::~ImportSession()
{
    if (!converted_.isEmpty())
        QFile::remove(converted_);
}

void ImportSession::addLine(bool error, int textNumber, const QString& tail)
{
    QString text = lang::mdl_ml::GetText(textNumber);
    if (!tail.isEmpty())
        text += QLatin1Char(' ') + tail;
    if (onLine)
        onLine(Line{error, text});
}

QString ImportSession::releaseLabel(int version)
{
    // Version 9 (views and layouts keyed by their ids) belongs to release
    // 7.0 as version 8 does.
    static const char* const labels[] = {"2.1", "2.2", "3.0", "3.1", "4.02", "4.05", "5.0", "6.0", "7.0", "7.0"};
    return version >= 0 && version < static_cast<int>(std::size(labels)) ? QString::fromLatin1(labels[version])
                                                                          : QString();
}

void ImportSession::openFile(const QString& file)
{
    if (file.isEmpty() || state_ != State::Open)
        return;
    selected_ = file;
    addLine(false, 471, QFileInfo(file).fileName());
    ulvestad::CDBUpdater updater;
    updater.setSrcFileName(selected_);
    updater.setPassword(brennix::SqlConnection::databasePassword());
    updater.DetectVersion();
    if (updater.Version() < 0) {
        addLine(true, 497);
        selected_.clear();
        return;
    }
    addLine(false, 474, releaseLabel(updater.Version()));
    if (updater.Version() < ulvestad::kLastSchemaVersion)
        state_ = State::Convert;
    else
        convert(true);
}

bool ImportSession::convert(bool silent)
{
    if (selected_.isEmpty())
        return false;
    if (!converted_.isEmpty())
        QFile::remove(converted_);
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    converted_ = selected_ + QLatin1Char('.') + QString::number(static_cast<qint32>(ticks));
    ulvestad::CDBUpdater updater;
    updater.setSrcFileName(selected_);
    updater.setDestFileName(converted_);
    updater.setPassword(brennix::SqlConnection::databasePassword());
    updater.setErrorHandler([this](const QString& message) {
        if (onLine)
            onLine(Line{true, message});
    });
    if (updater.Update(ulvestad::kLastSchemaVersion) != 0) {
        if (!silent)
            addLine(true, 496);
        QFile::remove(converted_);
        converted_.clear();
        // Another file may be opened, or this one tried again.
        state_ = State::Open;
        return false;
    }
    if (!silent)
        addLine(false, 495);
    state_ = State::Activate;
    return true;
}

void ImportSession::activate(Activation& activation)
{
    if (state_ != State::Activate || converted_.isEmpty())
        return;
    if (activation.run(*this)) {
        converted_.clear();
        selected_.clear();
        state_ = State::Open;
    }
}

} // namespace mrv::wyncott

// Event texts typed by the operator in the live viewer: stored as an event
// of the camera and, where recordings keep event texts, announced to every
// recording of the camera on the machine (type-10 text events), this
// viewer's own recording included.
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerRecorder.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "recording/TimeHelpers.h"

#include <QLineEdit>
#include <QLoggingCategory>


Q_DECLARE_LOGGING_CATEGORY(lcViewer)

namespace mrv::client {

void frmCamViewerb::HideEventText()
{
    m_EventTime = 0;
    CloseTextEntry();
}

void frmCamViewerb::SaveEventText()
{
    using namespace mrv::brennix;
    const QString text = txtText->text();
    if (CGlobal::version() < 40 || text.isEmpty() || !m_DBConn)
        return;
    const double typed = m_EventTime != 0 ? m_EventTime : modTimeZones::NowTZ();
    const bool utc = modUTC::LoadUTCFlag();
    const double date = utc ? modTimeZones::LocalToUTC(typed) : typed;
    // A text stored and not yet announced is not stored twice when the
    // operator tries again.
    const QString key = QString::number(typed, 'g', 17) + QLatin1Char('\n') + text;
    QString error;
    if (storedEventText_ != key) {
        if (m_DBConn->Execute(Sql("insert into events (camid,eventdate,txt) values (?,?,?)")
                              << m_DBCam.DbCamId << (utc ? -date : date) << text) != 0)
            error = mrv::lang::mdl_ml::GetTextOrEnglish(642) + QStringLiteral(": the event could not be stored.");
        else
            storedEventText_ = key;
    }
    if (error.isEmpty() && recTextInFile.value_or(modRecTextInFile::LoadRecTextInFileFlag())) {
        if (recorder_->sendTextEvent(modRecTextInFile::BuildTextMessage(m_DBCam.DbCamId, text, date)) != 0)
            error = mrv::lang::mdl_ml::GetTextOrEnglish(642) +
                    QStringLiteral(": the event was stored but could not be announced to the recordings.");
    }
    eventTextError_ = error;
    if (!error.isEmpty()) {
        // The box stays open with the text, so that nothing typed is lost.
        qCWarning(lcViewer, "camera %d: %s", int(m_DBCam.DbCamId), qPrintable(error));
        txtText->setToolTip(error);
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), error, QMessageBox::Ok);
        return;
    }
    txtText->setToolTip(QString());
    logCamera(5073, mrv::lang::mdl_ml::GetTextOrEnglish(642) + QLatin1Char('\t') + text);
    storedEventText_.clear();
    txtText->clear();
    HideEventText();
}

void frmCamViewerb::OnTextEvent(const QByteArray& message)
{
    ++textEventsSeen;
    const auto parsed = mrv::brennix::modRecTextInFile::ParseTextMessage(message);
    if (!parsed || (parsed->cameraId != m_DBCam.DbCamId && parsed->cameraId != -1))
        return;
    recorder_->addText(parsed->text, mrv::brennix::modTimeFuncs::DateToFileTime(parsed->date, 0), m_DBCam.DbCamId);
}

} // namespace mrv::client

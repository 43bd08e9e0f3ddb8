// Event texts typed by the operator in the live viewer: the entry line, its
// messages and the user log; where a text goes (the camera's events, the
// type-10 text events every recording of the camera on the machine hears,
// this viewer's own included) is the ViewerEventTextStore's.
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerEventTextStore.h"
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
    if (!eventTexts_->save(*m_DBConn, m_DBCam.DbCamId, text, typed,
                           recTextInFile.value_or(modRecTextInFile::LoadRecTextInFileFlag()))) {
        const QString error = eventTexts_->error();
        // The box stays open with the text, so that nothing typed is lost.
        qCWarning(lcViewer, "camera %d: %s", int(m_DBCam.DbCamId), qPrintable(error));
        txtText->setToolTip(error);
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), error, QMessageBox::Ok);
        return;
    }
    txtText->setToolTip(QString());
    logCamera(5073, mrv::lang::mdl_ml::GetTextOrEnglish(642) + QLatin1Char('\t') + text);
    txtText->clear();
    HideEventText();
}

QString frmCamViewerb::eventTextError() const { return eventTexts_->error(); }

void frmCamViewerb::OnTextEvent(const QByteArray& message)
{
    ++textEventsSeen;
    if (const auto received = ViewerEventTextStore::ForCamera(message, m_DBCam.DbCamId))
        recorder_->addText(received->text, received->fileTime, m_DBCam.DbCamId);
}

} // namespace mrv::client

// Text events of the playback window: the texts along the recording's time
// line, their marks under the position slider, the text of the moment under
// the picture, the moves to the previous and next text, and the operator's
// entry of a new text, stored as a row of table events.
#include "playback/frmVideoPlayer.h"

#include "avi/RecordingEvents.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvwindows/IconTable.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTimeZone>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace mrv::player {
namespace {

using mrv::brennix::CGlobal;
using mrv::brennix::Sql;
namespace tz = mrv::brennix::modTimeZones;

// The database loader counts its texts in 16 bits.
constexpr qsizetype kMostDbTexts = 32767;

// Runs `handler` for events of the watched object; true consumes them.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::function<bool(QEvent*)> handler)
        : QObject(watched), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == parent() && handler_(event);
    }

private:
    std::function<bool(QEvent*)> handler_;
};

} // namespace

void frmVideoPlayer::setupTextEvents()
{
    // The same pictures as the live viewer's text entry.
    imgTextOK->setIcon(mrv::windows::IconTable::icon(QStringLiteral("viewer/textok")));
    imgTextCancel->setIcon(mrv::windows::IconTable::icon(QStringLiteral("viewer/textcancel")));
    connect(imgTextOK, &QToolButton::clicked, this, &frmVideoPlayer::SaveText);
    connect(imgTextCancel, &QToolButton::clicked, this, &frmVideoPlayer::CloseText);
    // Enter stores and Esc drops the entry; the text box keeps both keys,
    // so that neither reaches the window.
    new EventHook(txtText, [this](QEvent* event) {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (k == Qt::Key_Escape)
            CloseText();
        else
            SaveText();
        return true;
    });
    // The marks are laid out from the strip's width whenever it paints.
    new EventHook(picMarkers, [this](QEvent* event) {
        if (event->type() != QEvent::Paint)
            return false;
        QPainter painter(picMarkers);
        for (int x : TextMarkPositions())
            painter.fillRect(QRect(QPoint(x, 0), QPoint(x + 2, 16)), QColor(255, 0, 0));
        return true;
    });
}

// ---- loading -----------------------------------------------------------------

void frmVideoPlayer::LoadTextEvents()
{
    if (rec_ && rec_->HasText())
        LoadTextEventsFromTrack();
    else
        LoadTextEventsFromDb();
}

bool frmVideoPlayer::resetTextEvents()
{
    texts_.clear();
    if (CGlobal::version() <= 39) {
        // Databases this old keep no text events.
        key(QStringLiteral("prevtxt"))->setEnabled(false);
        key(QStringLiteral("nexttxt"))->setEnabled(false);
        return false;
    }
    return rec_ != nullptr;
}

void frmVideoPlayer::showTextKeys()
{
    const bool any = !texts_.isEmpty();
    key(QStringLiteral("prevtxt"))->setEnabled(any);
    key(QStringLiteral("nexttxt"))->setEnabled(any);
    picMarkers->setVisible(any);
    PaintEvents();
}

void frmVideoPlayer::LoadTextEventsFromDb()
{
    if (!resetTextEvents())
        return;
    mrv::avi::RecordingEvents events;
    events.LoadEventsFromDatabase(session::Db(), recId_, rec_->UTC(), kMostDbTexts);
    for (const auto& e : events.Events())
        texts_.append({e.EventTime, e.EventText});
    showTextKeys();
}

void frmVideoPlayer::LoadTextEventsFromTrack()
{
    if (!resetTextEvents())
        return;
    mrv::avi::RecordingEvents events;
    events.LoadEventsFromTextTrack(*rec_);
    for (const auto& e : events.Events())
        texts_.append({e.EventTime, e.EventText});
    showTextKeys();
}

// ---- marks and the text of the moment -------------------------------------------

void frmVideoPlayer::PaintEvents()
{
    picMarkers->update();
}

QList<int> frmVideoPlayer::TextMarkPositions() const
{
    if (!rec_)
        return {};
    const std::int64_t origin = frame1ShownTime_ != 0 ? frame1ShownTime_ : rec_->StartTimeUTC();
    return texts_.markPositions(origin, sldPos->maximum() - sldPos->minimum(), picMarkers->width());
}

QString frmVideoPlayer::GetTextAt(std::int64_t utc) const
{
    return texts_.textAt(utc);
}

void frmVideoPlayer::GoToNextText(std::int64_t utc)
{
    if (!rec_)
        return;
    if (const auto next = texts_.nextAfter(utc))
        GoToDateUTC(*next);
    else if (currentFrame_ < rec_->TotalFrames())
        SetFrame(rec_->TotalFrames(), true, false, false);
}

void frmVideoPlayer::GoToPreviousText(std::int64_t utc)
{
    if (!rec_)
        return;
    if (const auto previous = texts_.previousBefore(utc))
        GoToDateUTC(*previous);
    else if (currentFrame_ >= 2)
        SetFrame(1, true, false, false);
}

// ---- entry -------------------------------------------------------------------

bool frmVideoPlayer::TextEntryOpen() const
{
    return !txtText->isHidden();
}

void frmVideoPlayer::StartText()
{
    textEntryTime_ = PlaybackTimeLine::secondOf(PlayTime.DateTime);
    lblEvent->hide();
    txtText->show();
    imgTextCancel->show();
    imgTextOK->show();
    txtText->setText(QStringLiteral("Marker"));
    txtText->selectAll();
    txtText->setFocus();
}

void frmVideoPlayer::SaveText()
{
    const QString text = txtText->text();
    if (CGlobal::version() < 40 || text.isEmpty() || !rec_)
        return;
    const double day = mrv::brennix::modTimeFuncs::FileTimeToDate(textEntryTime_).date;
    const double eventDate = rec_->UTC() ? -day : tz::UTCToLocal(day);
    // The text goes in as a value of the statement, whatever quotes it holds.
    if (session::Db().Execute(Sql("insert into events (camid,eventdate,txt) values (?,?,?)")
                              << static_cast<std::int32_t>(camId_) << eventDate << text) != 0) {
        // The entry stays open with what was typed, so nothing is lost and
        // the operator can try again or drop it.
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                        mrv::lang::mdl_ml::GetTextOrEnglish(642) +
                                            QStringLiteral(": the text could not be stored."),
                                        QMessageBox::Ok);
        txtText->setFocus();
        return;
    }
    CloseText();
}

void frmVideoPlayer::CloseText()
{
    LoadTextEvents();
    if (!txtText->isHidden()) {
        lblEvent->show();
        txtText->hide();
        imgTextCancel->hide();
        imgTextOK->hide();
    }
    showEventText(shownTime_);
}

} // namespace mrv::player

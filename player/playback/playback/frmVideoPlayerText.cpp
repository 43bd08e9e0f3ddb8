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
#include <cmath>
#include <functional>

namespace mrv::player {
namespace {

using mrv::brennix::CGlobal;
using mrv::brennix::Sql;
namespace tz = mrv::brennix::modTimeZones;

constexpr std::int64_t kTicksPerSecond = 10000000;
// Times read from the database are day numbers: two of them that differ by
// less than this (10^-10 day) are the same moment.
constexpr std::int64_t kSameTicks = 86;
// A text is shown from its own time until two seconds after it.
constexpr std::int64_t kShownTicks = 2 * kTicksPerSecond;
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
        texts_.append(TextEvent{e.EventTime, e.EventText});
    showTextKeys();
}

void frmVideoPlayer::LoadTextEventsFromTrack()
{
    if (!resetTextEvents())
        return;
    mrv::avi::RecordingEvents events;
    events.LoadEventsFromTextTrack(*rec_);
    for (const auto& e : events.Events())
        texts_.append(TextEvent{e.EventTime, e.EventText});
    showTextKeys();
}

// ---- marks and the text of the moment -------------------------------------------

void frmVideoPlayer::PaintEvents()
{
    picMarkers->update();
}

QList<int> frmVideoPlayer::TextMarkPositions() const
{
    QList<int> xs;
    if (!rec_)
        return xs;
    const std::int64_t origin = frame1ShownTime_ != 0 ? frame1ShownTime_ : rec_->StartTimeUTC();
    const int range = std::max(1, sldPos->maximum() - sldPos->minimum());
    const double scale = static_cast<double>(picMarkers->width() - 5) / range;
    auto second = [](std::int64_t t) {
        return t >= 0 ? t / kTicksPerSecond : -((-t + kTicksPerSecond - 1) / kTicksPerSecond);
    };
    for (const TextEvent& e : texts_)
        xs << static_cast<int>(std::floor(static_cast<double>(second(e.utc) - second(origin)) * scale));
    return xs;
}

QString frmVideoPlayer::GetTextAt(std::int64_t utc) const
{
    QString text;
    for (const TextEvent& e : texts_) {
        if (e.utc <= utc + kSameTicks && utc <= e.utc + kShownTicks + kSameTicks)
            text = e.text.trimmed(); // a later text of the moment wins
        else if (utc < e.utc)
            break;
    }
    return text;
}

void frmVideoPlayer::GoToNextText(std::int64_t utc)
{
    if (!rec_)
        return;
    for (const TextEvent& e : texts_)
        if (e.utc - kSameTicks > utc) {
            GoToDateUTC(e.utc);
            return;
        }
    if (currentFrame_ < rec_->TotalFrames())
        SetFrame(rec_->TotalFrames(), true, false, false);
}

void frmVideoPlayer::GoToPreviousText(std::int64_t utc)
{
    if (!rec_)
        return;
    // A text shown now (less than two seconds old) is passed over.
    for (auto it = texts_.crbegin(); it != texts_.crend(); ++it)
        if (it->utc - kSameTicks < utc && it->utc + kShownTicks + kSameTicks <= utc) {
            GoToDateUTC(it->utc);
            return;
        }
    if (currentFrame_ >= 2)
        SetFrame(1, true, false, false);
}

// ---- entry -------------------------------------------------------------------

bool frmVideoPlayer::TextEntryOpen() const
{
    return !txtText->isHidden();
}

void frmVideoPlayer::StartText()
{
    textEntryTime_ = PlayTime.DateTime - PlayTime.DateTime % kTicksPerSecond;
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

// mrvtool playback: hosts the recording player's playback window headless,
// binds a recording (by its files or its row), moves to a frame or a time,
// plays for a while, and reports where it stands and what it decoded.
#include "ClientSession.h"
#include "Command.h"

#include "playback/CAudioPlayer.h"
#include "playback/frmVideoPlayer.h"

#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"

#include "database/C_DBConnection.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <climits>
#include <cstdio>
#include <cmath>
#include <memory>

namespace mrv::tool {
namespace {

// Nobody answers a box here: its text goes to stderr and the question gets
// its safe answer (No, else the first key).
class PrintedBoxes : public mrv::login::MessageBoxes {
public:
    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) override
    {
        std::fprintf(stderr, "mrvtool: message: %s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        for (auto key : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Close})
            if (buttons & key)
                return key;
        return QMessageBox::Ok;
    }
};

constexpr const char* kUsage = "playback (--file BASE | --db PATH --rec ID) [--frame N | --at TIME] "
                               "[--play SECONDS [--speed X]] [--png FILE]";

int runPlayback(Args& args)
{
    bool missing = false;
    const auto file = takeOption(args, "file", &missing);
    const auto db = takeOption(args, "db", &missing);
    const auto recText = takeOption(args, "rec", &missing);
    const auto frameText = takeOption(args, "frame", &missing);
    const auto at = takeOption(args, "at", &missing);
    const auto playText = takeOption(args, "play", &missing);
    const auto speedText = takeOption(args, "speed", &missing);
    const auto png = takeOption(args, "png", &missing);
    if (missing || !args.empty() || file.has_value() == (db.has_value() || recText.has_value()) ||
        db.has_value() != recText.has_value() || (frameText && at) || (speedText && !playText))
        return usage("playback");
    int recId = 0, frame = 0, seconds = 0;
    if (!optionInt(recText, 0, INT_MAX, recId) || !optionInt(frameText, 1, INT_MAX, frame) ||
        !optionInt(playText, 0, INT_MAX / 1000, seconds))
        return fail("--rec takes 0 or more, --frame 1 or more, --play a whole number of seconds");
    double speed = 1.0;
    if (speedText) {
        try {
            std::size_t used = 0;
            speed = std::stod(*speedText, &used);
            if (used != speedText->size() || speed == 0 || !std::isfinite(speed) || std::fabs(speed) > 32)
                throw std::invalid_argument("speed");
        } catch (...) {
            return fail("--speed takes a non-zero number from -32 to 32 (negative plays backwards)");
        }
    }
    std::int64_t when = 0;
    bool whenUtc = false;
    if (at) {
        QDateTime t = QDateTime::fromString(QString::fromStdString(*at), Qt::ISODateWithMs);
        if (!t.isValid())
            return fail("the time '" + *at + "' is not of the form 2026-12-16T21:30:00[.000][Z]");
        whenUtc = t.timeSpec() != Qt::LocalTime;
        if (whenUtc)
            t = t.toUTC();
        const mrv::platform::DateTimeParts parts{t.date().year(), t.date().month(), t.date().day(),
                                                 t.time().hour(), t.time().minute(), t.time().second(), 0};
        when = mrv::brennix::modTimeFuncs::DateToFileTime(mrv::platform::toOleDate(parts), t.time().msec());
    }

    const auto app = offscreenApplication();
    PrintedBoxes boxes;
    mrv::login::setMessageBoxes(&boxes);
    struct Restore {
        ~Restore() { mrv::login::setMessageBoxes(nullptr); }
    } restore;

    // A recording's sound drives the clock as in the player, but on the
    // null sink: the tool runs headless and sounds nothing.
    mrv::player::setPlaybackAudioFactory([](mrv::brennix::CRecording& rec, QObject* owner) {
        return mrv::player::CAudioPlayer::make(rec, owner, true);
    });
    auto window = std::make_unique<mrv::player::frmVideoPlayer>();
    if (file) {
        auto rec = std::make_unique<mrv::brennix::CRecording>();
        if (rec->LoadRecording(*file) != 0)
            return fail("cannot open the recording " + *file + " (missing, damaged or locked)");
        if (rec->TotalFrames() <= 0)
            return fail("the recording " + *file + " holds no frame");
        window->setRecID(-1);
        window->setRecDSC(std::move(rec));
    } else {
        QString message;
        const QString path = QString::fromStdString(*db);
        if (!mrv::player::session::Db().ADODBConnection()->open(path, &message))
            return fail("cannot open the database " + *db + ": " + message.toStdString());
        if (!window->LoadRecording(recId)) {
            return fail("recording " + std::to_string(recId) + " cannot be opened (no such row, files missing or " +
                        "damaged, or no frames)");
        }
    }
    window->show();
    if (frame > 0)
        window->SetFrame(frame, true, true, false);
    else if (at && whenUtc)
        window->GoToDateUTC(when);
    else if (at)
        window->GoToDate(when);
    // A move's frames are decoded on the window's decoder thread.
    while (window->PictureOnItsWay())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (playText && seconds > 0) {
        window->FastSpeed = static_cast<float>(std::fabs(speed));
        if (speed == 1.0) {
            window->DoPlay(true);
        } else {
            window->key(QStringLiteral("fback"))->setChecked(speed < 0);
            window->key(QStringLiteral("fford"))->setChecked(speed > 0);
            window->DoPlay(false);
        }
        const bool onAudio = window->AudioPlaying();
        QTimer::singleShot(seconds * 1000, app.get(), &QCoreApplication::quit);
        app->exec();
        window->DoPause();
        print("clock", onAudio ? "audio" : "timer");
    }
    print("frames", window->TotalFrames());
    print("shown", window->CurrentFrame());
    print("hidden", window->HiddenDecodes());
    print("width", window->ImageWidth());
    print("height", window->ImageHeight());
    if (png) {
        const QImage picture = window->CurrentPicture();
        if (picture.isNull())
            return fail("the window shows no picture");
        if (!picture.save(QString::fromStdString(*png), "PNG"))
            return fail("cannot write " + *png);
    }
    return 0;
}

Registrar reg({"playback", kUsage,
               "binds a recording to the player's playback window offscreen, moves or plays, and reports the frame "
               "shown and the frames decoded hidden; after --play, the clock that drove it (audio: the "
               "recording's sound, played to a null sink; timer)",
               runPlayback});

} // namespace
} // namespace mrv::tool

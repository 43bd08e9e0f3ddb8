/*
 * Takes the shown frame out of a playback window, to a file or onto a printed page. Both paths
 * wait for the picture and then get it in one of two ways: the stored JPEG from the recording when
 * its video format is 0, otherwise the image the display control holds. File and printer dialogs
 * go through prompter(), and the frame's time is looked up in UTC and converted for display. The
 * user-log entry of an export is written last, so a cancelled or failed one leaves none.
 */
#include "playback/PlaybackFrameOut.h"

#include "playback/frmVideoPlayer.h"

#include "playback/PlaybackPrompter.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/FrameFiles.h"
#include "mrvplayer/FramePage.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/frmImageDesc.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/DateValue.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

namespace mrv::player {
namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace FrameFiles = mrv::player::FrameFiles;

constexpr std::uint8_t kAsRecorded = 255;
// One bit of the privilege mask; the other rights in it do not affect exporting.
constexpr std::int32_t kRightExportFrames = 0x80000;

// A FILETIME as a date and time of day (no zone change).
QDateTime dateTimeOf(std::int64_t fileTime)
{
    return mrv::brennix::fromDayNumber(mrv::brennix::modTimeFuncs::FileTimeToDate(fileTime).date);
}

// A frame's UTC time as the display zone shows it.
QDateTime localDateTime(std::int64_t utc)
{
    // The zone conversion works on day numbers, so the tick count is turned into one first.
    const auto dm = mrv::brennix::modTimeFuncs::FileTimeToDate(utc);
    return mrv::brennix::fromDayNumber(mrv::brennix::modTimeZones::UTCToLocal(dm.date));
}

// The frame time of a user-log entry: the system's date-time text for a
// recording kept in UTC, a fixed form for one kept in local time.


void critical(QWidget* owner, const QString& text)
{
    mrv::login::messageBoxes().show(owner, QMessageBox::Critical, owner->windowTitle(), text, QMessageBox::Ok);
}

} // namespace

// The user named root passes without a privilege lookup. For the others a failed lookup refuses
// just as a missing right does, but with its own message, and only the missing right goes to the
// user log.
bool PlaybackFrameOut::mayExport()
{
    if (mrv::login::g_UserName == QLatin1String("root"))
        return true;
    const std::optional<std::int32_t> priv = session::RecordingPrivileges(w_.RecID());
    if (!priv) {
        critical(&w_, GetTextOrEnglish(20105).arg(w_.RecID()));
        return false;
    }
    if ((*priv & kRightExportFrames) == 0) {
        mrv::login::messageBoxes().show(&w_, QMessageBox::Warning, w_.windowTitle(), GetTextOrEnglish(1113),
                                        QMessageBox::Ok);
        mrv::userlog::gbl_funcs::WriteUserLog(1113, QString());
        return false;
    }
    return true;
}

void PlaybackFrameOut::save()
{
    mrv::brennix::CRecording* rec = w_.recording();
    if (!rec || !mayExport())
        return;
    w_.WaitForPicture();
    const bool jpegRecording = rec->VideoFormat() == 0;
    const QString filter = jpegRecording ? QStringLiteral("JPEG|*.jpg") : QStringLiteral("Windows Bitmap|*.bmp|JPEG|*.jpg");
    // Only a JPEG recording's name gets its extension here. Otherwise the type picked in the
    // dialog supplies it: "Frame120" with JPEG chosen becomes "Frame120.jpg".
    const QString name = QStringLiteral("Frame") + QString::number(w_.CurrentFrame()) +
                         (jpegRecording ? QStringLiteral(".jpg") : QString());
    QString path;
    // Runs until a path is settled: a new name or Yes to replacing goes on, No opens the dialog
    // again, and Cancel or an empty path gives up the save.
    for (;;) {
        int chosen = 0;
        // The program's folder is no place for a user's files (nor one she
        // may write): the dialog opens in her home.
        path = prompter().SaveFileName(&w_, w_.windowTitle(), filter, QDir::homePath(), name, &chosen);
        if (path.isEmpty())
            return;
        // The chosen type also decides the file's format.
        path = withChosenType(path, filter, chosen);
        // Tested on the completed path: the dialog does not ask about overwriting, and the name it
        // returned may still have lacked its extension.
        if (!QFileInfo::exists(path))
            break;
        const auto answer = mrv::login::messageBoxes().show(
            &w_, QMessageBox::Question, w_.windowTitle(), GetTextOrEnglish(1034) + QLatin1Char(' ') + path + QLatin1Char('?'),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            break; // replaced only once the new file is complete
        if (answer != QMessageBox::No)
            return;
    }

    FrameFiles::SnapshotSource source;
    source.jpegRecording = jpegRecording;
    if (jpegRecording) {
        std::int32_t size = 0;
        std::int64_t date = 0;
        std::uint8_t type = 0;
        rec->GetImageUTC(w_.CurrentFrame(), source.storedJpeg, size, date, &type, kAsRecorded, QVariant(kAsRecorded),
                          0);
        // Bytes past the reported size are dropped; a negative size counts as zero and leaves
        // nothing.
        source.storedJpeg.truncate(std::max(size, 0));
    } else {
        QVariant bytes;
        long size = 0;
        // The control is asked only once the image width is known, and 0 is its success result. In
        // the other cases source.picture stays empty and WriteSnapshot decides what comes of it.
        if (w_.ImageWidth() > 0 && w_.CImg->GetCurrentImage(1, &bytes, &size) == 0)
            source.picture = bytes.toByteArray().left(size);
        source.knownWidth = w_.ImageWidth();
    }
    bool written = false;
    QString error;
    // There are three outcomes: false brings an error text, true with `written` still false means
    // no file was made and the user is told so, and only true with `written` set reaches the log.
    if (!FrameFiles::WriteSnapshot(path, source, &written, &error)) {
        critical(&w_, error);
        return;
    }
    if (!written) {
        mrv::login::messageBoxes().show(&w_, QMessageBox::Information, w_.windowTitle(), GetTextOrEnglish(20104),
                                        QMessageBox::Ok);
        return;
    }
    // Looked up for both kinds of recording, since the control's image brings no time with it.
    const std::int64_t utc = frameTimeUTC(w_.CurrentFrame());
    mrv::userlog::gbl_funcs::WriteUserLog(5023, w_.LogLabel() + QLatin1Char('\t') + QString::number(w_.CurrentFrame()) +
                                                    QLatin1Char('\t') + mrv::userlog::TimeText(localDateTime(utc)) +
                                                    QLatin1Char('\t') + path);
}

void PlaybackFrameOut::print()
{
    mrv::brennix::CRecording* rec = w_.recording();
    if (!rec || !prompter().HavePrinter())
        return;
    w_.WaitForPicture();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true); // the page is laid out from the paper's edge
    if (!prompter().ChoosePrinter(&w_, printer))
        return;

    // The picture: a JPEG recording's stored frame, else what the control
    // shows, once the window knows its size.
    QByteArray file;
    // Declared outside the branches because both fill it: GetImageUTC along with the stored JPEG,
    // frameTimeUTC for the control's image. The caption and the log entry both use it.
    std::int64_t utc = 0;
    if (rec->VideoFormat() == 0) {
        std::int32_t size = 0;
        std::uint8_t type = 0;
        rec->GetImageUTC(w_.CurrentFrame(), file, size, utc, &type, kAsRecorded, QVariant(kAsRecorded), 0);
        file.truncate(std::max(size, 0));
    } else {
        // Without a known picture size there is nothing to print, and the method ends without a
        // message.
        if (w_.ImageWidth() == 0)
            return;
        utc = frameTimeUTC(w_.CurrentFrame());
        QVariant bytes;
        long size = 0;
        // A failed call leaves `file` empty, which the null-picture test below turns into an error
        // message.
        if (w_.CImg->GetCurrentImage(1, &bytes, &size) == 0)
            file = FrameFiles::BitmapFile(bytes.toByteArray().left(size));
    }
    const QImage picture = QImage::fromData(file);
    // Both branches meet here. Empty or undecodable bytes give a null image, so the user is told
    // before being asked for a description and before a print job starts.
    if (picture.isNull()) {
        critical(&w_, GetTextOrEnglish(20104));
        return;
    }

    FramePage page;
    page.dateLabel = GetTextOrEnglish(220);
    page.timeLabel = GetTextOrEnglish(221);
    page.fileReferenceLabel = GetTextOrEnglish(222);
    page.descriptionLabel = GetTextOrEnglish(223);
    page.fileLabel = GetTextOrEnglish(224);
    page.frameLabel = GetTextOrEnglish(225);
    const QDateTime shown = localDateTime(utc);
    page.date = QLocale().toString(shown.date(), QLocale::LongFormat);
    page.time = shown.time().toString(QStringLiteral("HH:mm:ss"));
    page.fileName = QString::fromStdString(rec->FileName());
    page.frame = w_.CurrentFrame();
    page.picture = picture;
    // The window's own screen gives the picture's resolution, then the primary one; 96 dpi stands
    // in when there is no screen at all.
    const QScreen* s = w_.screen() ? w_.screen() : QGuiApplication::primaryScreen();
    page.pictureDpi = s ? s->logicalDotsPerInchX() : 96;

    {
        // The block destroys the dialog before painting starts. Describe returns no result, so the
        // text is taken however the dialog was closed.
        frmImageDesc description(&w_);
        prompter().Describe(description);
        page.description = description.text();
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        critical(&w_, GetTextOrEnglish(20106));
        return;
    }
    PaintFramePage(painter, page);
    // Ending the painter can fail as well as beginning it, so the page counts as printed, and is
    // logged, only after this succeeds.
    if (!painter.end()) {
        critical(&w_, GetTextOrEnglish(20106));
        return;
    }
    // The caption uses the zone-converted time in either case, but the log converts only for a
    // recording kept in UTC; otherwise the ticks are written as they stand.
    const QString time = mrv::userlog::TimeText(rec->UTC() ? shown : dateTimeOf(utc));
    // A printer without a name is logged by its output file.
    const QString device = printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
    mrv::userlog::gbl_funcs::WriteUserLog(5025, w_.LogLabel() + QLatin1Char('\t') + QString::number(w_.CurrentFrame()) +
                                                    QLatin1Char('\t') + time + QLatin1Char('\t') + device);
}

// Splitting the filter puts titles at even indexes and patterns at odd ones. With "Windows
// Bitmap|*.bmp|JPEG|*.jpg", chosen 1 gives index 3, "*.jpg", and so ".jpg"; chosen 2 gives index
// 5, past the end, and falls back to index 1, ".bmp". A path that already has an extension is
// returned as it is, whatever type was chosen.
QString PlaybackFrameOut::withChosenType(const QString& path, const QString& filter, int chosen)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    const QStringList parts = filter.split(QLatin1Char('|'));
    const int at = 2 * chosen + 1;
    const QString pattern = at < parts.size() ? parts.at(at) : parts.value(1);
    return path + pattern.mid(pattern.indexOf(QLatin1Char('.')));
}

// Gives 0 when the window has no recording. The size is fetched only because the call returns it
// together with the date.
std::int64_t PlaybackFrameOut::frameTimeUTC(std::int32_t n) const
{
    std::int32_t size = 0;
    std::int64_t date = 0;
    if (mrv::brennix::CRecording* rec = w_.recording())
        rec->GetImageDataUTC(n, size, date);
    return date;
}

} // namespace mrv::player

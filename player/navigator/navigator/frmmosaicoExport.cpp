// The navigator's marks menu and its two AVI exports: the export command
// checks the user's right on the recording and offers both methods; each
// asks for the file (and whether an existing one is replaced), shows its
// progress and says what failed.
#include "navigator/frmmosaico.h"

#include "navigator/MosaicPicture.h"
#include "navigator/NavigatorPrompter.h"

#include "avi/AviExporter.h"

#include "browser/RecordingRights.h"
#include "browser/mdl_wm.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/frmprogress.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/WindowLoop.h"
#include "mrvwindows/IconTable.h"
#include "playback/PlaybackFrameOut.h"

#include "database/DateValue.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mrv::navigator {

using mrv::client::PopupMenu;
using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace session = mrv::player::session;

namespace {

// The bit ExportToAvi looks for in the user's rights on the recording; root users are not asked
// for it.
constexpr std::int32_t kExportRight = 0x80000;
// Used both by the save dialog and by withChosenType, which completes a typed name from it.
const QString kAviFilter = QStringLiteral("Video for windows (AVI)|*.AVI");

// What both exports are told of the span: the recording's files, read the
// way the window reads them, and the marks.
void fillSpan(mrv::avi::AviSpan& q, const mrv::brennix::CRecording& rec, const NavigatorModel& m, bool audio)
{
    // The server details come from the open recording and not from the session, so the export
    // reads from where the window reads.
    q.fileName = rec.FileName();
    q.remote = rec.Remote();
    q.remoteHost = rec.RemoteHost();
    q.remotePort = rec.RemotePort();
    q.remotePassword = rec.RemotePassword();
    // The marks are taken as they are at this call, so the exports call it after their questions.
    q.iniFrame = m.AviIniFrame();
    q.finFrame = m.AviFinFrame();
    q.hasAudio = audio;
}

} // namespace

void frmmosaico::BuildExportMenus()
{
    // One pop-up object holds both menus: each is put together after a Clear, stored under its
    // name and fetched later by LoadMenu.
    m_PUM = new PopupMenu(this);
    QList<QIcon> images;
    for (const char* name : {"ExpInit", "ExpEnd", "ExpCancel", "Export"})
        images << mrv::windows::IconTable::icon(QString::fromLatin1(name), QStringLiteral("navigator"));
    m_PUM->setImageList(images);
    m_PUM->setOwner(this);
    m_PUM->Clear();
    // The last argument is the key that ExportMenuCommand compares, so the two must change
    // together. The fifth follows the order of the image list: 0 is "ExpInit" and 3 is "Export",
    // shared by both export items.
    m_PUM->AddItem(GetTextOrEnglish(273), QString(), 0, 0, 0, false, true, QStringLiteral("ExpInit"));
    m_PUM->AddItem(GetTextOrEnglish(274), QString(), 0, 0, 1, false, true, QStringLiteral("ExpEnd"));
    m_PUM->AddItem(GetTextOrEnglish(275), QString(), 0, 0, 2, false, true, QStringLiteral("ExpCancel"));
    m_PUM->StoreMenu(QStringLiteral("EXPORT"));
    m_PUM->Clear();
    m_PUM->AddItem(GetTextOrEnglish(5251), QString(), 0, 0, 3, false, true, QStringLiteral("ExpRecod"));
    m_PUM->AddItem(GetTextOrEnglish(5252), QString(), 0, 0, 3, false, true, QStringLiteral("ExpNoRecod"));
    m_PUM->StoreMenu(QStringLiteral("EXPORTINI"));
    connect(m_PUM, &PopupMenu::Click, this, &frmmosaico::ExportMenuCommand);
}

void frmmosaico::ShowCellMenu(int k)
{
    if (!model_)
        return;
    // The cell is selected first, so the menu opens for the cell that was clicked.
    SelectCell(k);
    m_PUM->LoadMenu(QStringLiteral("EXPORT"));
    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

void frmmosaico::ExportToAvi()
{
    if (!model_)
        return;
    if (!mrv::player::rights::IsRoot()) {
        // The list keeps the user's bits on each recording it shows; one it
        // does not show is not exported.
        const auto priv = session::RecordingPrivileges(RecID);
        // No rights known for the recording means no export, here without a message.
        if (!priv)
            return;
        // A missing bit is told to the user and logged, both under the number 1113.
        if ((*priv & kExportRight) == 0) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(1113),
                                            QMessageBox::Ok);
            writeUserLog(1113, QString());
            return;
        }
    }
    // A start frame of 0 means that no start is marked, and then there is nothing to offer.
    if (model_->AviIniFrame() == 0)
        return;
    m_PUM->LoadMenu(QStringLiteral("EXPORTINI"));
    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

void frmmosaico::ExportMenuCommand(int item)
{
    if (item == 0 || !model_)
        return;
    // Only the part before the first '#' counts: "ExpEnd#2" would act as "ExpEnd".
    const QString key = m_PUM->ItemKey(item).section(QLatin1Char('#'), 0, 0);
    if (key == QLatin1String("ExpInit"))
        AviIni();
    else if (key == QLatin1String("ExpEnd"))
        AviFin();
    else if (key == QLatin1String("ExpCancel"))
        CancelAviMarks();
    else if (key == QLatin1String("ExpNoRecod"))
        ExportAviFileEx();
    else if (key == QLatin1String("ExpRecod"))
        ExportAviRecoded();
}

namespace {

// The folder of the last export, for the program's run.
QString& lastExportFolder()
{
    // Shared by all navigator windows and gone when the program ends.
    static QString folder;
    return folder;
}

} // namespace

// Each remembered or standard folder is tested again on every call, since it may have been removed
// in the meantime; the home folder is the last resort.
QString frmmosaico::ExportFolder()
{
    // The program's own folder is no place for a user's files: the dialog
    // starts where the last export went, else in the user's videos.
    if (const QString last = lastExportFolder(); !last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}

// Returns the path to write to, or an empty one when the user gave up. Answering No to replacing a
// file asks again with the name just entered; Yes accepts it.
QString frmmosaico::askSaveName(const QString& proposed)
{
    QString name = proposed;
    for (;;) {
        QString path = prompter().SaveFileName(this, windowTitle(), kAviFilter, ExportFolder(), name);
        // A name typed without an extension takes the type's.
        if (!path.isEmpty())
            path = mrv::player::PlaybackFrameOut::withChosenType(path, kAviFilter, 0);
        // Remembered before the question about replacing, so the next dialog opens in this folder
        // even if the answer is No.
        if (!path.isEmpty() && QFileInfo(path).absoluteDir().exists())
            lastExportFolder() = QFileInfo(path).absolutePath();
        // Tested after the extension was added, so the question is about the file that would
        // really be written.
        if (path.isEmpty() || !QFileInfo::exists(path))
            return path;
        // The file is replaced only once the new one is complete.
        const auto answer = mrv::login::messageBoxes().show(
            this, QMessageBox::Question, windowTitle(), GetTextOrEnglish(1034) + QLatin1Char(' ') + path + QLatin1Char('?'),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            return path;
        // Cancel ends the asking, and so does any answer other than Yes or No.
        if (answer != QMessageBox::No)
            return {};
        name = QFileInfo(path).fileName();
    }
}

// Every return after this call must go through endExport: override cursors stack up, and an
// unmatched one would leave the wait cursor and a disabled window behind.
void frmmosaico::beginExport()
{
    busy_ = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void frmmosaico::endExport()
{
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    busy_ = false;
    // The start mark may have moved during the export, so the cells are painted again.
    picMosaic->update();
    raise();
    activateWindow();
}

bool frmmosaico::ExportAviFileEx()
{
    if (!rec_ || !model_)
        return false;
    // Closing the player while the export runs ends it first: the
    // progress window and the recording live on this stack.
    mrv::windows::WindowLoop loop(this);
    // Locks the window before the first dialog, so neither the marks nor the level can be changed
    // while the user answers.
    beginExport();
    const QString path = askSaveName({});
    // The user may have asked to close the window while the dialog was open, so the stop is
    // checked after each question.
    if (path.isEmpty() || loop.stopRequested()) {
        endExport();
        return false;
    }
    // The question about the text track is asked only if the recording has events; otherwise the
    // export goes without text.
    bool withText = false;
    if (events_.EventCount() > 0)
        withText = mrv::login::messageBoxes().show(this, QMessageBox::Question, GetTextOrEnglish(203),
                                                   GetTextOrEnglish(26101), QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
    if (loop.stopRequested()) {
        endExport();
        return false;
    }
    mrv::avi::AviExportRequest q;
    fillSpan(q, *rec_, *model_, m_HasAudio);
    q.programType = mrv::avi::GetProgramType(session::Db(), m_Nmx);
    q.withText = withText;
    q.events = events_.Events();
    q.outPath = path;
    mrv::player::frmprogress progress(this);
    progress.setMsg(GetTextOrEnglish(423));
    progress.SetVal(0);
    progress.show();
    // A false from pump stops the export. The references to local objects hold because
    // ExportAviFileEx returns before they go out of scope.
    q.progress = [&progress, &loop](int value) {
        progress.SetVal(value);
        return loop.pump();
    };
    // Made on the first export and kept for the later ones.
    if (!exporter_)
        exporter_ = std::make_unique<mrv::avi::AviExporter>();
    const mrv::avi::AviExportResult r = exporter_->ExportAviFileEx(q);
    // Hidden before a possible message box, so it does not stand beside the error.
    progress.hide();
    // A non-JPEG span starts at its key frame, and the mark stays there.
    if (r.iniFrame > 0 && model_)
        model_->setAviIniFrame(r.iniFrame);
    // An export the user cancelled is not reported as an error.
    if (r.failed && !r.cancelled)
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        GetTextOrEnglish(26102).arg(path, r.error), QMessageBox::Ok);
    endExport();
    return !r.failed;
}

bool frmmosaico::ExportAviRecoded()
{
    if (!rec_ || !model_)
        return false;
    mrv::windows::WindowLoop loop(this);
    beginExport();
    // Proposes the name of the last re-encoded export from this window; the folder comes from
    // ExportFolder.
    const QString path = askSaveName(lastRecodedName_);
    if (path.isEmpty() || loop.stopRequested()) {
        endExport();
        return false;
    }
    // Kept already here, so the name is proposed again even if the compression dialog is
    // cancelled.
    lastRecodedName_ = QFileInfo(path).fileName();
    // pump handles a close request that came between the two dialogs, and the order of the tests
    // then skips the compression dialog. The choices stay in compression_ for the next export.
    if (!loop.pump() || !prompter().ChooseCompression(this, compression_) || loop.stopRequested()) {
        endExport();
        return false;
    }
    mrv::avi::AviRecodeRequest q;
    fillSpan(q, *rec_, *model_, m_HasAudio);
    q.options = compression_;
    q.outPath = path;
    mrv::player::frmprogress progress(this);
    progress.setMsg(GetTextOrEnglish(423));
    progress.SetVal(0);
    progress.show();
    loop.pump();
    std::int32_t size = 0;
    std::int64_t tIni = 0, tFin = 0;
    // Only the two times are used, for the log entry below.
    rec_->GetImageDataUTC(q.iniFrame, size, tIni);
    rec_->GetImageDataUTC(q.finFrame, size, tFin);
    // Written before the encoding starts, so the log shows the attempt even if it fails or is
    // cancelled.
    writeUserLog(5012, m_FileName + QLatin1Char('\t') + path + QLatin1Char('\t') + logTime(tIni) +
                           QLatin1Char('\t') + logTime(tFin));
    // Switches the message once, at the first report of the "audio" phase. The string_view
    // compares the text and not the pointers.
    bool soundPhase = false;
    q.progress = [&progress, &soundPhase, &loop](const char* phase, int value) {
        if (!soundPhase && std::string_view(phase) == "audio") {
            soundPhase = true;
            progress.setMsg(QStringLiteral("Audio..."));
        }
        progress.SetVal(value);
        return loop.pump();
    };
    if (!recoder_)
        recoder_ = std::make_unique<mrv::avi::AviRecoder>();
    const mrv::avi::AviRecodeResult r = recoder_->ExportAviRecoded(q);
    progress.hide();
    if (r.failed && !r.cancelled)
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                        GetTextOrEnglish(26102).arg(path, r.error), QMessageBox::Ok);
    endExport();
    return !r.failed;
}

void frmmosaico::CheckWm()
{
    // Does not start during an export or while a level fills.
    if (!rec_ || busy_)
        return;
    // The check works on *rec_ directly, so closeEvent must refuse until it is done, or CleanUp
    // would close the recording under it.
    busy_ = true;
    mrv::player::mdl_wm::CheckWithPrompt(this, *rec_);
    busy_ = false;
}

} // namespace mrv::navigator

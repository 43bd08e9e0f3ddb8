#include "playback/frmPlayerWindow.h"

#include "mrvlang/mdl_ml.h"
#include "mrvplayer/PlayerSession.h"

#include "CMorvaneVideoDec.h"
#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace mrv::player {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

// The first picture of a recording as an image; null when none decodes.
QImage firstPicture(mrv::brennix::CRecording& rec)
{
    CMorvaneVideoDec decoder;
    bool initialized = false;
    for (int i = 0; i < std::min(rec.TotalFrames(), 8); ++i) {
        QByteArray frame;
        std::int32_t size = 0;
        std::int64_t date = 0;
        if (rec.GetImage(i, frame, size, date) != 0)
            continue;
        frame.truncate(size);
        if (!initialized) {
            initialized = decoder.Initialize(QVariant(frame), static_cast<short>(rec.VideoFormat()),
                                             CMorvaneVideoDec::IVD_COLOR_RGB, 0, 0) == 0;
            if (!initialized)
                continue;
        }
        mrv::client::CMRVM4Dib dib;
        if (mrv::client::modMPEG4Dec::DecodeToDib(dib, frame, decoder))
            return dib.hDC()->copy();
    }
    return {};
}

} // namespace

frmPlayerWindow::frmPlayerWindow(Kind kind, QWidget* parent) : QWidget(parent, Qt::Window), kind_(kind)
{
    setObjectName(kind == Kind::Single   ? QStringLiteral("frmVideoPlayer")
                  : kind == Kind::Mosaic ? QStringLiteral("frmmosaico")
                                         : QStringLiteral("frmSmartSearch"));
    picPlayer = new QLabel(this);
    picPlayer->setObjectName(QStringLiteral("picPlayer"));
    picPlayer->setMinimumSize(320, 240);
    picPlayer->setAlignment(Qt::AlignCenter);
    picPlayer->setStyleSheet(QStringLiteral("background: black;"));
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picPlayer, 1);
    layout->addWidget(lblInfo);
    session::PlayerWindowOpened(this);
}

frmPlayerWindow::~frmPlayerWindow()
{
    session::PlayerWindowClosed(this);
    if (rec_)
        rec_->CloseRecording();
}

bool frmPlayerWindow::LoadRecording(std::int32_t recId)
{
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    loadError_.clear();
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select file,nmx,rectype from recs where id=?") << recId, session::Db()) != 0 ||
        rcd.RECEOF()) {
        loadError_ = GetTextOrEnglish(20101).arg(recId);
        return false;
    }
    const QString file = rcd.Values(0).toString();
    const QString name = rcd.Values(1).toString();
    const auto type = static_cast<std::int16_t>(rcd.Values(2).toInt());
    rcd.CloseRcd();
    if (file.isEmpty()) {
        loadError_ = GetTextOrEnglish(20101).arg(recId);
        return false;
    }
    mrv::brennix::CRecording rec;
    const auto& st = session::State();
    rec.setRemote(st.RemoteMode);
    rec.setRemoteHost(st.RemoteHost.toStdString());
    rec.setRemotePort(st.RemotePort);
    rec.setRemotePassword(st.RemotePassword.toStdString());
    if (rec.LoadRecording(file.toStdString()) < 0) {
        // A server gives only its recording folders: a set elsewhere is
        // refused as one it does not have.
        const QString id = name.trimmed().isEmpty() ? QString::number(recId) : name.trimmed();
        loadError_ = st.RemoteMode ? GetTextOrEnglish(20103).arg(id, file, st.RemoteName)
                                   : GetTextOrEnglish(20102).arg(id, file);
        return false;
    }
    recId_ = recId;
    showRecording(rec, name, type);
    rec.CloseRecording();
    return true;
}

void frmPlayerWindow::setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec)
{
    rec_ = std::move(rec);
    if (rec_)
        showRecording(*rec_, rec_->Name().trimmed(), -1);
}

void frmPlayerWindow::showRecording(mrv::brennix::CRecording& rec, const QString& name, std::int16_t type)
{
    const QString file = QString::fromStdString(rec.FileName());
    picture_ = firstPicture(rec);
    if (!picture_.isNull())
        picPlayer->setPixmap(QPixmap::fromImage(picture_.scaled(640, 480, Qt::KeepAspectRatio)));
    QStringList lines;
    lines << QStringLiteral("id=%1").arg(recId_) << QStringLiteral("name=%1").arg(rec.Name().trimmed())
          << QStringLiteral("type=%1").arg(session::RecTypeName(type)) << QStringLiteral("utc=%1").arg(rec.UTC())
          << QStringLiteral("start=%1").arg(rec.StartTime()) << QStringLiteral("end=%1").arg(rec.EndTime())
          << QStringLiteral("fps=%1").arg(rec.FPS() / 256)
          << QStringLiteral("fps_unit=%1").arg(QChar(rec.FPS() % 256))
          << QStringLiteral("audio=%1").arg(rec.HasAudio() ? 1 : 0)
          << QStringLiteral("frames=%1").arg(rec.TotalFrames())
          << QStringLiteral("sections=%1").arg(rec.sectionCount())
          << QStringLiteral("format=%1").arg(rec.VideoFormat());
    lblInfo->setText(lines.join(QLatin1Char('\n')));
    setWindowTitle(name.isEmpty() ? file : name);
}

void frmPlayerWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Opened directly, this window is the program: closing it ends it.
    if (!session::HasMainWindow())
        session::ExitApp();
}

} // namespace mrv::player

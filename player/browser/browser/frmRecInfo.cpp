#include "browser/frmRecInfo.h"

#include "browser/CameraIcon.h"
#include "browser/TimeLineModel.h"
#include "browser/frmrecording.h"
#include "browser/mdl_wm.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace mrv::player {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

// A recording's start cut to its second, its end rounded up to the next, as
// its row keeps them.
QString fileTimeText(std::int64_t fileTime, bool end = false)
{
    if (fileTime <= 0)
        return {};
    return frmrecording::DateText(end ? mrv::brennix::modTimeFuncs::FileTimeToDateUp(fileTime)
                                      : mrv::brennix::modTimeFuncs::FileTimeToDate(fileTime).date);
}

} // namespace

QString frmRecInfo::FormatName(int code)
{
    switch (code) {
    case 1:
    case 2:
        return QStringLiteral("MPEG-4");
    case 3:
        return QStringLiteral("H.264");
    case 4:
        return QStringLiteral("MxPEG");
    case 5:
        return QStringLiteral("H.265");
    default:
        return QStringLiteral("MJPEG");
    }
}

QString frmRecInfo::DurationText(std::int64_t start, std::int64_t end)
{
    // FILETIMEs count 100 ns; half seconds go to the even second.
    const auto seconds =
        end > start ? static_cast<std::int64_t>(std::nearbyint(static_cast<double>(end - start) / 1e7)) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

frmRecInfo::Times frmRecInfo::RowTimes(const QVariant& start, const QVariant& end, const QVariant& duration,
                                       const mrv::brennix::CRecording& rec)
{
    const auto rowOr = [](const QString& stored, const QString& fromFiles) {
        return stored.isEmpty() ? fromFiles : stored;
    };
    return {rowOr(frmrecording::StoredDateText(start), fileTimeText(rec.StartTime())),
            rowOr(frmrecording::StoredDateText(end), fileTimeText(rec.EndTime(), true)),
            rowOr(frmrecording::StoredDurationText(duration), DurationText(rec.StartTime(), rec.EndTime()))};
}

frmRecInfo::frmRecInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRecInfo"));
    setWindowTitle(GetTextOrEnglish(28120));
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    imgRecType = label("imgRecType");
    lblRecType = label("lblRecType");
    imgCamera = label("imgCamera");
    lblCamera = label("lblCamera");
    lblInitTime = label("lblInitTime");
    lblEndTime = label("lblEndTime");
    lblDuration = label("lblDuration");
    lblStream = label("lblStream");
    lblStream->setText(QStringLiteral("MJPEG"));
    lblFrames = label("lblFrames");
    lblWM = label("lblWM");
    lblCadTime = label("lblCadTime");
    lblLock = label("lblLock");
    lblWhenExpired = label("lblWhenExpired");
    Cmd_CheckWm = new QPushButton(GetTextOrEnglish(28112), this);
    Cmd_CheckWm->setObjectName(QStringLiteral("Cmd_CheckWm"));
    Cmd_CheckWm->setEnabled(false);
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->setReadOnly(true);
    txtFileName->setFrame(false);
    cmdClose = new QPushButton(GetTextOrEnglish(28121), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* info = new QGroupBox(GetTextOrEnglish(28120), this);
    info->setObjectName(QStringLiteral("fraInfo"));
    auto* form = new QFormLayout(info);
    const auto pair = [this](QLabel* icon, QLabel* text) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(icon);
        h->addWidget(text, 1);
        return row;
    };
    auto* wmRow = new QWidget(this);
    auto* wm = new QHBoxLayout(wmRow);
    wm->setContentsMargins(0, 0, 0, 0);
    wm->addWidget(lblWM, 1);
    wm->addWidget(Cmd_CheckWm);
    const auto caption = [](int text) { return GetTextOrEnglish(text) + QLatin1Char(':'); };
    form->addRow(caption(20006), pair(imgRecType, lblRecType));
    form->addRow(caption(20001), pair(imgCamera, lblCamera));
    form->addRow(caption(20007), lblInitTime);
    form->addRow(caption(20008), lblEndTime);
    form->addRow(caption(28101), lblDuration);
    form->addRow(caption(28122), lblStream);
    form->addRow(caption(20009), lblFrames);
    form->addRow(caption(28123), wmRow);
    form->addRow(caption(28102), lblCadTime);
    form->addRow(caption(28103), lblLock);
    form->addRow(caption(28104), lblWhenExpired);
    auto* fileBox = new QGroupBox(GetTextOrEnglish(20011), this);
    fileBox->setObjectName(QStringLiteral("Frame1"));
    auto* fileLayout = new QVBoxLayout(fileBox);
    fileLayout->addWidget(txtFileName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(fileBox);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    connect(Cmd_CheckWm, &QPushButton::clicked, this, [this] {
        if (rec_)
            mdl_wm::CheckWithPrompt(this, *rec_);
    });
    mrv::lang::mdl_ml::TranslateForm(this);
}

frmRecInfo::~frmRecInfo() = default;

bool frmRecInfo::LoadRecording(std::int32_t recId)
{
    loadError_.clear();
    recId_ = recId;
    QString file, name;
    {
        C_Rcd rcd;
        if (rcd.OpenRcd(Sql("select \"file\",nmx from recs where id=?") << recId, session::Db(), 3) == 0 &&
            !rcd.RECEOF()) {
            file = rcd.Values(0).toString();
            name = rcd.Values(1).toString().trimmed();
        }
        rcd.CloseRcd();
    }
    if (file.isEmpty()) {
        loadError_ = GetTextOrEnglish(20101).arg(recId);
        return false;
    }
    auto rec = std::make_unique<mrv::brennix::CRecording>();
    const auto& st = session::State();
    rec->setRemote(st.RemoteMode);
    rec->setRemoteHost(st.RemoteHost.toStdString());
    rec->setRemotePort(st.RemotePort);
    rec->setRemotePassword(st.RemotePassword.toStdString());
    if (rec->LoadRecording(file.toStdString()) < 0) {
        const QString id = name.isEmpty() ? QString::number(recId) : name;
        loadError_ = st.RemoteMode ? GetTextOrEnglish(20103).arg(id, file, st.RemoteName)
                                   : GetTextOrEnglish(20102).arg(id, file);
        return false;
    }
    if (rec->TotalFrames() <= 0)
        return false;
    if (!setRecDSC(std::move(rec))) {
        loadError_ = GetTextOrEnglish(20101).arg(recId);
        return false;
    }
    return true;
}

bool frmRecInfo::setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec)
{
    if (!rec)
        return false;
    rec_ = std::move(rec);
    const bool archive = mrv::brennix::CGlobal::version() >= 40;
    QString sql = QStringLiteral("select r.inittime,r.endtime,r.duration,r.\"file\",r.frames,r.\"lock\",c.nm,c.brnd,c.mdl,"
                                 "r.rectype,r.cadtime,r.wm,");
    sql += archive ? QStringLiteral("case when a.id<0 then null else a.nm end from recs r inner join ref c on "
                                    "r.camid=c.cod inner join archlocations a on a.id=r.whenexpired")
                   : QStringLiteral("r.rs from recs r inner join ref c on r.camid=c.cod");
    sql += QStringLiteral(" where r.id=?");
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql(sql) << recId_, session::Db(), 3) != 0 || rcd.RECEOF()) {
        rcd.CloseRcd();
        return false;
    }
    const Times times = RowTimes(rcd.Values(0), rcd.Values(1), rcd.Values(2), *rec_);
    lblInitTime->setText(times.start);
    lblEndTime->setText(times.end);
    lblDuration->setText(times.duration);
    txtFileName->setText(rcd.Values(3).toString().remove(QStringLiteral(".dsc")).remove(QStringLiteral(".dat")) +
                         QStringLiteral(".*"));
    bool numeric = false;
    const qlonglong frames = rcd.Values(4).toLongLong(&numeric);
    lblFrames->setText(numeric ? QString::number(frames) : QString());
    // An empty lock reads as unlocked, as in the list.
    lblLock->setText(GetTextOrEnglish(rcd.Values(5).toInt(&numeric) == 1 && numeric ? 226 : 227));
    lblCamera->setText(rcd.Values(6).toString());
    if (const QPixmap icon = ModelIcon16(rcd.Values(7).toString(), rcd.Values(8).toString()); !icon.isNull())
        imgCamera->setPixmap(icon);
    const QVariant typeValue = rcd.Values(9);
    lblRecType->setText(typeValue.isNull() ? QString()
                                           : session::RecTypeName(static_cast<std::int16_t>(typeValue.toInt())));
    if (const int type = typeValue.isNull() ? -1 : typeValue.toInt(); type >= 0 && type <= 3)
        imgRecType->setPixmap(TimeLineModel::typeIcon(type));
    else
        imgRecType->clear();
    const QVariant cad = rcd.Values(10);
    if (!cad.isNull() && cad.toDouble() != 0) {
        lblCadTime->setText(frmrecording::StoredDateText(cad));
        const QString location = archive ? rcd.Values(12).toString() : QString();
        lblWhenExpired->setText(location.isEmpty() ? GetTextOrEnglish(28105) : location);
    } else {
        lblCadTime->clear();
        lblWhenExpired->clear();
    }
    const bool protectedRec = rcd.Values(11).toString() == QLatin1String("1");
    lblWM->setText(GetTextOrEnglish(protectedRec ? 226 : 227));
    Cmd_CheckWm->setEnabled(protectedRec);
    lblStream->setText(FormatName(rec_->VideoFormat()));
    rcd.CloseRcd();
    setWindowTitle(GetTextOrEnglish(28120));
    return true;
}

} // namespace mrv::player

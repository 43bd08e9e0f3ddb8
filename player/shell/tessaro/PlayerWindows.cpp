#include "tessaro/PlayerWindows.h"

#include "tessaro/frmmain.h"
#include "tessaro/mdl_main.h"

#include "CMorvaneVideoDec.h"
#include "mrvclient/ListHelpers.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/PrmSettings.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/InstallationFolder.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace mrv::player {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

QString dateText(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QDateTime t = mrv::brennix::fromDayNumber(std::abs(value.toDouble()));
    return t.isValid() ? QLocale().toString(t, QLocale::ShortFormat) : QString();
}

// The start-up filter: "field=value" conditions joined by ";" on the id,
// camera and type of a recording; the values are bound, never joined in.
void addSelectFilter(QString& where, QVariantList& values, const QString& filter)
{
    for (const QString& part : filter.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString field = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (field != QLatin1String("id") && field != QLatin1String("camid") && field != QLatin1String("rectype"))
            continue;
        where += QStringLiteral(" and r.%1=?").arg(field);
        values << value.toInt();
    }
}

std::int32_t le32(const QByteArray& bytes, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<std::int32_t>(v);
}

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
                                             CMorvaneVideoDec::IVD_COLOR_BGR32, 0, 0) == 0;
            if (!initialized)
                continue;
        }
        const QByteArray out = decoder.Decode(QVariant(frame)).toByteArray();
        if (out.size() <= 44)
            continue;
        const std::int32_t width = le32(out, 4);
        const std::int32_t height = le32(out, 8);
        const int rows = std::abs(height);
        if (width <= 0 || rows <= 0 || out.size() < 44 + qsizetype(width) * rows * 4)
            continue;
        QImage image(reinterpret_cast<const uchar*>(out.constData() + 44), width, rows, width * 4,
                     QImage::Format_RGB32);
        // A positive height is a bottom-up picture.
        return height > 0 ? image.mirrored(false, true) : image.copy();
    }
    return {};
}

} // namespace

frmrecording::frmrecording(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmrecording"));
    lvRecs = new QTreeWidget(this);
    lvRecs->setObjectName(QStringLiteral("lvRecs"));
    lvRecs->setRootIsDecorated(false);
    lvRecs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRecs->setHeaderLabels({QStringLiteral("Id"), QStringLiteral("Camera"), QStringLiteral("Type"),
                             QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Frames"),
                             QStringLiteral("Name"), QStringLiteral("File")});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvRecs);
    mrv::client::mdl_lvback::SetListBackground(
        lvRecs, QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string()) +
                    QLatin1Char('/') + mdl_main::State().ListBackPicture);
}

void frmrecording::RefreshRecordings(const QString& filter)
{
    lvRecs->clear();
    QString where = QStringLiteral("1=1");
    QVariantList values;
    addSelectFilter(where, values, filter.isEmpty() ? mdl_main::State().SelectFilter : filter);
    if (mrv::login::g_UsersOn && mrv::login::g_UserName != QLatin1String("root")) {
        // Only the types whose bits 7..10 the user holds.
        QStringList types;
        for (int t = 0; t <= 3; ++t)
            if (mrv::login::g_UserPrivs & (1 << (7 + t)))
                types << QString::number(t);
        where += types.isEmpty() ? QStringLiteral(" and 1=0")
                                 : QStringLiteral(" and r.rectype in (%1)").arg(types.join(QLatin1Char(',')));
    }
    Sql sql(QStringLiteral("select r.id,c.nm,r.rectype,r.inittime,r.endtime,r.frames,r.nmx,r.file from recs r "
                           "left join ref c on c.cod=r.camid where %1 order by r.id")
                .arg(where));
    for (const QVariant& v : values)
        sql << v;
    C_Rcd rcd;
    if (rcd.OpenRcd(sql, mdl_main::Db()) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        auto* item = new QTreeWidgetItem(lvRecs);
        const std::int32_t id = rcd.Values(0).toInt();
        item->setData(0, Qt::UserRole, QStringLiteral("R%1").arg(id));
        item->setText(0, QString::number(id));
        item->setText(1, rcd.Values(1).toString());
        item->setText(2, mdl_main::RecTypeName(static_cast<std::int16_t>(rcd.Values(2).toInt())));
        item->setText(3, dateText(rcd.Values(3)));
        item->setText(4, dateText(rcd.Values(4)));
        item->setText(5, rcd.Values(5).toString());
        item->setText(6, rcd.Values(6).toString());
        item->setText(7, rcd.Values(7).toString());
    }
    rcd.CloseRcd();
    for (int c = 0; c < lvRecs->columnCount(); ++c)
        lvRecs->resizeColumnToContents(c);
}

QList<std::int32_t> frmrecording::ids() const
{
    QList<std::int32_t> out;
    for (int i = 0; i < lvRecs->topLevelItemCount(); ++i)
        out << lvRecs->topLevelItem(i)->data(0, Qt::UserRole).toString().mid(1).toInt();
    return out;
}

// Deleting, downloading and the time line belong to the recordings list's
// own windows, which are not built yet.
void frmrecording::DeleteRecordings() {}
void frmrecording::DownloadRecordings() {}
void frmrecording::ShowTimeLine() {}

void frmrecording::ShowRecInfo()
{
    QTreeWidgetItem* item = lvRecs->currentItem();
    if (!item)
        return;
    auto* info = new frmPlayerWindow(frmPlayerWindow::Kind::Single);
    info->setAttribute(Qt::WA_DeleteOnClose);
    if (info->LoadRecording(item->data(0, Qt::UserRole).toString().mid(1).toInt()))
        info->show();
    else
        delete info;
}

frmSearch::frmSearch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    lvCams = new QTreeWidget(this);
    lvCams->setHeaderLabels({QStringLiteral("Camera")});
    lvCams->setRootIsDecorated(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvCams);
    resize(220, 400);
}

void frmSearch::LoadInfo()
{
    lvCams->clear();
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select cod,nm from ref where cod>=0 order by nm"), mdl_main::Db()) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        auto* item = new QTreeWidgetItem(lvCams, {rcd.Values(1).toString()});
        item->setData(0, Qt::UserRole, rcd.Values(0));
    }
    rcd.CloseRcd();
}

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
    if (frmmain* main = mdl_main::MainWindow())
        main->m_frmmosaiccll.append(this);
}

frmPlayerWindow::~frmPlayerWindow()
{
    if (frmmain* main = mdl_main::MainWindow())
        main->m_frmmosaiccll.removeAll(this);
}

bool frmPlayerWindow::LoadRecording(std::int32_t recId)
{
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select file,nmx,rectype from recs where id=?") << recId, mdl_main::Db()) != 0 ||
        rcd.RECEOF())
        return false;
    const QString file = rcd.Values(0).toString();
    const QString name = rcd.Values(1).toString();
    const auto type = static_cast<std::int16_t>(rcd.Values(2).toInt());
    rcd.CloseRcd();
    mrv::brennix::CRecording rec;
    const auto& st = mdl_main::State();
    rec.setRemote(st.RemoteMode);
    rec.setRemoteHost(st.RemoteHost.toStdString());
    rec.setRemotePort(st.RemotePort);
    rec.setRemotePassword(st.RemotePassword.toStdString());
    if (file.isEmpty() || rec.LoadRecording(file.toStdString()) < 0)
        return false;
    picture_ = firstPicture(rec);
    if (!picture_.isNull())
        picPlayer->setPixmap(QPixmap::fromImage(picture_.scaled(640, 480, Qt::KeepAspectRatio)));
    QStringList lines;
    lines << QStringLiteral("id=%1").arg(recId) << QStringLiteral("name=%1").arg(rec.Name().trimmed())
          << QStringLiteral("type=%1").arg(mdl_main::RecTypeName(type)) << QStringLiteral("utc=%1").arg(rec.UTC())
          << QStringLiteral("start=%1").arg(rec.StartTime()) << QStringLiteral("end=%1").arg(rec.EndTime())
          << QStringLiteral("fps=%1").arg(rec.FPS() / 256)
          << QStringLiteral("fps_unit=%1").arg(QChar(rec.FPS() % 256))
          << QStringLiteral("audio=%1").arg(rec.HasAudio() ? 1 : 0)
          << QStringLiteral("frames=%1").arg(rec.TotalFrames())
          << QStringLiteral("sections=%1").arg(rec.sectionCount())
          << QStringLiteral("format=%1").arg(rec.VideoFormat());
    lblInfo->setText(lines.join(QLatin1Char('\n')));
    setWindowTitle(name.isEmpty() ? file : name);
    rec.CloseRecording();
    return true;
}

void frmPlayerWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Opened directly, this window is the program: closing it ends it.
    if (!mdl_main::MainWindow())
        mdl_main::ExitApp();
}

bool OpenPlayerWindow(std::int32_t recId, bool rollback)
{
    frmPlayerWindow::Kind kind = frmPlayerWindow::Kind::Single;
    if (!rollback) {
        const QString mode = mrv::brennix::GetPrmDef(mdl_main::Db(), QStringLiteral("recopenmode"),
                                                     QStringLiteral("1"));
        if (mode == QLatin1String("1"))
            kind = frmPlayerWindow::Kind::Mosaic;
        else if (mode == QLatin1String("2"))
            kind = frmPlayerWindow::Kind::SmartSearch;
        else if (mode != QLatin1String("0"))
            return false;
    }
    auto* window = new frmPlayerWindow(kind);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->LoadRecording(recId)) {
        delete window;
        return false;
    }
    if (rollback)
        window->GoToDateUTC(mrv::brennix::modTimeFuncs::DateToFileTime(mdl_main::State().RollbackTime, 0));
    window->show();
    return true;
}

frmRmtServer::frmRmtServer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRmtServer"));
    txtHost = new QLineEdit(this);
    txtHost->setObjectName(QStringLiteral("txtHost"));
    txtPort = new QSpinBox(this);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    txtPort->setRange(1, 65535);
    txtPort->setValue(900);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Server"), txtHost);
    form->addRow(QStringLiteral("Port"), txtPort);
    form->addRow(QStringLiteral("105:"), txtPassword);
    form->addRow(buttons);
    mrv::lang::mdl_ml::TranslateForm(this);
}

QString frmRmtServer::HOST() const { return result() == QDialog::Accepted ? txtHost->text().trimmed() : QString(); }
std::int32_t frmRmtServer::Port() const { return txtPort->value(); }
QString frmRmtServer::Password() const { return txtPassword->text(); }

frmEdgeStorage::frmEdgeStorage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEdgeStorage"));
    setWindowTitle(QStringLiteral("Edge Storage"));
}

frmAlarms::frmAlarms(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAlarms"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("325"));
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmAlarms::closeEvent(QCloseEvent* event)
{
    emit CloseQuery();
    event->accept();
}

} // namespace mrv::player

#include "browser/frmrecording.h"

#include "playback/frmPlayerWindow.h"

#include "mrvclient/ListHelpers.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "records/UserPrivileges.h"

#include "mrv/platform/InstallationFolder.h"

#include <QLocale>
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

} // namespace

frmrecording::frmrecording(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmrecording"));
    lvRecs = new QTreeWidget(this);
    lvRecs->setObjectName(QStringLiteral("lvRecs"));
    lvRecs->setRootIsDecorated(false);
    lvRecs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList headers;
    // Id, camera, type, start, end, frames, name, file.
    for (std::int32_t text : {20005, 20001, 20006, 20007, 20008, 20009, 20010, 20011})
        headers << mrv::lang::mdl_ml::GetTextOrEnglish(text);
    lvRecs->setHeaderLabels(headers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvRecs);
    mrv::client::mdl_lvback::SetListBackground(
        lvRecs, QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string()) +
                    QLatin1Char('/') + session::State().ListBackPicture);
}

void frmrecording::RefreshRecordings(const QString& filter)
{
    lvRecs->clear();
    QString where = QStringLiteral("1=1");
    QVariantList values;
    addSelectFilter(where, values, filter.isEmpty() ? session::State().SelectFilter : filter);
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
    if (rcd.OpenRcd(sql, session::Db()) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        auto* item = new QTreeWidgetItem(lvRecs);
        const std::int32_t id = rcd.Values(0).toInt();
        item->setData(0, Qt::UserRole, QStringLiteral("R%1").arg(id));
        item->setText(0, QString::number(id));
        item->setText(1, rcd.Values(1).toString());
        item->setText(2, session::RecTypeName(static_cast<std::int16_t>(rcd.Values(2).toInt())));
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

std::optional<std::int32_t> frmrecording::RecPriv(std::int32_t id)
{
    if (!ids().contains(id))
        return std::nullopt;
    if (const auto cached = recCol_.constFind(id); cached != recCol_.constEnd())
        return *cached;
    std::int32_t priv = mrv::login::g_UserPrivs;
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select priv from objpriv where idObj=? and ObjType=? and usr=?")
                        << id << static_cast<std::int32_t>(mrv::brennix::modObjTypes::otRecording)
                        << mrv::login::g_UserName,
                    session::Db()) == 0 &&
        !rcd.RECEOF() && !rcd.Values(0).isNull())
        priv = rcd.Values(0).toInt();
    rcd.CloseRcd();
    mrv::brennix::modUserGranularity::ExpandPrivileges(priv, false, 0, 0);
    recCol_.insert(id, priv);
    return priv;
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
    if (info->LoadRecording(item->data(0, Qt::UserRole).toString().mid(1).toInt())) {
        info->show();
        return;
    }
    const QString error = info->LoadError();
    delete info;
    mrv::login::MsgError(this, window()->windowTitle(), error);
}

} // namespace mrv::player

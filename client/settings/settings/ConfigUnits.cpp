// The recording units of the maintenance tab and their free-space limits:
// the machine's disks and mounted shares, the units of the recording
// programs' folders and every unit that has a limit stored. A local unit is
// the mount point that holds the folder, a share its root "\\server\share"
// followed by a TAB and the share's login as the recording programs keep
// it; the rows are those the recording service reads (RecPaths.h).
#include "settings/ConfigMaintenance.h"

#include "RecPaths.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "files/DiskMounts.h"

#include "mrv/platform/InstallationFolder.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {

constexpr int kTagRole = Qt::UserRole;

QString configFile()
{
    return QString::fromStdString((mrv::platform::InstallationFolder::root() / "config.ini").string());
}

} // namespace

// "##key##" pieces of a share's text become values of section general of
// config.ini ("\n" in a value: a line break); no config.ini, no text.
QString ExpandPlaceholders(const QString& text)
{
    if (text.isEmpty() || !text.contains(QLatin1String("##")))
        return text;
    const QString file = configFile();
    if (!QFileInfo::exists(file))
        return {};
    const QStringList pieces = text.split(QLatin1String("##"));
    QString out;
    for (int i = 0; i < pieces.size(); ++i) {
        if (i % 2 == 0) {
            out += pieces[i];
            continue;
        }
        QString value;
        mrv::recording::GetIniString(QStringLiteral("general"), pieces[i], QString(), &value, 2048, file);
        out += value.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    }
    return out;
}

// The unit of a recording folder as the programs store it ("" for none).
QString UnitOfRecordingPath(const QString& path)
{
    const qsizetype tab = path.indexOf(QLatin1Char('\t'));
    const QString head = tab < 0 ? path : path.left(tab);
    const QString login = tab < 0 ? QString() : path.mid(tab + 1);
    if (head.startsWith(QLatin1String("\\\\"))) {
        const QStringList pieces = head.split(QLatin1Char('\\'));
        if (pieces.size() < 4)
            return {};
        return ExpandPlaceholders(QStringLiteral("\\\\") + pieces[2] + QLatin1Char('\\') + pieces[3] + QLatin1Char('\t') + login);
    }
    try {
        QString unit;
        bool share = false;
        if (!mrv::recording::RecPaths::UnitOf(head, &unit, &share) || share)
            return {};
        return unit;
    } catch (const std::exception&) {
        return {};
    }
}

void MaintenancePage::LoadUnits()
{
    Lvw->clear();
    QStringList units;
    auto add = [&units](const QString& unit) {
        if (unit.isEmpty())
            return;
        for (const QString& u : units)
            if (u.compare(unit, Qt::CaseInsensitive) == 0)
                return;
        units << unit;
    };
    // Local units are named as the recording service names them: the mount
    // point without its closing "/" ("/" itself stays).
    for (QString root : mrv::brennix::LocalDiskMounts()) {
        if (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        add(root);
    }
    for (const QVariantList& row : queryRows(db(), Sql("select pth from progcam where cpr>=0")))
        add(UnitOfRecordingPath(row.value(0).toString()));
    for (const QVariantList& row : queryRows(db(), Sql("select nm, val from prms where substr(nm,1,1)='F'"))) {
        const QString unit = row.value(0).toString().mid(1);
        if (!unit.startsWith(QLatin1String("\\\\"))) {
            add(unit);
            continue;
        }
        const QStringList parts = row.value(1).toString().split(QLatin1Char('#'));
        if (parts.size() == 2)
            add(parts[1]);
    }
    // A mounted share that no recording program names yet, without a login.
    for (const mrv::brennix::DiskMount& share : mrv::brennix::ShareMountEntries()) {
        const bool listed = std::any_of(units.cbegin(), units.cend(), [&share](const QString& u) {
            return u.section(QLatin1Char('\t'), 0, 0).compare(share.source, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            add(share.source + QLatin1Char('\t'));
    }

    const QString connection = db().ADODBConnection()->database().connectionName();
    for (const QString& unit : units) {
        auto* item = new QTreeWidgetItem(Lvw);
        const bool share = unit.startsWith(QLatin1String("\\\\"));
        const QString root = share ? unit.section(QLatin1Char('\t'), 0, 0) : unit.trimmed();
        item->setText(0, root);
        if (share)
            item->setData(0, kTagRole, unit.section(QLatin1Char('\t'), 1));
        const QString stored = mrv::recording::GetUnitThreshold(connection, root, unit);
        QString limit = stored.section(QLatin1Char('#'), 0, 0).trimmed();
        if (limit.isEmpty())
            limit = QStringLiteral("10");
        item->setText(1, limit + QLatin1Char('%'));
    }
}

void MaintenancePage::loadUnits()
{
    LoadUnits();
    if (Lvw->topLevelItemCount() > 0) {
        Lvw->setCurrentItem(Lvw->topLevelItem(0));
        LvwItemClick();
    }
}

void MaintenancePage::LvwItemClick()
{
    QTreeWidgetItem* item = Lvw->currentItem();
    if (!item)
        return;
    QString limit = item->text(1);
    limit.chop(limit.endsWith(QLatin1Char('%')) ? 1 : 0);
    const bool changed = QString::number(UpEspFree->value()) != limit;
    {
        const QSignalBlocker block(UpEspFree);
        UpEspFree->setValue(limit.toInt());
    }
    if (changed)
        log(5092, GetText(448) + QLatin1Char('\t') + limit + QStringLiteral("% ") + GetText(446) + QLatin1Char(':') + item->text(0));
}

void MaintenancePage::UpEspFreeChange()
{
    const QString value = QString::number(UpEspFree->value());
    QTreeWidgetItem* item = Lvw->currentItem();
    if (!item)
        return;
    item->setText(1, value + QLatin1Char('%'));
    log(5092, GetText(448) + QLatin1Char('\t') + value + QStringLiteral("% ") + GetText(446) + QLatin1Char(':') + item->text(0));
}

void MaintenancePage::DeleteUnit()
{
    delete Lvw->currentItem();
}

void MaintenancePage::UnitStatements(ConfigSteps& steps) const
{
    const QString step = GetText(448);
    steps << ConfigStep{step, Sql("delete from prms where substr(nm,1,1)='F'")};
    for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Lvw->topLevelItem(i);
        QString limit = item->text(1).trimmed();
        limit.remove(QLatin1Char('%'));
        const QString text = item->text(0).trimmed();
        if (text.startsWith(QLatin1String("\\\\")))
            steps << ConfigStep{step, Sql("insert or replace into prms (nm,val) values (?,?)")
                                    << QStringLiteral("F\\\\%1").arg(i + 1)
                                    << limit + QLatin1Char('#') + text + QLatin1Char('\t') + item->data(0, kTagRole).toString()};
        else
            steps << ConfigStep{step, Sql("insert or replace into prms (nm,val) values (?,?)") << QStringLiteral("F") + text << limit};
    }
}

} // namespace mrv::client::settings

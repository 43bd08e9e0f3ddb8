/*
 * Moves a camera's analysis profiles between its record and the rows of a tree widget. Fill turns
 * profiles into rows whose hidden key and tag carry the id, type and parameter text; SetRow
 * changes a row in place, and WriteTo rebuilds profiles from those rows. The rows are the only
 * copy of unsaved edits, and the visible columns other than the name are derived from them for
 * display.
 */
#include "camerapages/MotionProfileList.h"

#include "camerapages/MotionProfile.h"
#include "camerapages/PageCommon.h"

#include "mrvlang/mdl_ml.h"

#include "camera/C_DBCam.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"
#include "database/Sql.h"

#include <QTreeWidget>

#include <algorithm>

namespace mrv::client {

using mrv::lang::mdl_ml::GetText;

// Types above 1 get no row but still count for the result, so a record holding only such profiles
// gives true and an empty list.
bool MotionProfileList::Fill(mrv::brennix::C_DBCam& record)
{
    list_.clear();
    bool any = false;
    for (const auto& profile : record.IVProfilesCll()) {
        any = true;
        if (profile->ProcType > 1)
            continue;
        AddRow(QStringLiteral("k%1").arg(profile->ProfID), profile->ProfName,
               QString::number(profile->ProcType) + u'@' + profile->Params);
    }
    return any;
}

void MotionProfileList::AddRow(const QString& key, const QString& name, const QString& tag)
{
    auto* row = new QTreeWidgetItem(&list_);
    row->setIcon(0, IconFor(QStringLiteral("motion")));
    row->setData(0, KeyRole, key);
    row->setText(0, name);
    const QString type = tag.section(u'@', 0, 0);
    const QString params = tag.section(u'@', 1);
    row->setData(0, TagRole, tag);
    row->setText(1, QString::number(motion::ZoneCount(params)));
    row->setText(2, QString::number(motion::ThresholdColumn(motion::ParseParams(params).threshold)));
    row->setText(3, GetText(type == QLatin1String("0") ? 5256 : 5257));
}

// The key is left alone, so an edited profile keeps its id when the rows are written back.
void MotionProfileList::SetRow(QTreeWidgetItem& row, const QString& name, bool fast, const QString& params,
                               float threshold)
{
    row.setText(0, name);
    row.setData(0, TagRole, (fast ? QStringLiteral("1@") : QStringLiteral("0@")) + params);
    row.setText(1, QString::number(motion::ZoneCount(params)));
    row.setText(2, QString::number(motion::ThresholdColumn(threshold)));
    row.setText(3, GetText(fast ? 5257 : 5256));
}

// With rows k0 and k3 and a hidden profile of type 2 with id 5 the result is k6. With no rows and
// no such profile it is k0, the key DeleteUnlessUsed refuses to delete.
QString MotionProfileList::NewKey(mrv::brennix::C_DBCam* record) const
{
    int id = 0;
    for (int i = 0; i < list_.topLevelItemCount(); ++i)
        id = std::max(id, list_.topLevelItem(i)->data(0, KeyRole).toString().mid(1).toInt() + 1);
    if (record)
        for (const auto& profile : record->IVProfilesCll())
            if (profile->ProcType > 1)
                id = std::max(id, profile->ProfID + 1);
    const QString key = QStringLiteral("k%1").arg(id);
    for (int i = 0; i < list_.topLevelItemCount(); ++i)
        if (list_.topLevelItem(i)->data(0, KeyRole).toString() == key)
            return {};
    return key;
}

QStringList MotionProfileList::DeleteUnlessUsed(QTreeWidgetItem* row, mrv::brennix::C_DBCam& record)
{
    const QString key = row->data(0, KeyRole).toString();
    if (key == QLatin1String("k0") || !record.DBConn())
        return {};
    QStringList programs;
    mrv::brennix::C_Rcd rcd;
    // The camera id and the number behind the "k" are bound as parameters; a program is found when
    // it links this camera with this profile.
    const mrv::brennix::Sql sql =
        mrv::brennix::Sql("select prog.nm from prog where prog.cod in (select progcam.cpr from progcam "
                          "where progcam.ccam = ? and progcam.ivprofile = ?)")
        << static_cast<int>(record.DbCamId) << key.mid(1).toInt();
    if (rcd.OpenRcd(sql, *record.DBConn(), 3) != 0)
        return {};
    for (; !rcd.RECEOF(); rcd.MoveNext())
        programs << rcd.Values(0).toString();
    rcd.CloseRcd();
    // Deleting the item also takes it out of the tree, so the caller's row pointer is invalid
    // afterwards. The empty result is the same as for a row that was kept, so it does not prove a
    // deletion.
    if (programs.isEmpty())
        delete row;
    return programs;
}

void MotionProfileList::WriteTo(mrv::brennix::C_DBCam& record, float threshold,
                                const std::vector<motion::Zone>& zones, const QString& editorParams) const
{
    record.um = threshold;
    // Regions are cleared for every database version, but only versions below 50 get new ones.
    record.ClearRgns();
    const int version = mrv::brennix::CGlobal::version();
    if (version < 50) {
        for (const motion::Zone& z : zones) {
            auto rgn = std::make_shared<mrv::brennix::C_Rgns>();
            rgn->Left = z.left;
            rgn->Top = z.top;
            rgn->Width = z.width;
            rgn->Height = z.height;
            record.rgnsCll().Add(rgn);
        }
        return;
    }
    // Profiles of other kinds (audio level) stay as they are.
    auto& profiles = record.IVProfilesCll();
    // Item and Remove count from 1. Going backwards keeps the positions still to be visited
    // unchanged when an entry is removed.
    for (int i = profiles.Count(); i >= 1; --i)
        if (profiles.Item(i)->ProcType <= 1)
            profiles.Remove(i);
    // This generation holds a single profile, so the rows are ignored and only the zones and
    // threshold now in the editor are kept.
    if (version < 70) {
        auto p = std::make_shared<mrv::brennix::C_IVProfile>();
        p->ProcType = 0;
        p->ProfName = QStringLiteral("Default");
        p->Params = editorParams;
        p->ProfID = 0;
        profiles.Add(p);
        return;
    }
    // Rows are appended in list order, after the profiles of other types that were left in the
    // record.
    for (int i = 0; i < list_.topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list_.topLevelItem(i);
        const QString tag = row->data(0, TagRole).toString();
        auto p = std::make_shared<mrv::brennix::C_IVProfile>();
        p->ProcType = static_cast<std::int16_t>(tag.section(u'@', 0, 0).toInt());
        p->ProfName = row->text(0);
        p->Params = tag.section(u'@', 1);
        p->ProfID = static_cast<std::int16_t>(row->data(0, KeyRole).toString().mid(1).toInt());
        profiles.Add(p);
    }
}

} // namespace mrv::client

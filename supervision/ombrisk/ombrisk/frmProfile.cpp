#include "ombrisk/frmProfile.h"

#include "ombrisk/mdl_main.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/frmSkinAux.h"
#include "mrvwindows/IconTable.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "database/SqlConnection.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::ombrisk {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

constexpr int kIdRole = Qt::UserRole;
// A profile could not be saved: names the step.
constexpr std::int32_t kSaveFailedText = 6203;

bool inBounds(const QString& part, int low, int high)
{
    bool ok = false;
    const int v = part.toInt(&ok);
    return ok && !part.isEmpty() && part.at(0).isDigit() && v >= low && v <= high;
}

} // namespace

bool frmProfile::CheckSchedule(const QString& schedule)
{
    static const int bounds[4][2] = {{0, 59}, {0, 23}, {1, 7}, {1, 31}};
    const QStringList fields = schedule.split(QLatin1Char('#'));
    if (fields.size() != 4)
        return false;
    for (int f = 0; f < 4; ++f) {
        if (fields.at(f).isEmpty())
            return false;
        for (const QString& item : fields.at(f).split(QLatin1Char(','))) {
            if (item.isEmpty() || item.count(QLatin1Char('-')) > 1)
                return false;
            if (item == QLatin1String("*"))
                continue;
            const QStringList ends = item.split(QLatin1Char('-'));
            for (const QString& end : ends)
                if (!inBounds(end, bounds[f][0], bounds[f][1]))
                    return false;
            if (ends.size() == 2 && ends.at(1).toInt() < ends.at(0).toInt())
                return false;
        }
    }
    return true;
}

frmProfile::frmProfile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProfile"));
    setWindowTitle(QStringLiteral("579"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QGridLayout(this);
    lvwProfiles = new QTreeWidget(this);
    lvwProfiles->setObjectName(QStringLiteral("lvwProfiles"));
    lvwProfiles->setRootIsDecorated(false);
    lvwProfiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwProfiles->setHeaderLabels({QStringLiteral("114"), QStringLiteral("553")});
    top->addWidget(lvwProfiles, 0, 0, 1, 4);
    const auto box = [this, top](QLineEdit*& member, const char* name, const char* caption, int maxLength, int row,
                                 int col) {
        top->addWidget(new QLabel(QString::fromLatin1(caption), this), row, col);
        member = new QLineEdit(this);
        member->setObjectName(QString::fromLatin1(name));
        member->setMaxLength(maxLength);
        top->addWidget(member, row + 1, col);
    };
    box(txtProfnm, "txtProfnm", "114:", 75, 1, 0);
    box(txtProfMin, "txtProfMin", "169:", 200, 3, 0);
    box(txtProfHour, "txtProfHour", "170:", 200, 3, 1);
    box(txtProfds, "txtProfds", "712:", 200, 3, 2);
    box(txtProfdm, "txtProfdm", "713:", 200, 3, 3);
    auto* images = new QHBoxLayout;
    const auto image = [this, images](QToolButton*& member, const char* name, const char* key) {
        member = new QToolButton(this);
        member->setObjectName(QString::fromLatin1(name));
        const auto* skin = mrv::windows::frmSkinAux::instance();
        member->setIcon(skin ? skin->imlImages(QString::fromLatin1(key))
                             : mrv::windows::IconTable::icon(QString::fromLatin1(key)));
        images->addWidget(member);
    };
    image(imgAdd, "imgAdd", "arrowright");
    image(imgSave, "imgSave", "save");
    image(imgDel, "imgDel", "del");
    images->addStretch();
    top->addLayout(images, 1, 1, 1, 3);
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    top->addWidget(cmdOK, 5, 2);
    top->addWidget(Cmd_cancel, 5, 3);
    mrv::lang::mdl_ml::TranslateForm(this);
    clearBoxes();
    connect(lvwProfiles, &QTreeWidget::itemClicked, this, &frmProfile::rowClicked);
    connect(imgAdd, &QToolButton::clicked, this, &frmProfile::Add);
    connect(imgSave, &QToolButton::clicked, this, &frmProfile::Change);
    connect(imgDel, &QToolButton::clicked, this, &frmProfile::Delete);
    connect(cmdOK, &QPushButton::clicked, this, &frmProfile::Save);
    connect(Cmd_cancel, &QPushButton::clicked, this, [this] {
        selIndex_ = -1;
        close();
    });
    fill();
    mdl_main::WriteUserLog(5068, GetText(579));
}

frmProfile::~frmProfile() { mdl_main::WriteUserLog(5069, GetText(579)); }

void frmProfile::fill()
{
    lvwProfiles->clear();
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select id,nm,prof from supprof order by id asc"), mdl_main::Db()) >= 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            QString name = rcd.Values(1).toString();
            // Text number from data: a profile of table supprof named "#N" is text N.
            if (name.startsWith(QLatin1Char('#')))
                name = GetText(name.mid(1).toInt());
            auto* row = new QTreeWidgetItem(lvwProfiles, {name, rcd.Values(2).toString()});
            row->setData(0, kIdRole, rcd.Values(0).toInt());
        }
    }
    if (rcd.state() != 0)
        rcd.CloseRcd();
}

QString frmProfile::Schedule() const
{
    QStringList fields;
    for (const QLineEdit* b : {txtProfMin, txtProfHour, txtProfds, txtProfdm})
        fields << (b->text().isEmpty() ? QStringLiteral("*") : b->text().trimmed());
    return fields.join(QLatin1Char('#'));
}

void frmProfile::clearBoxes()
{
    txtProfnm->clear();
    for (QLineEdit* b : {txtProfMin, txtProfHour, txtProfds, txtProfdm})
        b->setText(QStringLiteral("*"));
}

bool frmProfile::reserved(const QTreeWidgetItem* row) const
{
    const int id = row->data(0, kIdRole).toInt();
    return id >= 1 && id <= 7;
}

void frmProfile::rowClicked(QTreeWidgetItem* row)
{
    if (!row)
        return;
    txtProfnm->setText(row->text(0));
    const QStringList f = row->text(1).split(QLatin1Char('#'));
    QLineEdit* boxes[] = {txtProfMin, txtProfHour, txtProfds, txtProfdm};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setText(f.value(i).trimmed());
}

bool frmProfile::checked(const QString& schedule)
{
    if (CheckSchedule(schedule))
        return true;
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                    GetText(585) + QStringLiteral(": ") + schedule, QMessageBox::Ok);
    return false;
}

void frmProfile::Add()
{
    const QString schedule = Schedule();
    if (!checked(schedule))
        return;
    const QString name = txtProfnm->text().trimmed();
    auto* row = new QTreeWidgetItem(lvwProfiles, {name, schedule});
    row->setData(0, kIdRole, -1);
    clearBoxes();
    mdl_main::WriteUserLog(5108, GetText(859) + QLatin1Char('\t') + name + QLatin1Char(' ') + schedule);
}

void frmProfile::Change()
{
    const QString schedule = Schedule();
    if (!checked(schedule))
        return;
    QTreeWidgetItem* row = lvwProfiles->currentItem();
    if (!row || !row->isSelected() || reserved(row))
        return;
    const QString name = txtProfnm->text().trimmed();
    row->setText(0, name);
    row->setText(1, schedule);
    clearBoxes();
    mdl_main::WriteUserLog(5092, GetText(859) + QLatin1Char('\t') + name + QLatin1Char(' ') + schedule);
}

void frmProfile::Delete()
{
    QTreeWidgetItem* row = lvwProfiles->currentItem();
    if (!row || !row->isSelected() || reserved(row))
        return;
    mdl_main::WriteUserLog(5060, GetText(859) + QLatin1Char('\t') + row->text(0));
    delete row;
    clearBoxes();
    txtProfnm->setFocus();
}

bool frmProfile::Save()
{
    QTreeWidgetItem* selected = lvwProfiles->currentItem();
    selIndex_ = selected && selected->isSelected() ? lvwProfiles->indexOfTopLevelItem(selected) : -1;
    auto& db = mdl_main::Db();
    // The user profiles are replaced as a whole or not at all.
    const auto replace = [&](int maximum) -> QString {
        // The reserved profiles (ids up to 7) stay as they are.
        if (db.Execute(Sql("delete from supprof where id>7 and id<=?") << maximum) != 0)
            return QStringLiteral("delete");
        int running = maximum;
        for (int i = 0; i < lvwProfiles->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = lvwProfiles->topLevelItem(i);
            const int id = row->data(0, kIdRole).toInt();
            // A new site's table has no reserved rows: a new profile still
            // takes an id above theirs.
            running = id == -1 ? std::max(running, 7) + 1 : id;
            if (running <= 7)
                continue;
            const QVariant name =
                row->text(0).isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(row->text(0));
            if (db.Execute(Sql("insert into supprof (id,nm,prof) values (?,?,?)") << running << name << row->text(1)) !=
                0)
                return row->text(0);
        }
        return {};
    };
    if (!mdl_main::ReplaceRows(this, kSaveFailedText, QStringLiteral("select max(id) from supprof"), replace))
        return false;
    mdl_main::SignalNewConf();
    close();
    return true;
}

} // namespace mrv::ombrisk

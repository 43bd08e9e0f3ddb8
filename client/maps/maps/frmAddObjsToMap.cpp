/*
 * Lists the objects that can still be placed on a map and places the ticked ones. Setting the map
 * id queries the candidates and fills the tree and items_ side by side, so that a row's index
 * finds its object. OK hands the ticked objects to AddObjects in one call and logs them once they
 * are stored. Closing runs Form_Unload once, which reloads the map window unless the dialog was
 * cancelled and then enables it.
 */
#include "maps/frmAddObjsToMap.h"

#include "maps/MapPictures.h"
#include "maps/frmMaps.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::client {

using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace m = mrv::client::maps;

frmAddObjsToMap::frmAddObjsToMap(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAddObjsToMap"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("503"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("504"), this));
    lvwObjs = new QTreeWidget(this);
    lvwObjs->setObjectName(QStringLiteral("lvwObjs"));
    lvwObjs->setHeaderHidden(true);
    lvwObjs->setRootIsDecorated(false);
    lvwObjs->setColumnCount(1);
    lvwObjs->setIconSize(QSize(16, 16));
    lvwObjs->setMinimumSize(300, 320);
    layout->addWidget(lvwObjs);
    auto* keys = new QHBoxLayout;
    keys->addStretch();
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("302"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    keys->addWidget(cmdOK);
    keys->addWidget(cmdCancel);
    layout->addLayout(keys);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(this, &QDialog::finished, this, [this] { Form_Unload(); });
    mrv::lang::mdl_ml::TranslateForm(this);
}

// Covers a dialog destroyed without having been closed; after a normal close unloaded_ makes this
// call do nothing.
frmAddObjsToMap::~frmAddObjsToMap() { Form_Unload(); }

void frmAddObjsToMap::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Keeps the column 40 pixels narrower than the list: a list of 300 gives 260, and one below 40
    // gives 0 rather than a negative width.
    lvwObjs->setColumnWidth(0, std::max(0, lvwObjs->width() - 40));
}

void frmAddObjsToMap::setMapID(std::int16_t id)
{
    mapId_ = id;
    FillObjects();
}

void frmAddObjsToMap::FillObjects()
{
    lvwObjs->clear();
    // Row i of the tree and items_[i] must stay the same object, so both are emptied and filled
    // together. Sorting the tree by itself would make OK place the wrong objects.
    items_.clear();
    mrv::brennix::C_DBConnection* db = frmMaps::Hooks().connection ? frmMaps::Hooks().connection() : nullptr;
    if (!db)
        return;
    // A kind that cannot be read ends the list quietly: what came before it
    // stays offered.
    const m::Candidates found = m::ObjectsToAdd(*db, mapId_, m::MapUser::Current(), mrv::brennix::CGlobal::version());
    for (const m::Candidate& c : found.items) {
        auto* row = new QTreeWidgetItem(lvwObjs, {c.name});
        row->setIcon(0, QIcon(m::MapObjectPicture(c.letter, c.icon, 16)));
        row->setData(0, Qt::UserRole, m::Tag(c.letter, c.id));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        items_ << c;
    }
}

int frmAddObjsToMap::itemCount() const { return static_cast<int>(items_.size()); }

// An index outside the list gives an empty candidate with id 0.
m::Candidate frmAddObjsToMap::item(int index) const { return items_.value(index); }

bool frmAddObjsToMap::cmdOK_Click()
{
    cancel_ = false;
    QList<m::Candidate> ticked;
    for (int i = 0; i < lvwObjs->topLevelItemCount() && i < itemCount(); ++i)
        if (lvwObjs->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked << items_.at(i);
    mrv::brennix::C_DBConnection* db = frmMaps::Hooks().connection ? frmMaps::Hooks().connection() : nullptr;
    // With nothing ticked, OK needs no connection and writes nothing, but still closes the dialog
    // and reloads the map.
    if (!ticked.isEmpty()) {
        QString error;
        if (!db || !m::AddObjects(*db, mapId_, ticked, &error)) {
            // Nothing was placed: the list stays as ticked, to try again.
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetTextOrEnglish(503),
                                            GetTextOrEnglish(28166) + QLatin1Char('\n') + error, QMessageBox::Ok);
            return false;
        }
        // Logged after the transaction succeeded, one entry per object; frm is tested because the
        // map window may be gone.
        for (const m::Candidate& c : ticked)
            if (frm && frm->writeUserLog)
                frm->writeUserLog(5063, m::KindWord(c.letter) + QLatin1Char('\t') + c.name + QLatin1Char('\t') + MapNm);
    }
    // Set before accept, whose finished signal runs Form_Unload, where the flag decides on the
    // reload.
    stored_ = true;
    accept();
    return true;
}

void frmAddObjsToMap::cmdCancel_Click()
{
    cancel_ = true;
    reject();
}

void frmAddObjsToMap::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    if (!frm)
        return;
    if (!cancel_ && stored_)
        frm->LoadMap(mapId_);
    // Also reached after a cancel, as the window was disabled when the dialog opened.
    frm->setEnabled(true);
}

} // namespace mrv::client

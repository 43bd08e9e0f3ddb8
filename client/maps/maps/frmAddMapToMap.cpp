/*
 * Builds and runs the dialog that creates a map or edits one, from filling the boxes to storing
 * the row. The opener sets the edit mode before the map id, because the id setter reads the map's
 * row in edit mode alone. OK copies the picture if needed, writes the map through the MapData
 * functions and marks it as stored. Closing then runs Form_Unload once, which reloads the map
 * window after a stored change and enables it again. The rights panel is saved after the map,
 * since a new map has no id before that.
 */
#include "maps/frmAddMapToMap.h"

#include "maps/MapData.h"
#include "maps/frmMaps.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvprivs/frmprivs.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace mrv::client {

using mrv::lang::mdl_ml::GetText;
using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace m = mrv::client::maps;

namespace {
// Name of the dynamic property that marks a box whose edit has not been logged yet; fieldLeft
// clears it.
constexpr char kChanged[] = "changed";
}

frmAddMapToMap::frmAddMapToMap(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAddMapToMap"));
    // The dialog deletes itself when it closes, so an opener that made it with new must not delete
    // it as well.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The digits used as captions are text numbers, which is why TranslateForm runs after all the
    // widgets are built.
    setWindowTitle(QStringLiteral("501"));
    pickFile = [](QWidget* parent, const QString& start) {
        return QFileDialog::getOpenFileName(parent, QString(), start,
                                            QStringLiteral("Bitmaps (*.jpg *.jpeg *.bmp)"));
    };

    auto* layout = new QVBoxLayout(this);
    Tab_props = new QTabBar(this);
    Tab_props->setObjectName(QStringLiteral("Tab_props"));
    Tab_props->addTab(QStringLiteral("108"));
    // ShowTab goes by this key, not by the tab's index, so removing a tab does not upset the
    // switching.
    Tab_props->setTabData(0, QStringLiteral("general"));
    Tab_props->addTab(QStringLiteral("151"));
    Tab_props->setTabData(1, QStringLiteral("privileges"));
    layout->addWidget(Tab_props);

    picGen = new QWidget(this);
    picGen->setObjectName(QStringLiteral("picGen"));
    auto* g = new QGridLayout(picGen);
    g->addWidget(new QLabel(QStringLiteral("114"), picGen), 0, 0, 1, 2);
    txtName = new QLineEdit(picGen);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(200);
    g->addWidget(txtName, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("224"), picGen), 2, 0, 1, 2);
    txtPath = new QLineEdit(picGen);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    g->addWidget(txtPath, 3, 0);
    Command1 = new QPushButton(QStringLiteral("308"), picGen);
    Command1->setObjectName(QStringLiteral("Command1"));
    g->addWidget(Command1, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("106"), picGen), 4, 0, 1, 2);
    imgPreview = new QLabel(picGen);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedSize(240, 180);
    imgPreview->setScaledContents(true);
    imgPreview->setFrameShape(QFrame::Box);
    imgPreview->setStyleSheet(QStringLiteral("background: grey"));
    g->addWidget(imgPreview, 5, 0, 1, 2);
    layout->addWidget(picGen);

    picprivs = new QWidget(this);
    picprivs->setObjectName(QStringLiteral("picprivs"));
    auto* pl = new QVBoxLayout(picprivs);
    pl->setContentsMargins(0, 0, 0, 0);
    tab_privs = new QWidget(picprivs);
    tab_privs->setObjectName(QStringLiteral("tab_privs"));
    auto* tl = new QVBoxLayout(tab_privs);
    tl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(tab_privs);
    picprivs->setMinimumSize(360, 260);
    picprivs->hide();
    layout->addWidget(picprivs);

    auto* keys = new QHBoxLayout;
    keys->addStretch();
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("302"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    keys->addWidget(cmdOK);
    keys->addWidget(cmdCancel);
    layout->addLayout(keys);

    connect(Tab_props, &QTabBar::currentChanged, this,
            [this](int i) { ShowTab(Tab_props->tabData(i).toString()); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // OK, Cancel and the window's close button all end in finished. The destructor calls
    // Form_Unload too, for a dialog deleted without being closed.
    connect(this, &QDialog::finished, this, [this] { Form_Unload(); });
    for (QLineEdit* box : {txtName, txtPath}) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this, box] {
            // Texts filled in by code under filling_, or before the dialog is shown, are not edits
            // to log.
            if (!filling_ && isVisible())
                box->setProperty(kChanged, true);
        });
    }

    // Loading.
    mapId_ = -1;
    mrv::lang::mdl_ml::TranslateForm(this);
    filling_ = true;
    txtName->setText(GetTextOrEnglish(508)); // "New map"
    filling_ = false;
    // The rights tab needs all three conditions: at database level 69 even root loses it.
    const bool privileges = m::MapUser::Current().isRoot() && m::MapUser::Current().loginsOn &&
                            mrv::brennix::CGlobal::version() >= 70;
    if (!privileges)
        Tab_props->removeTab(1);
    ShowTab(QStringLiteral("general"));
}

frmAddMapToMap::~frmAddMapToMap() { Form_Unload(); }

QString frmAddMapToMap::caption() const { return frm ? frm->windowTitle() : QString(); }

void frmAddMapToMap::log(std::int32_t id, const QString& text) const
{
    if (frm && frm->writeUserLog)
        frm->writeUserLog(id, text);
}

// For a new map this keeps the parent's id and leaves the preset name alone; in edit mode it also
// fills both boxes and the preview.
void frmAddMapToMap::setMapID(std::int16_t id)
{
    mapId_ = id;
    if (!editMode_)
        return;
    mrv::brennix::C_DBConnection* db = frmMaps::Hooks().connection ? frmMaps::Hooks().connection() : nullptr;
    const std::optional<m::MapRow> row = db ? m::ReadMapRow(*db, id) : std::nullopt;
    filling_ = true;
    // No connection, a failed query, a missing row and an empty file name all lead here. The name
    // is left empty, so OK does nothing until one is typed.
    if (!row || !row->exists || row->filename.isEmpty()) {
        txtPath->setText(m::DefaultPicturePath());
        txtName->clear();
    } else if (m::IsBarePictureName(row->filename)) {
        // The box holds a full path so that the preview and the file picker can use it. On OK,
        // CopyIntoMaps turns it back into the bare name, without a second copy.
        txtPath->setText(m::MapsFolder() + QLatin1Char('/') + row->filename);
        txtName->setText(row->name);
    } else {
        // A stored name that is not bare is shown unchanged, and OK passes it to CopyIntoMaps like
        // a picked file.
        txtPath->setText(row->filename);
        txtName->setText(row->name);
    }
    filling_ = false;
    loadPreview(txtPath->text());
}

void frmAddMapToMap::ShowTab(const QString& key)
{
    if (key == QLatin1String("general")) {
        picprivs->hide();
        picGen->show();
        picGen->raise();
    } else if (key == QLatin1String("privileges")) {
        picGen->hide();
        picprivs->show();
        // Built on the first visit: if the tab is never opened, privs_ stays null and OK leaves
        // the rights alone. Without a connection the tab stays empty and the next visit tries
        // again.
        if (!privs_) {
            mrv::brennix::C_DBConnection* db = frmMaps::Hooks().connection ? frmMaps::Hooks().connection() : nullptr;
            if (!db)
                return;
            privs_ = new mrv::privs::frmprivs(*db, tab_privs);
            // A new map has no id yet, so -1 stands in until cmdOK_Click passes the id that
            // CreateMap gave.
            privs_->setCod(editMode_ ? mapId_ : -1);
            privs_->setMode(4);
            tab_privs->layout()->addWidget(privs_);
            privs_->show();
        }
        picprivs->raise();
    }
}

void frmAddMapToMap::loadPreview(const QString& path)
{
    const m::Picture p = m::ReadPicture(path);
    // A picture that is missing, unreadable or too large leaves the former preview standing.
    if (p.status == m::Picture::Status::Ok)
        imgPreview->setPixmap(QPixmap::fromImage(p.image));
}

void frmAddMapToMap::fieldLeft(QLineEdit* box)
{
    if (!box->property(kChanged).toBool())
        return;
    // Clearing the mark first means that leaving the box again without typing logs nothing. For a
    // new map the mark is cleared but not logged, as Form_Unload logs the creation as a whole.
    box->setProperty(kChanged, false);
    if (!editMode_)
        return;
    log(5061, GetText(box == txtName ? 114 : 224) + QLatin1Char('\t') + box->text() + QLatin1Char('\t') + GetText(501) +
                  QLatin1Char('\t') + MapNm);
}

bool frmAddMapToMap::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == txtName || watched == txtPath))
        fieldLeft(static_cast<QLineEdit*>(watched));
    // The event is passed on, since the box still has to handle its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void frmAddMapToMap::Command1_Click()
{
    const QString chosen = pickFile ? pickFile(this, txtPath->text()) : QString();
    if (chosen.isEmpty() || chosen == txtPath->text())
        return;
    txtPath->setText(chosen);
    // Set by hand because the textChanged handler skips a dialog that is not visible; fieldLeft
    // then logs the choice at once instead of waiting for the box to lose focus.
    txtPath->setProperty(kChanged, true);
    fieldLeft(txtPath);
    loadPreview(chosen);
}

// Each return of false leaves the dialog open with its input, so the user can correct it and press
// OK again.
bool frmAddMapToMap::cmdOK_Click()
{
    cancel_ = false;
    const QString name = txtName->text();
    const QString path = txtPath->text().trimmed();
    if (name.isEmpty() || path.isEmpty())
        return false;
    mrv::brennix::C_DBConnection* db = frmMaps::Hooks().connection ? frmMaps::Hooks().connection() : nullptr;
    if (!db)
        return false;
    const auto refuse = [this](int text, const QString& why) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetTextOrEnglish(501),
                                        GetTextOrEnglish(text) + QLatin1Char('\n') + why, QMessageBox::Ok);
        return false;
    };
    // The map keeps only a bare name of the maps folder: a picture picked
    // elsewhere is copied there first.
    QString stored = path;
    if (!m::IsBarePictureName(path)) {
        QString error;
        const std::optional<QString> bare = m::CopyIntoMaps(path, &error);
        if (!bare)
            return refuse(28165, error);
        stored = *bare;
    }
    QString error;
    if (editMode_) {
        if (!m::UpdateMap(*db, mapId_, stored, name, &error))
            return refuse(28166, error);
    } else {
        // Here mapId_ is the parent and stays so: Form_Unload reloads the parent, on which the new
        // map appears, while the new id goes to newId_.
        const std::optional<int> id = m::CreateMap(*db, mapId_, stored, name, &error);
        if (!id)
            return refuse(28166, error);
        newId_ = *id;
        if (privs_)
            privs_->setCod(newId_);
    }
    // Set before the rights are saved: if RefreshData fails, the map itself is already stored, so
    // the user is warned but the dialog still closes and the map window reloads.
    stored_ = true;
    if (privs_ && privs_->RefreshData() != 0)
        refuse(28167, QString());
    accept();
    return true;
}

void frmAddMapToMap::cmdCancel_Click()
{
    // Must come before reject, which emits finished and so runs Form_Unload, where the flag is
    // read.
    cancel_ = true;
    reject();
}

void frmAddMapToMap::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // The guarded pointer turns null if the map window was destroyed first; then there is nothing
    // to reload or enable.
    if (!frm)
        return;
    // Only a stored change is shown and logged.
    if (!cancel_ && stored_) {
        frm->LoadMap(mapId_);
        // The caption is read after the reload, so the log text carries the title the window has
        // by then.
        const QString items = GetText(501) + QLatin1Char('\t') + frm->windowTitle();
        if (editMode_) {
            log(5098, GetText(272) + QLatin1Char('\t') + items);
            log(5081, GetText(272) + QLatin1Char('\t') + items);
        } else {
            log(5057, GetText(501) + QLatin1Char('\t') + txtName->text() + QLatin1Char('\t') + items);
        }
    }
    // Runs after a cancel too, because openDialog disabled the window whatever the outcome would
    // be.
    frm->setEnabled(true);
}

} // namespace mrv::client

#include "frmMain.h"

#include "FrmMsg.h"

#include "MRVFileFolder/MRVBrowseFolder.h"

#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/frmprogress.h"
#include "mrvwindows/StartKit.h"
#include "mrvrecovery/OrphanImport.h"
#include "mrvrecovery/OrphanSearch.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"

#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace mrv::marrowin {
namespace {

namespace bt = mrv::brennix;
namespace rv = mrv::recovery;

constexpr int kTwipsPerPixel = 15;
constexpr int kSortRole = Qt::UserRole + 1; // what a column sorts by
constexpr int kKeyRole = Qt::UserRole + 2;  // the row's key "cN"
constexpr int kExtRole = Qt::UserRole + 3;  // ".dsc" or ".dat"

// A row sorts by its sort values: the date column in time order, the
// others as text.
class RecItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole);
        const QVariant b = other.data(column, kSortRole);
        if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
            return a.toDateTime() < b.toDateTime();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

bool isRoot() { return mrv::login::g_UserName == QLatin1String("root"); }

// The window's texts, of the installation's language (the built-in English
// before the language is loaded: the box that says the database cannot be
// opened).
enum Text : std::int32_t {
    kTitleText = 29710,
    kSearchText = 29711,
    kImportText = 29712,
    kDeleteText = 29713,
    kManualText = 29714,
    kAutomaticText = 29715,
    kListText = 29716,
    kNameText = 29717,
    kFolderText = 29718,
    kDateText = 29719,
    kSearchingText = 29721,
    kOnlyRootDeletes = 29722,
    kOnlyRootImports = 29723,
    kAskDelete = 29724,
    kAskImport = 29725,
    kDeletingText = 29726,
    kPasswordText = 29727,
    kNoDatabase = 29728,
    kNoPath = 29729,
};
QString text(Text number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }

} // namespace

QString frmMain::Caption() { return text(kTitleText); }

frmMain::frmMain(bt::C_DBConnection& connection, QWidget* parent) : QMainWindow(parent), conn_(connection)
{
    setWindowTitle(Caption());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    resize(13305 / kTwipsPerPixel, 7995 / kTwipsPerPixel);
    // The one toolbar cannot be hidden: no menu offers it.
    setContextMenuPolicy(Qt::NoContextMenu);
    tlbTessaro = addToolBar(Caption());
    tlbTessaro->setObjectName(QStringLiteral("tlbTessaro"));
    tlbTessaro->setMovable(false);
    tlbTessaro->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    refresh = tlbTessaro->addAction(style()->standardIcon(QStyle::SP_BrowserReload), text(kSearchText));
    refresh->setObjectName(QStringLiteral("refresh"));
    add = tlbTessaro->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), text(kImportText));
    add->setObjectName(QStringLiteral("add"));
    remove = tlbTessaro->addAction(style()->standardIcon(QStyle::SP_TrashIcon), text(kDeleteText));
    remove->setObjectName(QStringLiteral("delete"));

    mnu_popupnew = new QMenu(this);
    mnu_manualsearch = mnu_popupnew->addAction(text(kManualText));
    mnu_autosearch = mnu_popupnew->addAction(text(kAutomaticText));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lbltitle = new QLabel(text(kListText), central);
    lbltitle->setAlignment(Qt::AlignCenter);
    lbltitle->setAutoFillBackground(true);
    lbltitle->setStyleSheet(QStringLiteral("background-color: #C0C0FF; color: black"));
    lvw = new QTreeWidget(central);
    lvw->setObjectName(QStringLiteral("lvw"));
    lvw->setHeaderLabels({text(kNameText), text(kFolderText), text(kDateText)});
    lvw->setRootIsDecorated(false);
    lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvw->setSortingEnabled(true);
    lvw->header()->setSortIndicatorShown(true);
    lvw->header()->setSectionsClickable(true);
    lvw->setColumnWidth(0, 200);
    lvw->setColumnWidth(1, 420);
    layout->addWidget(lbltitle);
    layout->addWidget(lvw);
    setCentralWidget(central);

    // The list's background picture of the installation, when there is one.
    const QString background =
        QString::fromStdString(mrv::platform::InstallationFolder::path("\\app00.dat").string());
    if (QFile::exists(background))
        lvw->setStyleSheet(QStringLiteral("QTreeWidget { background-image: url(%1); background-position: bottom "
                                          "right; background-repeat: no-repeat; }")
                               .arg(background));

    connect(refresh, &QAction::triggered, this, [this] {
        if (QWidget* button = tlbTessaro->widgetForAction(refresh))
            mnu_popupnew->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    connect(add, &QAction::triggered, this, &frmMain::ImportSelected);
    connect(remove, &QAction::triggered, this, &frmMain::DeleteRecordings);
    connect(mnu_autosearch, &QAction::triggered, this, [this] { RefreshRecordings(); });
    connect(mnu_manualsearch, &QAction::triggered, this, [this] {
        const QString folder = pickFolder_ ? pickFolder_() : mrv::client::MRVBrowseFolder().Browse(QString(), this);
        if (!folder.isEmpty())
            RefreshRecordingsManual(folder);
    });
}

frmMain::~frmMain() { cancel_ = true; }

void frmMain::closeEvent(QCloseEvent* event)
{
    cancel_ = true;
    if (msg_)
        msg_->hide();
    QMainWindow::closeEvent(event);
}

void frmMain::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

void frmMain::addRow(const QString& folder, const QString& name, const QString& ext, const QDateTime& time)
{
    auto* item = new RecItem;
    item->setText(0, name);
    item->setText(1, folder);
    item->setText(2, time.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    item->setData(2, kSortRole, time);
    item->setData(0, kKeyRole, QStringLiteral("c%1").arg(rows_++));
    item->setData(0, kExtRole, ext);
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    lvw->addTopLevelItem(item);
}

int frmMain::search(const QString& title,
                    const std::function<int(const std::function<bool(const QString&)>&)>& walk)
{
    cancel_ = false;
    lvw->clear();
    rows_ = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    msg_ = new FrmMsg(this);
    connect(msg_, &FrmMsg::cancelled, this, [this] { cancel_ = true; });
    msg_->setEnabled(true);
    msg_->show();
    const int result = walk([this, title](const QString& folder) {
        if (msg_) {
            msg_->setText2(title + folder + QStringLiteral("....."));
            msg_->setText(folder.trimmed());
        }
        QApplication::processEvents();
        return !cancel_;
    });
    delete msg_;
    msg_ = nullptr;
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    update();
    return result;
}

int frmMain::RefreshRecordings()
{
    return search(text(kSearchingText) + QLatin1Char(' '), [this](const auto& step) {
        rv::OrphanSearch s(conn_.ADODBConnection()->database());
        const QList<rv::OrphanRecording> found = s.RefreshRecordings(step);
        for (const rv::OrphanRecording& r : found)
            addRow(r.folder, r.name, r.ext, r.time);
        return 0;
    });
}

int frmMain::RefreshRecordingsManual(const QString& folder)
{
    if (folder.isEmpty()) {
        lvw->clear();
        return -1;
    }
    return search(text(kSearchingText) + QLatin1Char(' '), [this, folder](const auto& step) {
        rv::OrphanSearch s(conn_.ADODBConnection()->database());
        if (!s.LoadKnownNames())
            return -1;
        s.SearchFolder(folder, [this](const rv::OrphanRecording& r) { addRow(r.folder, r.name, r.ext, r.time); },
                       step);
        return 0;
    });
}

bool frmMain::rootOnly(std::int32_t refusal)
{
    if (isRoot())
        return true;
    mrv::login::MsgError(this, Caption(), mrv::lang::mdl_ml::GetTextOrEnglish(refusal));
    return false;
}

void frmMain::DeleteRecordings()
{
    if (!lvw->currentItem() || !rootOnly(kOnlyRootDeletes))
        return;
    if (!mrv::login::MsgYesNo(this, Caption(), text(kAskDelete)))
        return;
    const QList<QTreeWidgetItem*> selected = lvw->selectedItems();
    if (selected.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mrv::player::frmprogress progress(this);
    progress.setMsg(text(kDeletingText));
    progress.SetVal(0);
    progress.show();
    QApplication::processEvents();
    QList<QTreeWidgetItem*> done;
    int k = 0;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvw->topLevelItem(i);
        if (!item->isSelected())
            continue;
        QString error;
        if (rv::DeleteRecordingFiles(item->text(1), item->text(0), &error) == 0)
            done << item;
        else
            mrv::login::messageBoxes().show(this, QMessageBox::Critical, Caption(), error, QMessageBox::Ok);
        ++k;
        progress.SetVal(static_cast<int>(std::nearbyint(k * 100.0 / selected.size())));
        QApplication::processEvents();
    }
    qDeleteAll(done);
    QApplication::restoreOverrideCursor();
}

void frmMain::ImportSelected()
{
    if (!lvw->currentItem() || !rootOnly(kOnlyRootImports))
        return;
    if (!mrv::login::MsgYesNo(this, Caption(), text(kAskImport)))
        return;
    QString password;
    if (askPassword_) {
        password = askPassword_();
    } else {
        mrv::login::frmPassword prompt(this);
        prompt.setMsg(text(kPasswordText));
        prompt.exec();
        password = prompt.Password();
    }
    const QList<QTreeWidgetItem*> selected = lvw->selectedItems();
    if (selected.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<QTreeWidgetItem*> done;
    for (QTreeWidgetItem* item : selected) {
        const QString path = item->text(1) + item->text(0) + item->data(0, kExtRole).toString();
        const rv::ImportResult r = rv::ImportFile(conn_, path, password);
        QApplication::processEvents();
        if (r.result == 0)
            done << item;
        else
            mrv::login::messageBoxes().show(this, QMessageBox::Critical, Caption(), r.error, QMessageBox::Ok);
    }
    qDeleteAll(done);
    QApplication::restoreOverrideCursor();
}

namespace {
// The program's connection and window; they outlive the application (End
// closes and deletes what they hold), so nothing of them is left for the
// exit's destructors after Qt has gone.
bt::C_DBConnection& db()
{
    static auto* conn = new bt::C_DBConnection;
    return *conn;
}
std::unique_ptr<frmMain>& window()
{
    static auto* w = new std::unique_ptr<frmMain>;
    return *w;
}
} // namespace

int Start(const QStringList& /*arguments*/, std::FILE* /*input*/)
{
    mrv::windows::StartKit::Identify(QStringLiteral("marrowin"), 0);
    mrv::windows::StartKit::setBoxTitle(frmMain::Caption);
    mrv::windows::StartKit::LoadSkin();
    bt::C_DBConnection& conn = db();
    QString error;
    const QString file = bt::SqlConnection::defaultFile();
    if (file.isEmpty() || !conn.ADODBConnection()->open(file, &error)) {
        mrv::login::MsgError(nullptr, frmMain::Caption(),
                             text(kNoDatabase).arg(file.isEmpty() ? text(kNoPath) : file, error));
        return mrv::windows::StartKit::Ended(1, &End);
    }
    if (mrv::lang::mdl_ml::LoadLanguageShowingError(conn, frmMain::Caption()) != 0)
        return mrv::windows::StartKit::Ended(1, &End);
    bt::CGlobal::setGlobalVersion(70);
    const auto box = [](const QString& message) { mrv::login::MsgError(nullptr, frmMain::Caption(), message); };
    if (!mrv::windows::StartKit::LoadLoginSetting(conn, frmMain::Caption(), box))
        return mrv::windows::StartKit::Ended(1, &End);
    if (mrv::login::g_UsersOn) {
        mrv::login::FrmLogin login(conn);
        if (login.exec() != QDialog::Accepted && !login.authok())
            return mrv::windows::StartKit::Ended(1, &End);
    }
    window() = std::make_unique<frmMain>(conn);
    window()->show();
    return kRunning;
}

frmMain* MainWindow() { return window().get(); }

void End()
{
    window().reset();
    mrv::windows::StartKit::ReleaseStart(db());
}

} // namespace mrv::marrowin

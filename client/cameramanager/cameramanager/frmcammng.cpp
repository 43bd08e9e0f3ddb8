#include "cameramanager/frmcammng.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/ListHelpers.h"
#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/StartKit.h"

#include "CHawkridge.h"
#include "Gavrel/CGavrel.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/C_CxProfile.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QMimeData>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <stdexcept>

namespace mrv::client {

namespace cammng {
QString g_ViewMode = QStringLiteral("00");
bool g_NoDeviceTable = false;
} // namespace cammng

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

constexpr std::int32_t kListRight = 0x400000; // the object may be listed
constexpr int kImageView = 1;
constexpr int kImageSalvo = 27;
constexpr int kDevice51 = 51;
constexpr int kDevice167 = 167;

// Texts of the window that have no number of their own elsewhere.
constexpr std::int32_t kTextNewCamera = 20201;
constexpr std::int32_t kTextFrameRate = 20202;
constexpr std::int32_t kTextResolution = 20203;
constexpr std::int32_t kTextCompression = 20204;
constexpr std::int32_t kTextStream = 20205;

QHash<QString, frmcammng::Command>& commands()
{
    static QHash<QString, frmcammng::Command> table;
    return table;
}

QString text(std::int32_t number) { return GetTextOrEnglish(number); }

// What the operator reads when the database cannot be read.
constexpr std::int32_t kGroupsUnreadText = 6441;
constexpr std::int32_t kListUnreadText = 6442;

QString fmt5(std::int32_t n)
{
    // Five digits as the "00000" pattern writes them: -1 is "-00001".
    return n < 0 ? QStringLiteral("-") + QString::number(-static_cast<std::int64_t>(n)).rightJustified(5, '0')
                 : QString::number(n).rightJustified(5, '0');
}

// The lists tell kinds apart by image number: 1 a view, 27 a salvo, 51 and
// 167 a device (167: the suite's own virtual device, which has no web page),
// any other a camera. A camera model whose picture number is one of those
// keeps its picture but gets a number of its own in the list.
int cameraImage(int icon) { return icon == 1 || icon == 27 || icon == 51 || icon == 167 ? 1000 + icon : icon; }
// A device keeps the number its model gives (51, or 167 for the suite's
// virtual device); a model the device library does not know is still a
// device, never taken for a camera.
int deviceImage(int icon) { return icon == kDevice167 ? kDevice167 : kDevice51; }
QIcon viewIcon() { return mrv::windows::IconTable::icon(QStringLiteral("view"), QStringLiteral("cammng")); }
QIcon salvoIcon() { return mrv::windows::IconTable::icon(QStringLiteral("salvo")); }
QIcon deviceIcon() { return mrv::windows::IconTable::icon(QStringLiteral("iodevice")); }

bool isNumericTag(const QVariant& tag) { return tag.typeId() == QMetaType::Int; }

[[noreturn]] void failed(const C_Rcd& rcd)
{
    throw std::runtime_error(rcd.lastError().isEmpty() ? std::string("the query could not be run")
                                                       : rcd.lastError().toStdString());
}

void open(C_Rcd& rcd, const Sql& sql, mrv::brennix::C_DBConnection& db)
{
    if (rcd.OpenRcd(sql, db, 3) < 0)
        failed(rcd);
}

QString asText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A port kept as a signed 16-bit value, shown as the unsigned one.
QString portText(const QVariant& v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    if (v.isNull() || !ok)
        throw std::runtime_error("the port is not a number");
    return QString::number(static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
}

} // namespace

void frmcammng::RegisterCommand(const QString& word, Command command) { commands().insert(word, std::move(command)); }

CamManagerHooks& frmcammng::Hooks()
{
    static CamManagerHooks hooks = [] {
        CamManagerHooks h;
        h.commands = cammng::Hooks::Defaults();
        h.commands.askPassword = [](const QString& message) {
            mrv::login::frmPassword prompt(QApplication::activeWindow());
            prompt.setMsg(message);
            prompt.exec();
            return prompt.Password();
        };
        return h;
    }();
    return hooks;
}

// Captions, toolbar texts and column headers are language text numbers
// until the load translates them (Form_Load).
frmcammng::frmcammng(QWidget* parent) : ShellWindow(QStringLiteral("176"), parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);

    Tlb = new QToolBar(this);
    Tlb->setObjectName(QStringLiteral("Tlb"));
    Tlb->setIconSize(QSize(24, 24));
    Tlb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct Button {
        const char* key;
        std::int32_t caption;
    };
    const Button designed[] = {{"groups", 312}, {"new", 367}, {"delete", 315}, {"open", 317},
                               {"openall", 316}, {nullptr, 0},  {"viewmode", 368}};
    for (int i = 0; i < 7; ++i) {
        QAction* a = nullptr;
        if (!designed[i].key) {
            a = Tlb->addSeparator();
        } else {
            const QString key = QString::fromLatin1(designed[i].key);
            a = Tlb->addAction(mrv::windows::IconTable::icon(key, QStringLiteral("cammng")),
                               QString::number(designed[i].caption));
            a->setObjectName(key);
            const int position = i + 1;
            connect(a, &QAction::triggered, this, [this, position] { Tlb_ButtonClick(position); });
        }
        buttons_ << a;
    }
    buttons_[0]->setVisible(false);

    lblGrps = new QLabel(QStringLiteral("149"), this);
    lblGrps->setObjectName(QStringLiteral("lblGrps"));
    lblGrps->setAlignment(Qt::AlignCenter);
    lblGrps->setAutoFillBackground(true);
    {
        QPalette p = lblGrps->palette();
        p.setColor(QPalette::Window, p.color(QPalette::Highlight));
        p.setColor(QPalette::WindowText, Qt::black);
        lblGrps->setPalette(p);
        QFont f = lblGrps->font();
        f.setPointSizeF(9.75);
        lblGrps->setFont(f);
    }
    lblGrps->setMouseTracking(true);
    lblGrps->installEventFilter(this);

    lvwgrps = new QTreeWidget(this);
    lvwgrps->setObjectName(QStringLiteral("lvwgrps"));
    lvwgrps->setColumnCount(2);
    lvwgrps->setHeaderLabels({QStringLiteral("114"), QStringLiteral("383")});
    lvwgrps->setColumnWidth(0, 1800 / kTwipsPerPixel);
    lvwgrps->setColumnWidth(1, 800 / kTwipsPerPixel);
    lvwgrps->setRootIsDecorated(false);
    lvwgrps->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwgrps->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwgrps->setIconSize(QSize(16, 16));
    lvwgrps->setVisible(false);

    Lvw = new QStandardItemModel(this);
    Lvw->setSortRole(kSortRole);
    LvwIcons = new QListView(this);
    LvwIcons->setObjectName(QStringLiteral("LvwIcons"));
    LvwIcons->setModel(Lvw);
    LvwDetails = new QTreeView(this);
    LvwDetails->setObjectName(QStringLiteral("LvwDetails"));
    LvwDetails->setModel(Lvw);
    LvwDetails->setRootIsDecorated(false);
    LvwDetails->setUniformRowHeights(true);
    LvwDetails->setSortingEnabled(false);
    LvwDetails->header()->setSectionsClickable(true);
    connect(LvwDetails->header(), &QHeaderView::sectionClicked, this, [this](int c) { Lvw_ColumnClick(c); });
    LvwSelection = new QItemSelectionModel(Lvw, this);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(LvwIcons), static_cast<QAbstractItemView*>(LvwDetails)}) {
        QItemSelectionModel* own = v->selectionModel();
        v->setSelectionModel(LvwSelection);
        delete own;
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->viewport()->installEventFilter(this);
        v->viewport()->setMouseTracking(true);
    }
    lvwgrps->viewport()->installEventFilter(this);
    lvwgrps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LvwDetails->setVisible(false);
    LvwIcons->setVisible(true);
    setColumns({QStringLiteral("114"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("145"),
                QStringLiteral("859")});

    m_PUM = new PopupMenu(this);
    m_PUM->setOwner(this);
    connect(m_PUM, &PopupMenu::Click, this, [this](int n) { RunMenuCommand(n); });

    // The designed size is the window's outer size: the frame it is docked
    // in (the base docks it at its own default size) gets it.
    frameWindow()->resize(9225 / kTwipsPerPixel, 6930 / kTwipsPerPixel);
}

frmcammng::~frmcammng() = default;

// ---------------------------------------------------------------- loading

void frmcammng::Refresh(mrv::brennix::C_DBConnection& connection)
{
    db_ = &connection;
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
        return;
    }
    FillCamGroups(false);
}

void frmcammng::Form_Load()
{
    BuildMenus();
    if (mrv::brennix::CGlobal::version() < 70)
        setColumns({text(114), text(102), text(103), text(145), text(kTextFrameRate), text(kTextResolution),
                    text(kTextCompression), text(kTextStream)});
    // The picture of the programs' folder, wherever the program was started.
    const QString background = mrv::windows::StartKit::ProgramFile(QStringLiteral("app00.dat"));
    mrv::client::mdl_lvback::SetListBackground(LvwIcons, background);
    mrv::client::mdl_lvback::SetListBackground(LvwDetails, background);
    mrv::lang::mdl_ml::TranslateForm(this);
    // What other windows posted runs once before the lists fill: they may
    // repaint, or finish what the new lists should show.
    QCoreApplication::processEvents();
    RenameDefaultProfiles();
    FillCamGroups(true);
    QString& mode = cammng::g_ViewMode;
    const bool twoDigits = mode.size() == 2 && mode[0].isDigit() && mode[1].isDigit();
    if (twoDigits) {
        const bool captionFirst = mode[0] == QLatin1Char('0');
        ShowGroups();
        if (captionFirst)
            lblGrps->setText(text(149));
        const QChar m = mode[1];
        if (m == QLatin1Char('0'))
            SetViewIcons();
        else if (m == QLatin1Char('1'))
            SetViewList();
        else if (m == QLatin1Char('2'))
            SetViewDetails();
    } else {
        SetViewDetails();
    }
}

void frmcammng::RenameDefaultProfiles()
{
    // The default profiles are stored under a marker name and shown under
    // the default name of the user's language.
    modCxProfiles::RenameDefaultProfiles(*db_, text(459));
}

void frmcammng::ShowGroups()
{
    lvwgrps->setVisible(true);
    buttons_[0]->setVisible(false);
    if (QTreeWidgetItem* sel = GrpsSelectedItem())
        lblGrps->setText(sel->text(0));
    if (m_CurGrp == -1 && lvwgrps->topLevelItemCount() > 0)
        FillCamList(lvwgrps->topLevelItem(0), false);
    QString& mode = cammng::g_ViewMode;
    if (mode.isEmpty())
        mode = QStringLiteral("1");
    else
        mode[0] = QLatin1Char('1');
    LayoutWindow();
}

QString frmcammng::UserName() { return mrv::login::g_UserName; }

bool frmcammng::UsersOn() { return mrv::login::g_UsersOn; }

namespace {
bool isRoot() { return !mrv::login::g_UsersOn || mrv::login::CurrentUserIsRoot(); }
} // namespace

std::int32_t frmcammng::UserRights() const
{
    // Read at each fill: a change of the user's rights counts from the next
    // fill on, not from the next start.
    if (db_) {
        C_Rcd r;
        if (r.OpenRcd(Sql("select rtm from sc where cod=?") << UserName(), *db_, 3) == 0 && !r.RECEOF()) {
            const QVariant v = r.Values(0);
            if (!v.isNull())
                return v.toInt();
        }
    }
    return mrv::login::g_UserPrivs;
}

void frmcammng::WriteUserLog(std::int32_t id, const QString& t) const
{
    if (Hooks().commands.writeUserLog)
        Hooks().commands.writeUserLog(id, t);
}

bool frmcammng::listPrivAllows(QHash<QString, std::int32_t>& cache, const QString& code, const QVariant& rowPriv,
                               std::int32_t rights) const
{
    // Every fill takes the word the database holds now: a right taken away
    // counts from the next fill, not from the next start.
    std::int32_t word = 0;
    if (mrv::brennix::CGlobal::version() >= 70)
        word = rowPriv.isNull() || !rowPriv.isValid() ? rights : rowPriv.toInt();
    else
        word = rights | kListRight;
    cache.insert(code, word);
    return (word & kListRight) != 0;
}

void frmcammng::FillCamGroups(bool dontLoad)
{
    const QString remembered = [this] {
        QTreeWidgetItem* sel = GrpsSelectedItem();
        return sel ? sel->data(0, kTagRole).toString() : QStringLiteral("32767");
    }();
    if (!db_) {
        lvwgrps->clear();
        m_ListKey.clear();
        m_New = false;
        return;
    }
    const std::int16_t version = mrv::brennix::CGlobal::version();
    const bool root = isRoot();
    // The entries are read whole before the list changes: a database that
    // cannot be read leaves the list as it was (with "General"), not empty.
    QList<QTreeWidgetItem*> rows;
    QHash<QString, std::int32_t> vrPrivs, salvoPrivs;
    try {
        C_Rcd rcd;
        const std::int32_t rights = root ? 0 : UserRights();
        Sql q = version > 69 && !root
                    ? (Sql("select vr.cod,vr.nm,rgnm.nm,objpriv.priv from (vr inner join rgnm on rgnm.cod=vr.rgn) "
                           "left join objpriv on (objpriv.idObj=vr.cod and objpriv.objType=3 and objpriv.usr=?) "
                           "order by vr.nm")
                       << UserName())
                    : Sql("select vr.cod,vr.nm,rgnm.nm from vr,rgnm where rgnm.cod=vr.rgn order by vr.nm");
        open(rcd, q, *db_);
        // Without any view there is no salvo to list either.
        const bool anyView = !rcd.RECEOF();
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const QString code = rcd.Values(0).toString();
            if (!root && !listPrivAllows(vrPrivs, code, version > 69 ? rcd.Values(3) : QVariant(), rights))
                continue;
            auto* it = new QTreeWidgetItem(QStringList{asText(rcd.Values(1)), asText(rcd.Values(2))});
            it->setData(0, kTagRole, rcd.Values(0).toInt());
            it->setData(0, kImageRole, kImageView);
            it->setIcon(0, viewIcon());
            rows << it;
        }
        rcd.CloseRcd();
        if (anyView)
            rows << ReadSalvos(rights, salvoPrivs);
    } catch (const std::exception&) {
        qDeleteAll(rows);
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), text(kGroupsUnreadText),
                                        QMessageBox::Ok);
        m_New = false;
        return;
    }
    lvwgrps->clear();
    m_ListKey.clear();
    m_VrPrivs.insert(vrPrivs);
    m_SalvoPrivs.insert(salvoPrivs);
    auto* general = new QTreeWidgetItem(lvwgrps, {QStringLiteral("General"), QString()});
    general->setData(0, kTagRole, -1);
    general->setData(0, kImageRole, kImageView);
    general->setIcon(0, viewIcon());
    lvwgrps->addTopLevelItems(rows);

    QTreeWidgetItem* found = nullptr;
    if (remembered != QLatin1String("32767"))
        for (int i = 0; i < lvwgrps->topLevelItemCount() && !found; ++i)
            if (lvwgrps->topLevelItem(i)->data(0, kTagRole).toString() == remembered)
                found = lvwgrps->topLevelItem(i);
    if (!found)
        found = general;
    lvwgrps->setCurrentItem(found);
    if (dontLoad)
        m_CurGrp = isNumericTag(found->data(0, kTagRole)) ? static_cast<std::int16_t>(found->data(0, kTagRole).toInt())
                                                         : std::int16_t(-1);
    else
        FillCamList(found, false);
    m_New = false;
}

QList<QTreeWidgetItem*> frmcammng::ReadSalvos(std::int32_t rights, QHash<QString, std::int32_t>& privs)
{
    const bool root = isRoot();
    const bool joined = mrv::brennix::CGlobal::version() > 69 && !root;
    C_Rcd rcd;
    Sql q = joined ? (Sql("select cod,nm,tm,rs,objpriv.priv from grpvr left join objpriv on "
                          "(objpriv.idObj=grpvr.cod and objpriv.objType=4 and objpriv.usr=?)")
                      << UserName())
                   : Sql("select cod, nm, tm, rs from grpvr ");
    open(rcd, q, *db_);
    QList<QTreeWidgetItem*> rows;
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        const QString code = rcd.Values(0).toString();
        if (!root && !listPrivAllows(privs, code, joined ? rcd.Values(4) : QVariant(), rights))
            continue;
        auto* it = new QTreeWidgetItem(QStringList{asText(rcd.Values(1)), QString()});
        it->setData(0, kTagRole, QStringLiteral("GRP") + code);
        it->setData(0, kImageRole, kImageSalvo);
        it->setIcon(0, salvoIcon());
        rows << it;
    }
    return rows;
}

void frmcammng::setColumns(const QStringList& headers)
{
    Lvw->setColumnCount(static_cast<int>(headers.size()));
    Lvw->setHorizontalHeaderLabels(headers);
    columnTags_ = QStringList(headers.size(), QString());
    if (columnTags_.size() > 2)
        columnTags_[2] = QStringLiteral("00000|#|5");
    for (int c = 0; c < headers.size(); ++c)
        LvwDetails->setColumnWidth(c, 1440 / kTwipsPerPixel);
}

void frmcammng::addColumn(const QString& header, int widthTw, const QString& tag)
{
    const int c = Lvw->columnCount();
    Lvw->setColumnCount(c + 1);
    Lvw->setHorizontalHeaderItem(c, new QStandardItem(header));
    LvwDetails->setColumnWidth(c, widthTw / kTwipsPerPixel);
    columnTags_ << tag;
}

QStringList frmcammng::LvwHeaders() const
{
    QStringList out;
    for (int c = 0; c < Lvw->columnCount(); ++c)
        out << (Lvw->horizontalHeaderItem(c) ? Lvw->horizontalHeaderItem(c)->text() : QString());
    return out;
}

std::int16_t frmcammng::FillCamList(QTreeWidgetItem* entry, bool checkOnly)
{
    if (!entry)
        return 0;
    const QVariant tag = entry->data(0, kTagRole);
    const bool first = lvwgrps->indexOfTopLevelItem(entry) == 0;
    if (!isNumericTag(tag)) {
        std::int16_t result = -1;
        if (tag.toString().trimmed().left(3) == QLatin1String("GRP"))
            result = FillSalvoViews(entry, checkOnly);
        buttons_[3]->setEnabled(true);
        buttons_[4]->setEnabled(false);
        if (LvwCount() > 0)
            LvwSelect(0);
        return result;
    }
    const auto code = static_cast<std::int16_t>(tag.toInt());
    const QString key = QStringLiteral("GROUP") + fmt5(code);
    if (m_ListKey == key) {
        m_CurGrp = code;
        return -1;
    }
    if (!db_)
        return 0;
    const std::int16_t version = mrv::brennix::CGlobal::version();
    const bool root = isRoot();
    const bool modern = version > 69;
    std::int16_t result = 0;
    bool ok = false;
    try {
        if (UsersOn() && !root && !first) {
            C_Rcd pw;
            open(pw, Sql("select rs,nm from vr where cod=?") << code, *db_);
            if (!pw.RECEOF()) {
                const QString rs = asText(pw.Values(0));
                const QString nm = asText(pw.Values(1));
                pw.CloseRcd();
                if (!rs.isEmpty()) {
                    const QString unlock = QStringLiteral("G") + QString::number(code) + QLatin1Char('#') + rs;
                    if (!IsUnlocked(unlock)) {
                        const QString typed = Hooks().commands.askPassword ? Hooks().commands.askPassword(nm) : QString();
                        if (!cammng::SamePassword(typed, rs)) {
                            if (m_ViewPwdFails < 2)
                                ++m_ViewPwdFails;
                            else
                                WriteUserLog(5066, text(640) + QLatin1Char('\t') + entry->text(0));
                            return 0;
                        }
                        m_ViewPwdFails = 0;
                        AddUnlocked(unlock);
                    }
                }
            }
        }
        if (checkOnly)
            return -1;

        const QString& mode = cammng::g_ViewMode;
        lblGrps->setText(!mode.isEmpty() && mode[0] == QLatin1Char('0') && first ? text(149)
                         : GrpsSelectedItem()                                     ? GrpsSelectedItem()->text(0)
                                                                                  : entry->text(0));
        LvwIcons->setUpdatesEnabled(false);
        LvwDetails->setUpdatesEnabled(false);
        Lvw->removeRows(0, Lvw->rowCount());
        m_CurGrp = code;
        sortColumn_ = -1;

        const int withPos = modern ? 6 : 9;
        if (Lvw->columnCount() == withPos && m_CurGrp < 0) {
            Lvw->setColumnCount(withPos - 1);
            columnTags_.removeLast();
        } else if (Lvw->columnCount() == withPos - 1 && m_CurGrp >= 0) {
            addColumn(text(385), 800, QStringLiteral("00000|#|5"));
        }
        if (!lvwgrps->isHidden())
            buttons_[0]->setEnabled(true);

        const std::int32_t rights = root ? 0 : UserRights();
        const QString cameraColumns =
            QStringLiteral("ref.cod,ref.nm,ref.ip,ref.port,ref.mdl,ref.brnd,cxprofiles.Nm,0,0,0,ref.flags");
        Sql q;
        if (code < 0 && modern && root)
            q = Sql(QStringLiteral("select %1 from ref,cxprofiles where (ref.cod>=0 and cxprofiles.id=0 and "
                                   "cxprofiles.camid=ref.cod) order by ref.nm asc")
                        .arg(cameraColumns));
        else if (code < 0 && modern)
            q = Sql(QStringLiteral("select %1,objpriv.priv from (ref inner join cxprofiles on "
                                   "ref.cod=cxprofiles.camid) left join objpriv on (ref.cod=objpriv.idObj and "
                                   "objpriv.objType=1 and objpriv.usr=?) where cxprofiles.id=0 and ref.cod>=0 "
                                   "order by ref.nm asc")
                        .arg(cameraColumns))
                << UserName();
        else if (code < 0)
            q = Sql("select cod,nm,ip,port,mdl,brnd,fs,qu,comp,stream,flags from ref where cod>=0 order by nm asc");
        else if (modern)
            q = Sql("select vrcam.ccam,ref.nm,ref.ip,ref.port,ref.mdl,ref.brnd,cxprofiles.Nm,0,0,0,vrcam.tm,ref.flags "
                    "from vrcam,ref,cxprofiles where (vrcam.ccam>=0 and vrcam.cvr=? and ref.cod=vrcam.ccam and "
                    "cxprofiles.id=vrcam.profileid and cxprofiles.camid=ref.cod) order by ref.nm asc")
                << code;
        else
            q = Sql("select vrcam.ccam,ref.nm,ref.ip,ref.port,ref.mdl,ref.brnd,vrcam.fs,vrcam.qu,vrcam.comp,"
                    "vrcam.stream,vrcam.tm,ref.flags from vrcam,ref where vrcam.ccam>=0 and vrcam.cvr=? and "
                    "ref.cod=vrcam.ccam order by ref.nm asc")
                << code;
        const bool privColumn = code < 0 && modern && !root;
        C_Rcd rcd;
        open(rcd, q, *db_);
        mrv::hawkridge::CHawkridge model;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            model.setBrand(rcd.Values(5).toString().toUpper().toStdString());
            model.setModel(rcd.Values(4).toString().toStdString());
            model.LoadProperties();
            const int icon = model.IconNumber();
            const int image = cameraImage(icon);
            const QString codeText = rcd.Values(0).toString();
            if (!root && code < 0 && !listPrivAllows(m_CamPrivs, codeText, privColumn ? rcd.Values(11) : QVariant(), rights))
                continue;
            // The cells first: a value that does not convert ends the load
            // before the row exists.
            QStringList cells{asText(rcd.Values(1)), asText(rcd.Values(2)), portText(rcd.Values(3)),
                              asText(rcd.Values(4)), asText(rcd.Values(6))};
            if (modern) {
                if (code >= 0) {
                    if (rcd.Values(10).isNull())
                        throw std::runtime_error("a camera of the view has no position");
                    cells << rcd.Values(10).toString();
                }
            } else {
                const int flags = rcd.Values(code < 0 ? 10 : 11).toInt();
                const auto standard = static_cast<std::uint8_t>((flags & 2) ? 1 : 0);
                const auto res = static_cast<std::uint8_t>(rcd.Values(7).toInt());
                QString resText;
                if (auto cam = modICCTools::NewCam(rcd.Values(5).toString().toUpper())) {
                    cam->setModel(rcd.Values(4).toString());
                    cam->LoadCfgFromDb();
                    QString name = cam->GetResName(res, standard);
                    if (name.startsWith(QLatin1Char('#')))
                        name = text(name.mid(1).toInt());
                    resText = name + QStringLiteral(" (") + cam->GetRes(res, standard) + QLatin1Char(')');
                }
                cells << resText << asText(rcd.Values(8));
                const auto s = static_cast<std::uint8_t>(rcd.Values(9).toInt());
                cells << (model.Encoders() >= 2 && s != 0
                              ? QLatin1Char('#') + QString::number(((s >> 4) & 15) + 1) + QLatin1Char(' ') +
                                    modStreamTypes::StreamTypeName(s & 15)
                              : modStreamTypes::StreamTypeName(s));
                if (code >= 0)
                    cells << rcd.Values(10).toString();
            }
            QList<QStandardItem*> row;
            auto* item = new QStandardItem(frmCamIcons::instance().Icon(icon), cells.first());
            item->setData(rcd.Values(0).toInt(), kTagRole);
            item->setData(image, kImageRole);
            row << item;
            for (qsizetype c = 1; c < cells.size(); ++c)
                row << new QStandardItem(cells[c]);
            while (row.size() < Lvw->columnCount())
                row << new QStandardItem;
            Lvw->appendRow(row);
        }
        rcd.CloseRcd();

        if (!cammng::g_NoDeviceTable) {
            Sql d;
            if (code >= 0)
                d = Sql("select netzemb.cod,nm,ip,port,mdl,brnd from vrcam,netzemb where vrcam.ccam<0 and vrcam.cvr=? "
                        "and vrcam.ccam=(-1)*netzemb.cod-1")
                    << code;
            else if (!modern || root)
                d = Sql("select cod,nm,ip,port,mdl,brnd from netzemb where cod>=0 order by nm asc");
            else
                d = Sql("select cod,nm,ip,port,mdl,brnd,objpriv.priv from netzemb left join objpriv on "
                        "(netzemb.cod=objpriv.idObj and objpriv.objType=2 and objpriv.usr=?) where cod>=0 "
                        "order by nm asc")
                    << UserName();
            C_Rcd dev;
            if (dev.OpenRcd(d, *db_, 3) < 0) {
                // Only a database without the device table stops the listing of
                // devices for the run; any other failure is an error of this load.
                C_Rcd probe;
                if (probe.OpenRcd(Sql("select cod from netzemb where 1=0"), *db_, 3) < 0 &&
                    probe.lastError().contains(QLatin1String("no such table"), Qt::CaseInsensitive)) {
                    cammng::g_NoDeviceTable = true;
                    m_PUM->LoadMenu(QStringLiteral("NEW"));
                    m_PUM->EnableItem(QStringLiteral("NewZEMB"), false);
                    m_PUM->StoreMenu(QStringLiteral("NEW"));
                } else {
                    failed(dev);
                }
            } else {
                mrv::gavrel::CGavrel props;
                const bool devPriv = code < 0 && modern && !root;
                for (; !dev.RECEOF(); dev.MoveNext()) {
                    const QString codeText = dev.Values(0).toString();
                    if (!root && code < 0 &&
                        !listPrivAllows(m_DevPrivs, codeText, devPriv ? dev.Values(6) : QVariant(), rights))
                        continue;
                    props.setBrand(dev.Values(5).toString().toUpper().toStdString());
                    props.setModel(dev.Values(4).toString().toStdString());
                    props.LoadProperties();
                    const int image = deviceImage(props.IconNumber());
                    const QString port = portText(dev.Values(3));
                    QList<QStandardItem*> row;
                    auto* item = new QStandardItem(deviceIcon(), asText(dev.Values(1)));
                    item->setData(dev.Values(0).toInt(), kTagRole);
                    item->setData(image, kImageRole);
                    row << item << new QStandardItem(asText(dev.Values(2))) << new QStandardItem(port)
                        << new QStandardItem(asText(dev.Values(4)));
                    while (row.size() < Lvw->columnCount())
                        row << new QStandardItem;
                    Lvw->appendRow(row);
                }
            }
        }
        result = -1;
        ok = true;
    } catch (const std::exception&) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        text(kListUnreadText).arg(entry->text(0)), QMessageBox::Ok);
    }
    // A failed load keeps no key, so that selecting the entry again tries
    // the load again.
    m_ListKey = ok ? key : QString();
    buttons_[3]->setEnabled(m_CurGrp >= 0);
    buttons_[4]->setEnabled(true);
    LvwIcons->setUpdatesEnabled(true);
    LvwDetails->setUpdatesEnabled(true);
    if (LvwIcons->viewMode() == QListView::IconMode || viewMode_ == 1)
        LvwIcons->doItemsLayout();
    if (LvwCount() > 0)
        LvwSelect(0);
    return result;
}

std::int16_t frmcammng::FillSalvoViews(QTreeWidgetItem* entry, bool checkOnly)
{
    if (!entry || !db_)
        return 0;
    const QString tag = entry->data(0, kTagRole).toString();
    const QString codeText = tag.mid(3);
    const bool first = lvwgrps->indexOfTopLevelItem(entry) == 0;
    const bool root = isRoot();
    try {
        if (UsersOn() && !root && !first) {
            C_Rcd pw;
            open(pw, Sql("select rs,nm from grpvr where cod=?") << codeText.toInt(), *db_);
            if (!pw.RECEOF()) {
                const QString rs = asText(pw.Values(0));
                const QString nm = asText(pw.Values(1));
                pw.CloseRcd();
                if (!rs.isEmpty()) {
                    const QString unlock = QStringLiteral("S") + tag + QLatin1Char('#') + rs;
                    if (!IsUnlocked(unlock)) {
                        const QString typed = Hooks().commands.askPassword ? Hooks().commands.askPassword(nm) : QString();
                        if (!cammng::SamePassword(typed, rs))
                            return 0;
                        AddUnlocked(unlock);
                    }
                }
            }
        }
        if (checkOnly)
            return -1;
        lblGrps->setText(GrpsSelectedItem() ? GrpsSelectedItem()->text(0) : entry->text(0));
        Lvw->removeRows(0, Lvw->rowCount());
        m_CurSalvo = static_cast<std::int16_t>(codeText.toInt());
        sortColumn_ = -1;
        const bool modern = mrv::brennix::CGlobal::version() > 69;
        // A view of the salvo that the groups list has not read yet (made by
        // another program since) gets its right here rather than failing the
        // whole salvo.
        Sql q = modern && !root
                    ? (Sql("select vr.cod,vr.nm,objgrpvr.codgrp,objgrpvr.codvr,objpriv.priv from (vr inner join "
                           "objgrpvr on vr.cod=objgrpvr.codvr) left join objpriv on (objpriv.idObj=vr.cod and "
                           "objpriv.objType=3 and objpriv.usr=?) where objgrpvr.codgrp=?")
                       << UserName() << m_CurSalvo)
                    : (Sql("select vr.cod,vr.nm, objgrpvr.codgrp, objgrpvr.codvr from vr, objgrpvr where "
                           "objgrpvr.codgrp = ? and vr.cod = objgrpvr.codvr ")
                       << m_CurSalvo);
        const std::int32_t rights = root ? 0 : UserRights();
        C_Rcd rcd;
        open(rcd, q, *db_);
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const QString view = rcd.Values(0).toString();
            if (!root && !listPrivAllows(m_VrPrivs, view, modern ? rcd.Values(4) : QVariant(), rights))
                continue;
            auto* item = new QStandardItem(viewIcon(), asText(rcd.Values(1)));
            item->setData(rcd.Values(0).toInt(), kTagRole);
            item->setData(kImageView, kImageRole);
            QList<QStandardItem*> row{item};
            while (row.size() < Lvw->columnCount())
                row << new QStandardItem;
            Lvw->appendRow(row);
        }
    } catch (const std::exception&) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        text(kListUnreadText).arg(entry->text(0)), QMessageBox::Ok);
    }
    m_ListKey = QStringLiteral("SALVO") + fmt5(codeText.toInt());
    buttons_[3]->setEnabled(m_CurSalvo >= 0);
    if (!LvwIcons->isHidden())
        LvwIcons->doItemsLayout();
    return -1;
}

// ------------------------------------------------------------ unlock list

bool frmcammng::IsUnlocked(const QString& key) { return cammng::IsUnlocked(key); }

void frmcammng::AddUnlocked(const QString& key) { cammng::AddUnlocked(key); }

bool frmcammng::CamAccessCheck(std::int32_t code, const QString& itemText, std::int16_t& fails, bool popup)
{
    if (isRoot() || !db_)
        return true;
    const cammng::Access access = cammng::CheckAccess(*db_, cammng::User::Current(*db_), QLatin1Char('C'),
                                                      static_cast<std::int16_t>(code), Hooks().commands, popup);
    switch (access) {
    case cammng::Access::Open:
        return true;
    case cammng::Access::Accepted:
        fails = 0;
        return true;
    case cammng::Access::Refused:
        cammng::CountRefusal(fails, Hooks().commands, text(144) + QLatin1Char('\t') + itemText);
        return false;
    case cammng::Access::Missing:
        break;
    }
    return false;
}

// ------------------------------------------------------------- list items

int frmcammng::LvwCount() const { return Lvw->rowCount(); }

QStandardItem* frmcammng::LvwItem(int row) const { return Lvw->item(row, 0); }

QStandardItem* frmcammng::LvwSelectedItem() const
{
    const QModelIndex current = LvwSelection->currentIndex();
    if (current.isValid() && LvwSelection->isRowSelected(current.row(), QModelIndex()))
        return Lvw->item(current.row(), 0);
    const QList<QStandardItem*> all = LvwSelectedItems();
    return all.isEmpty() ? nullptr : all.first();
}

QList<QStandardItem*> frmcammng::LvwSelectedItems() const
{
    QList<QStandardItem*> out;
    for (int r = 0; r < Lvw->rowCount(); ++r)
        if (LvwSelection->isRowSelected(r, QModelIndex()) || LvwSelection->isSelected(Lvw->index(r, 0)))
            out << Lvw->item(r, 0);
    return out;
}

void frmcammng::LvwSelect(int row, bool only)
{
    const QModelIndex index = Lvw->index(row, 0);
    if (!index.isValid())
        return;
    const auto flags = (only ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                       QItemSelectionModel::Rows;
    LvwSelection->setCurrentIndex(index, flags);
}

QVariant frmcammng::ItemTag(const QStandardItem* item) { return item ? item->data(kTagRole) : QVariant(); }

int frmcammng::ItemImage(const QStandardItem* item) { return item ? item->data(kImageRole).toInt() : 0; }

QTreeWidgetItem* frmcammng::GrpsSelectedItem() const
{
    QTreeWidgetItem* current = lvwgrps->currentItem();
    if (current && current->isSelected())
        return current;
    const auto sel = lvwgrps->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

std::int32_t frmcammng::ContentCode() const { return m_ListKey.mid(5).toInt(); }

QAction* frmcammng::TlbButton(int position) const
{
    return position >= 1 && position <= buttons_.size() ? buttons_[position - 1] : nullptr;
}

void frmcammng::Lvw_ColumnClick(int column)
{
    if (column == sortColumn_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortColumn_ = column;
        sortDescending_ = false;
    }
    const QString tag = column < columnTags_.size() ? columnTags_[column] : QString();
    for (int r = 0; r < Lvw->rowCount(); ++r) {
        QStandardItem* it = Lvw->item(r, column);
        if (!it)
            continue;
        // A numeric column sorts by value, negative numbers first; any other
        // by its text without regard to case.
        bool ok = false;
        const double v = it->text().toDouble(&ok);
        if (!tag.isEmpty())
            it->setData(ok ? v : -1e300, kSortRole);
        else
            it->setData(it->text().toLower(), kSortRole);
    }
    Lvw->sort(column, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void frmcammng::Lvw_ItemClick()
{
    QStandardItem* item = LvwSelectedItem();
    if (!item || ItemImage(item) == kImageView)
        return;
    m_SelObj = ItemTag(item).toInt();
}

void frmcammng::Lvw_DblClick()
{
    QStandardItem* item = LvwSelectedItem();
    if (!item || !db_)
        return;
    if (ItemImage(item) == kImageView) {
        // A view of the salvo shown: enter it as if chosen on the left.
        for (int i = 0; i < lvwgrps->topLevelItemCount(); ++i) {
            QTreeWidgetItem* e = lvwgrps->topLevelItem(i);
            if (isNumericTag(e->data(0, kTagRole)) && e->data(0, kTagRole).toInt() == ItemTag(item).toInt()) {
                lvwgrps->setCurrentItem(e);
                FillCamList(e, false);
                return;
            }
        }
        return;
    }
    cammng::OpenItem(*db_, cammng::User::Current(*db_), CommandHooks(), AsListItem(item), m_OpenPwdFails);
}

cammng::ListItem frmcammng::AsListItem(const QStandardItem* item)
{
    if (!item)
        return {};
    return {static_cast<std::int16_t>(ItemTag(item).toInt()), item->text(), ItemImage(item)};
}

QList<cammng::ListItem> frmcammng::SelectedListItems() const
{
    QList<cammng::ListItem> out;
    for (const QStandardItem* item : LvwSelectedItems())
        out << AsListItem(item);
    return out;
}

cammng::Hooks frmcammng::CommandHooks()
{
    cammng::Hooks hooks = Hooks().commands;
    QPointer<frmcammng> self(this);
    hooks.refill = [self] {
        if (self)
            self->FillCamGroups(false);
    };
    if (!hooks.restoreWindow)
        hooks.restoreWindow = [self] {
            if (self && self->WindowState() == 2)
                self->setWindowState(0);
        };
    return hooks;
}

void frmcammng::startDrag(bool fromCamList)
{
    cammng::ListItem item;
    cammng::DragKind kind = cammng::DragKind::Camera;
    if (fromCamList) {
        QStandardItem* it = LvwSelectedItem();
        if (!it)
            return;
        item = AsListItem(it);
        if (ItemImage(it) == kImageView)
            kind = cammng::DragKind::View;
    } else {
        QTreeWidgetItem* e = GrpsSelectedItem();
        // A salvo's tag is no number: salvos are not dragged.
        if (!e || !isNumericTag(e->data(0, kTagRole)) || e->data(0, kTagRole).toInt() < 0)
            return;
        item = {static_cast<std::int16_t>(e->data(0, kTagRole).toInt()), e->text(0), kImageView};
        kind = cammng::DragKind::View;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(cammng::DragData(kind, item));
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    m_DragArmed = false;
    m_DragStarted = false;
}

// -------------------------------------------------------------- view modes

void frmcammng::applyViewMode(int mode)
{
    static const char* keys[] = {"ViewIcons", "ViewList", "ViewDetails"};
    m_PUM->LoadMenu(QStringLiteral("VIEW"));
    for (int i = 0; i < 3; ++i)
        m_PUM->CheckItem(QString::fromLatin1(keys[i]), i == mode);
    m_PUM->StoreMenu(QStringLiteral("VIEW"));
    viewMode_ = mode;
    if (mode == 2) {
        LvwIcons->setVisible(false);
        LvwDetails->setVisible(true);
        LvwDetails->setDragEnabled(false);
    } else {
        LvwDetails->setVisible(false);
        LvwIcons->setVisible(true);
        LvwIcons->setViewMode(mode == 0 ? QListView::IconMode : QListView::ListMode);
        LvwIcons->setIconSize(mode == 0 ? QSize(32, 32) : QSize(16, 16));
        LvwIcons->setFlow(mode == 0 ? QListView::LeftToRight : QListView::TopToBottom);
        LvwIcons->setWrapping(true);
        LvwIcons->setResizeMode(QListView::Adjust);
        LvwIcons->setMovement(QListView::Static);
        LvwIcons->setWordWrap(mode == 0);
        LvwIcons->setGridSize(mode == 0 ? QSize(96, 64) : QSize());
        LvwIcons->doItemsLayout();
    }
    QString& vm = cammng::g_ViewMode;
    if (vm.size() < 2)
        vm = vm.leftJustified(2, QLatin1Char('0'));
    vm[1] = QChar(QLatin1Char('0' + mode));
    if (isVisible()) {
        static const std::int32_t names[] = {359, 360, 361};
        WriteUserLog(5072, text(368) + QLatin1Char(' ') + text(names[mode]));
    }
    LayoutWindow();
}

void frmcammng::SetViewIcons() { applyViewMode(0); }
void frmcammng::SetViewList() { applyViewMode(1); }
void frmcammng::SetViewDetails() { applyViewMode(2); }

// ------------------------------------------------------------------ menus

void frmcammng::BuildMenus()
{
    // Menu pictures by index, as the items name them.
    static const char* pictures[] = {"newcam",  "newvirtualcam", "newview", "newsalvo",  "newdevice", "viewicons",
                                     "viewlist", "viewdetails",  "copy",    "cut",       "delete",    "paste",
                                     "properties", "webpage",   "",        "properties", "",          "",
                                     "",         "",             "",        "",          "profile",   "mxpeg",
                                     "mjpeg",    "mpeg4",        "h264"};
    QList<QIcon> images;
    for (const char* name : pictures)
        images << (*name ? mrv::windows::IconTable::icon(QString::fromLatin1(name), QStringLiteral("cammng")) : QIcon());
    m_PUM->setImageList(images);

    struct Entry {
        std::int32_t caption; // 0: literal
        const char* literal;
        int image;
        const char* key;
    };
    auto build = [this](const QString& name, std::initializer_list<Entry> entries) {
        m_PUM->Clear();
        for (const Entry& e : entries) {
            if (!e.key && !e.caption && !e.literal)
                continue;
            const QString caption = e.caption ? text(e.caption) : QString::fromUtf8(e.literal);
            m_PUM->AddItem(caption, QString(), 0, 0, e.image, false, true, QString::fromLatin1(e.key ? e.key : ""));
        }
        m_PUM->StoreMenu(name);
    };
    const Entry sep{0, "-", -1, ""};
    build("CAMERA", {{0, "Video", 23, "CamVideos"},
                     {546, nullptr, 22, "CamProfiles"},
                     {363, nullptr, 8, "CamCopy"},
                     {364, nullptr, 9, "CamCut"},
                     {365, nullptr, 11, "CamPaste"},
                     {353, nullptr, 10, "CamDelete"},
                     sep,
                     {272, nullptr, 15, "Hawkridge"},
                     {366, nullptr, 12, "HawkridgeGen"},
                     {422, nullptr, 13, "CamOpenPage"}});
    build("DEVICE", {{363, nullptr, 8, "DevCopy"},
                     {364, nullptr, 9, "DevCut"},
                     {353, nullptr, 10, "DevDelete"},
                     sep,
                     {366, nullptr, 12, "DevPropsGen"},
                     {422, nullptr, 13, "DevOpenPage"}});
    build("GROUPLVW", {{365, nullptr, 11, "CamPaste"}});
    build("SALVOLVW", {{365, nullptr, 11, "GroupPaste"}});
    build("GROUP", {{363, nullptr, 8, "GroupCopy"},
                    {365, nullptr, 11, "GroupPaste"},
                    {353, nullptr, 10, "GroupDelete"},
                    sep,
                    {272, nullptr, 12, "GroupProps"}});
    build("SALVO", {{353, nullptr, 10, "SalvoDelete"}, sep, {272, nullptr, 12, "SalvoProps"}});
    const bool virtualCams = mrv::brennix::CGlobal::version() >= 50;
    m_PUM->Clear();
    m_PUM->AddItem(text(kTextNewCamera), QString(), 0, 0, 0, false, true, QStringLiteral("NewCam"));
    if (virtualCams)
        m_PUM->AddItem(text(839), QString(), 0, 0, 1, false, true, QStringLiteral("NewVirtualCam"));
    m_PUM->AddItem(text(167), QString(), 0, 0, 2, false, true, QStringLiteral("NewGroup"));
    m_PUM->AddItem(text(515), QString(), 0, 0, 3, false, true, QStringLiteral("NewSalvo"));
    m_PUM->AddItem(QStringLiteral("-"), QString(), 0, 0, -1, false, true, QString());
    m_PUM->AddItem(text(647), QString(), 0, 0, 4, false, !cammng::g_NoDeviceTable, QStringLiteral("NewZEMB"));
    m_PUM->StoreMenu(QStringLiteral("NEW"));
    build("VIEW", {{359, nullptr, 5, "ViewIcons"}, {360, nullptr, 6, "ViewList"}, {361, nullptr, 7, "ViewDetails"}});
    m_PUM->LoadMenu(QStringLiteral("VIEW"));
    m_PUM->CheckItem(QStringLiteral("ViewIcons"), true);
    m_PUM->StoreMenu(QStringLiteral("VIEW"));
}

void frmcammng::fillStreamMenu(std::int32_t code, bool withProfiles)
{
    mrv::brennix::C_DBCam cam;
    cam.setDBConn(db_);
    if (cam.LoadCamera(static_cast<std::int16_t>(code)) != 0)
        return;
    if (withProfiles) {
        const int parent = m_PUM->FindItem(QStringLiteral("CamProfiles"));
        if (parent >= 1)
            for (int p = 1; p <= cam.CxProfilesCll().Count(); ++p)
                m_PUM->AddItem(cam.CxProfilesCll().Item(p)->Nm, QString(), 0, parent, 22, false, true,
                               QStringLiteral("CamProfile#") + QString::number(p).rightJustified(4, QLatin1Char('0')));
    }
    const mrv::hawkridge::CHawkridge& h = cam.Hawkridge();
    const int parent = m_PUM->FindItem(QStringLiteral("CamVideos"));
    if (parent < 1)
        return;
    struct Codec {
        bool offered;
        int image;
        int unicast, multicast;
        const char *uc, *mc;
        std::int32_t capabilities;
        bool perEncoder;
    };
    constexpr std::int32_t kMultiEncoder = 8;
    const Codec codecs[] = {
        {h.HasMJPEG(), 24, 0, -1, "MJPEGUC", nullptr, h.MJPEGCapabilities(), true},
        {h.HasMPEG4(), 25, 3, 4, "MPEG4UC", "MPEG4MC", h.MPEG4Capabilities(), true},
        {h.HasH264(), 26, 5, 6, "H264UC", "H264MC", h.H264Capabilities(), true},
        {h.HasMxPEG(), 23, 7, 8, "MXPEGUC", "MXPEGMC", 0, false},
    };
    for (const Codec& c : codecs) {
        if (!c.offered)
            continue;
        const bool multi = c.perEncoder && h.Encoders() > 1 && (c.capabilities & kMultiEncoder) != 0;
        const int encoders = multi ? h.Encoders() : 1;
        for (int i = 1; i <= encoders; ++i) {
            const QString prefix = multi ? QLatin1Char('#') + QString::number(i) + QLatin1Char(' ') : QString();
            const QString index = QLatin1Char('#') + QString::number(i - 1);
            m_PUM->AddItem(prefix + modStreamTypes::StreamTypeName(c.unicast), QString(), 0, parent, c.image, false,
                           true, QStringLiteral("CamVideo#") + QString::fromLatin1(c.uc) + index);
            if (c.mc && h.HasMulticast())
                m_PUM->AddItem(prefix + modStreamTypes::StreamTypeName(c.multicast), QString(), 0, parent, c.image,
                               false, true, QStringLiteral("CamVideo#") + QString::fromLatin1(c.mc) + index);
        }
    }
}

QString frmcammng::PrepareCamListMenu()
{
    const QList<QStandardItem*> selected = LvwSelectedItems();
    QStandardItem* item = LvwSelectedItem();
    const bool multi = selected.size() > 1;
    const bool camPaste = m_Clip.canPasteItems(m_CurGrp);
    const bool groupPaste = m_Clip.canPasteViews(m_CurSalvo);
    if (!item) {
        if (m_ListKey.startsWith(QLatin1String("GROUP"))) {
            m_PUM->LoadMenu(QStringLiteral("GROUPLVW"));
            m_PUM->EnableItem(QStringLiteral("CamPaste"), camPaste);
            return QStringLiteral("GROUPLVW");
        }
        if (m_ListKey.startsWith(QLatin1String("SALVO"))) {
            m_PUM->LoadMenu(QStringLiteral("SALVOLVW"));
            m_PUM->EnableItem(QStringLiteral("GroupPaste"), groupPaste);
            return QStringLiteral("SALVOLVW");
        }
        return {};
    }
    const int image = ItemImage(item);
    const bool general = ContentCode() == -1;
    if (image == kImageView) {
        for (int i = 0; i < lvwgrps->topLevelItemCount(); ++i) {
            QTreeWidgetItem* e = lvwgrps->topLevelItem(i);
            if (isNumericTag(e->data(0, kTagRole)) && e->data(0, kTagRole).toInt() == ItemTag(item).toInt()) {
                if (FillCamList(e, true) != -1)
                    return {};
                break;
            }
        }
        m_PUM->LoadMenu(QStringLiteral("GROUP"));
        m_PUM->EnableItem(QStringLiteral("GroupProps"), !multi);
        m_PUM->EnableItem(QStringLiteral("GroupPaste"), groupPaste);
        return QStringLiteral("GROUP");
    }
    if (image == kDevice51 || image == kDevice167) {
        m_PUM->LoadMenu(QStringLiteral("DEVICE"));
        m_PUM->EnableItem(QStringLiteral("DevCut"), !general);
        if (image == kDevice167) {
            m_PUM->EnableItem(QStringLiteral("DevOpenPage"), false);
            m_PUM->EnableItem(QStringLiteral("DevDelete"), !general);
        }
        m_PUM->EnableItem(QStringLiteral("DevPropsGen"), !multi);
        return QStringLiteral("DEVICE");
    }
    m_PUM->LoadMenu(QStringLiteral("CAMERA"));
    m_PUM->EnableItem(QStringLiteral("Hawkridge"), !general);
    m_PUM->EnableItem(QStringLiteral("CamCut"), !general);
    if (!CamAccessCheck(ItemTag(item).toInt(), item->text(), m_MenuPwdFails, true))
        return {};
    const bool profiles = mrv::brennix::CGlobal::version() >= 40;
    m_PUM->EnableItem(QStringLiteral("CamProfiles"), profiles);
    try {
        fillStreamMenu(ItemTag(item).toInt(), profiles);
    } catch (const std::exception&) {
        // The menu is shown with what was added.
    }
    m_PUM->EnableItem(QStringLiteral("HawkridgeGen"), !multi);
    m_PUM->EnableItem(QStringLiteral("CamPaste"), camPaste);
    return QStringLiteral("CAMERA");
}

void frmcammng::showMenu(const QString&)
{
    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

QString frmcammng::Lvw_MouseUp(Qt::MouseButton button)
{
    m_DragArmed = false;
    m_CamListActive = true;
    m_CopyFromCamList = true;
    buttons_[2]->setEnabled(true);
    if (button == Qt::LeftButton)
        Lvw_ItemClick();
    if (button != Qt::RightButton)
        return {};
    const QString name = PrepareCamListMenu();
    if (!name.isEmpty())
        showMenu(name);
    return name;
}

QString frmcammng::lvwgrps_MouseUp(Qt::MouseButton button)
{
    m_CamListActive = false;
    m_DragArmed = false;
    QTreeWidgetItem* sel = GrpsSelectedItem();
    if (!sel)
        return {};
    const bool numeric = isNumericTag(sel->data(0, kTagRole));
    if ((numeric ? FillCamList(sel, false) : FillSalvoViews(sel, false)) != -1)
        return {};
    QString shown;
    const bool first = lvwgrps->indexOfTopLevelItem(sel) == 0;
    if (button == Qt::RightButton) {
        if (m_ListKey.startsWith(QLatin1String("SALVO"))) {
            m_PUM->LoadMenu(QStringLiteral("SALVO"));
            shown = QStringLiteral("SALVO");
        } else {
            m_PUM->LoadMenu(QStringLiteral("GROUP"));
            m_PUM->EnableItem(QStringLiteral("GroupPaste"), false);
            if (!first)
                shown = QStringLiteral("GROUP");
        }
    }
    buttons_[2]->setEnabled(!first);
    if (!first)
        m_CopyFromCamList = false;
    if (!shown.isEmpty())
        showMenu(shown);
    return shown;
}

void frmcammng::RunMenuCommand(int itemNumber)
{
    if (itemNumber <= 0)
        return;
    RunCommandKey(m_PUM->ItemKey(itemNumber), m_PUM->ItemCaption(itemNumber));
}

void frmcammng::RunCommandKey(const QString& key, const QString& caption)
{
    const QStringList parts = key.split(QLatin1Char('#'));
    const QString& word = parts.first();
    try {
        if (word == QLatin1String("ViewIcons"))
            SetViewIcons();
        else if (word == QLatin1String("ViewList"))
            SetViewList();
        else if (word == QLatin1String("ViewDetails"))
            SetViewDetails();
        else if (const auto it = commands().constFind(word); it != commands().constEnd() && *it)
            (*it)(*this, parts);
        else if (db_)
            runBuiltIn(word, key, caption);
    } catch (const std::exception&) {
        // A command reports its own failures.
    }
}

void frmcammng::runBuiltIn(const QString& word, const QString& key, const QString& caption)
{
    using namespace cammng;
    const User user = User::Current(*db_);
    const cammng::Hooks hooks = CommandHooks();
    const QList<ListItem> selected = SelectedListItems();
    const ListItem current = AsListItem(LvwSelectedItem());
    QTreeWidgetItem* entry = GrpsSelectedItem();
    const QString entryText = entry ? entry->text(0) : QString();
    const QString title = windowTitle();
    const bool salvoShown = m_ListKey.startsWith(QLatin1String("SALVO"));
    // The views a view command works on: those selected in the camera list
    // (a salvo shown) or the view selected on the left.
    auto views = [&] {
        if (m_CopyFromCamList)
            return selected;
        QList<ListItem> out;
        if (entry && isNumericTag(entry->data(0, kTagRole)) && entry->data(0, kTagRole).toInt() >= 0)
            out << ListItem{static_cast<std::int16_t>(entry->data(0, kTagRole).toInt()), entryText, kImageView};
        return out;
    };
    if (word == QLatin1String("CamVideo")) {
        OpenCamWithStream(*db_, user, hooks, current, key, m_OpenPwdFails);
    } else if (word == QLatin1String("CamProfile")) {
        OpenCamWithProfile(*db_, user, hooks, current, key, caption, m_OpenPwdFails);
    } else if (word == QLatin1String("CamCopy") || word == QLatin1String("DevCopy") ||
               word == QLatin1String("CamCut") || word == QLatin1String("DevCut")) {
        CopyItems(m_Clip, user, hooks, selected, m_CurGrp, entryText, word.endsWith(QLatin1String("Cut")));
    } else if (word == QLatin1String("CamPaste")) {
        PasteItems(*db_, m_Clip, user, hooks, m_CurGrp, entryText);
    } else if (word == QLatin1String("CamDelete") || word == QLatin1String("DevDelete")) {
        if (salvoShown)
            DeleteViewsFromSalvo(*db_, user, hooks, title, m_CurSalvo, entryText, selected);
        else
            DeleteItems(*db_, user, hooks, title, selected, m_CurGrp, entryText);
    } else if (word == QLatin1String("Hawkridge")) {
        const int row = LvwSelectedItem() ? LvwSelectedItem()->row() : -1;
        const int posColumn = mrv::brennix::CGlobal::version() > 69 ? 5 : 8;
        const QString position = row >= 0 && Lvw->item(row, posColumn) ? Lvw->item(row, posColumn)->text() : QString();
        const QString profile = row >= 0 && Lvw->item(row, 4) ? Lvw->item(row, 4)->text() : QString();
        EditCamInView(*db_, user, hooks, m_CurGrp, entryText, current, position.toInt(), profile, LvwCount());
    } else if (word == QLatin1String("HawkridgeGen")) {
        OpenProperties(*db_, user, hooks, ObjectKind::Camera, current.code, current.text);
    } else if (word == QLatin1String("CamOpenPage")) {
        OpenPage(*db_, user, hooks, ObjectKind::Camera, current);
    } else if (word == QLatin1String("DevPropsGen")) {
        OpenProperties(*db_, user, hooks, ObjectKind::Device, current.code, current.text);
    } else if (word == QLatin1String("DevOpenPage")) {
        OpenPage(*db_, user, hooks, ObjectKind::Device, current);
    } else if (word == QLatin1String("GroupProps")) {
        const QList<ListItem> v = views();
        if (!v.isEmpty())
            OpenProperties(*db_, user, hooks, ObjectKind::View, v.first().code, v.first().text);
    } else if (word == QLatin1String("GroupCopy")) {
        // Every view selected, in the list's order (General is none).
        QList<ListItem> copied = selected;
        if (!m_CopyFromCamList) {
            copied.clear();
            for (int i = 0; i < lvwgrps->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* it = lvwgrps->topLevelItem(i);
                if (it->isSelected() && isNumericTag(it->data(0, kTagRole)) && it->data(0, kTagRole).toInt() >= 0)
                    copied << ListItem{static_cast<std::int16_t>(it->data(0, kTagRole).toInt()), it->text(0), kImageView};
            }
        }
        CopyViews(m_Clip, user, hooks, copied, salvoShown ? m_CurSalvo : std::int16_t(-1));
    } else if (word == QLatin1String("GroupPaste")) {
        PasteViews(*db_, m_Clip, user, hooks, m_CurSalvo, entryText);
    } else if (word == QLatin1String("GroupDelete")) {
        if (m_CopyFromCamList && salvoShown) {
            DeleteViewsFromSalvo(*db_, user, hooks, title, m_CurSalvo, entryText, selected);
        } else {
            const QList<ListItem> v = views();
            if (!v.isEmpty())
                DeleteViewItem(*db_, user, hooks, title, v.first());
        }
    } else if (word == QLatin1String("SalvoProps")) {
        OpenProperties(*db_, user, hooks, ObjectKind::Salvo, m_CurSalvo, entryText);
    } else if (word == QLatin1String("SalvoDelete")) {
        DeleteSalvoItem(*db_, user, hooks, title, m_CurSalvo, entryText);
    } else if (const auto item = NewItemOfKey(word)) {
        StartNew(*item, user, hooks);
    } else if (word == QLatin1String("OpenAll")) {
        QList<ListItem> all;
        for (int r = 0; r < LvwCount(); ++r)
            all << AsListItem(LvwItem(r));
        OpenAllItems(*db_, user, hooks, all);
    }
}

// ---------------------------------------------------------------- toolbar

void frmcammng::Tlb_ButtonClick(int position)
{
    QWidget* button = Tlb->widgetForAction(TlbButton(position));
    auto under = [&] {
        const QPoint at = button ? button->geometry().bottomLeft() + Tlb->pos() : Tlb->pos();
        return std::pair{toTw(at.x()), toTw(at.y())};
    };
    switch (position) {
    case 2:
    case 7: {
        m_PUM->LoadMenu(position == 2 ? QStringLiteral("NEW") : QStringLiteral("VIEW"));
        const auto [x, y] = under();
        m_PUM->Show(x, y);
        break;
    }
    case 3:
        if (m_CamListActive) {
            QStandardItem* item = LvwSelectedItem();
            if (!item || (ItemImage(item) == kDevice167 && ContentCode() < 0))
                return;
            m_PUM->LoadMenu(QStringLiteral("CAMERA"));
            RunMenuCommand(m_PUM->FindItem(QStringLiteral("CamDelete")));
        } else if (GrpsSelectedItem()) {
            m_PUM->LoadMenu(m_ListKey.startsWith(QLatin1String("SALVO")) ? QStringLiteral("SALVO")
                                                                          : QStringLiteral("GROUP"));
        }
        break;
    case 4: {
        const QString open = text(317).remove(QLatin1Char('&'));
        const QString name = GrpsSelectedItem() ? GrpsSelectedItem()->text(0) : QString();
        if (m_ListKey.startsWith(QLatin1String("SALVO"))) {
            WriteUserLog(5062, open + QStringLiteral("\tSalvo\t") + name);
            if (Hooks().openSalvo)
                Hooks().openSalvo(m_CurSalvo);
        } else {
            WriteUserLog(5062, open + QLatin1Char('\t') + text(640) + QLatin1Char('\t') + name);
            if (Hooks().openView)
                Hooks().openView(m_CurGrp);
        }
        break;
    }
    case 5:
        WriteUserLog(5068, text(316).remove(QLatin1Char('&')));
        RunCommandKey(QStringLiteral("OpenAll"));
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------- layout

void frmcammng::LayoutWindow()
{
    const int w = width(), h = height();
    Tlb->setGeometry(0, 0, w, Tlb->sizeHint().height());
    const int top = Tlb->y() + Tlb->height();
    const int lh = lblGrps->sizeHint().height() + 4;
    lblGrps->setGeometry(0, top, w, lh);
    const int listTop = top + lh;
    const int listH = std::max(0, h - listTop);
    QWidget* list = viewMode_ == 2 ? static_cast<QWidget*>(LvwDetails) : static_cast<QWidget*>(LvwIcons);
    if (!lvwgrps->isHidden()) {
        const int gw = grpsWidthTw_ / kTwipsPerPixel;
        lvwgrps->setGeometry(0, listTop, gw, listH);
        const int left = gw + 30 / kTwipsPerPixel;
        list->setGeometry(left, listTop, std::max(0, w - left), listH);
    } else {
        list->setGeometry(0, listTop, w, listH);
    }
    FitGroupColumns();
}

void frmcammng::FitGroupColumns()
{
    const int client = toTw(lvwgrps->viewport()->width());
    const int rest = client - toTw(lvwgrps->columnWidth(0)) - lvwgrps->columnCount() * toTw(19);
    if (rest > 0)
        lvwgrps->setColumnWidth(1, rest / kTwipsPerPixel);
}

void frmcammng::SplitterMoveTo(int xTw)
{
    if (xTw <= 300 || xTw >= toTw(width()) - 300)
        return;
    grpsWidthTw_ = xTw - 15;
    LayoutWindow();
}

void frmcammng::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    LayoutWindow();
}

void frmcammng::mousePressEvent(QMouseEvent* event)
{
    const int x = toTw(static_cast<int>(event->position().x()));
    const int y = toTw(static_cast<int>(event->position().y()));
    const int paneRight = grpsWidthTw_;
    const int listLeft = grpsWidthTw_ + 30;
    if (event->buttons() == Qt::LeftButton && x >= paneRight && x <= listLeft && y > toTw(Tlb->height()))
        splitterHeld_ = true;
    ShellWindow::mousePressEvent(event);
}

void frmcammng::mouseMoveEvent(QMouseEvent* event)
{
    const int x = toTw(static_cast<int>(event->position().x()));
    const int y = toTw(static_cast<int>(event->position().y()));
    if (splitterHeld_)
        SplitterMoveTo(x);
    else if (x >= grpsWidthTw_ && x <= grpsWidthTw_ + 30 && y > toTw(Tlb->height()))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
    ShellWindow::mouseMoveEvent(event);
}

void frmcammng::mouseReleaseEvent(QMouseEvent* event)
{
    splitterHeld_ = false;
    ShellWindow::mouseReleaseEvent(event);
}

void frmcammng::closeEvent(QCloseEvent* event)
{
    // The close box only hides the window: its lists and state stay for the
    // next showing. The main window deletes it at its own end.
    if (event->spontaneous()) {
        event->ignore();
        frameWindow()->hide();
        hide();
        return;
    }
    ShellWindow::closeEvent(event);
}

void frmcammng::listMouseDown(bool grps)
{
    m_DragArmed = false;
    m_DragStarted = false;
    if (grps)
        m_CurGrp = -1;
}

void frmcammng::listMouseMove(bool grps, Qt::MouseButtons buttons)
{
    if (m_DragStarted || buttons != Qt::LeftButton)
        return;
    if (!m_DragArmed) {
        m_DragArmed = true;
        return;
    }
    m_DragStarted = true;
    startDrag(!grps);
}

bool frmcammng::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblGrps) {
        if (event->type() == QEvent::MouseMove)
            unsetCursor();
        return false;
    }
    const bool grps = watched == lvwgrps->viewport();
    const bool cams = watched == LvwIcons->viewport() || watched == LvwDetails->viewport();
    if (!grps && !cams)
        return ShellWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        listMouseDown(grps);
        // A press on the empty area leaves nothing selected; one on a
        // selected item keeps the whole selection, for its menu (copy or
        // delete them all) or a drag of them all.
        auto* list = qobject_cast<QAbstractItemView*>(static_cast<QWidget*>(watched)->parentWidget());
        const QModelIndex under = list ? list->indexAt(me->position().toPoint()) : QModelIndex();
        const bool onSelected = under.isValid() && list->selectionModel() && list->selectionModel()->isSelected(under);
        if (me->modifiers() == Qt::NoModifier && !onSelected) {
            if (grps)
                lvwgrps->clearSelection();
            else
                LvwSelection->clearSelection();
        }
        break;
    }
    case QEvent::MouseMove:
        listMouseMove(grps, static_cast<QMouseEvent*>(event)->buttons());
        break;
    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // After the list has taken the click (its selection settled).
        QTimer::singleShot(0, this, [this, grps, button] {
            if (grps)
                lvwgrps_MouseUp(button);
            else
                Lvw_MouseUp(button);
        });
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (cams)
            QTimer::singleShot(0, this, [this] { Lvw_DblClick(); });
        break;
    default:
        break;
    }
    return false;
}

} // namespace mrv::client

// The camera manager window's lists loaded from the database: the groups,
// the cameras, devices, views and salvos of a group, with their columns.
#include "cameramanager/frmcammng.h"
#include "cameramanager/CamMngWindowParts.h"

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
#include "mrvwindows/WindowLoop.h"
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

using namespace cammng::window;

namespace {

// One bit of a rights word, tested in listPrivAllows alone: a word with other bits set but not
// this one still keeps the object out of the lists.
constexpr std::int32_t kListRight = 0x400000; // the object may be listed
// Kept in kImageRole of a salvo entry. cameraImage moves a camera model whose own picture is 27 to
// 1027, so the two kinds cannot be mixed up.
constexpr int kImageSalvo = 27;

// Texts of the window that have no number of their own elsewhere.
constexpr std::int32_t kTextFrameRate = 20202;
// This and the next two texts head columns that exist only in databases before version 70; later
// ones show the profile name instead.
constexpr std::int32_t kTextResolution = 20203;
constexpr std::int32_t kTextCompression = 20204;
constexpr std::int32_t kTextStream = 20205;

// What the operator reads when the database cannot be read.
constexpr std::int32_t kGroupsUnreadText = 6441;
// Filled with .arg(), so the text of every language has to keep a place for the name of the entry
// that could not be read.
constexpr std::int32_t kListUnreadText = 6442;

// Used for the list keys in m_ListKey. A number longer than five digits is not cut, so two codes
// never give the same key. The negation is done in 64 bits because the smallest 32-bit value has
// no positive counterpart.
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

// Reads the error from the record set, so it has to be called before that object is opened again.
// The fills catch the exception and show their own numbered text; this message does not reach the
// operator.
[[noreturn]] void failed(const C_Rcd& rcd)
{
    throw std::runtime_error(rcd.lastError().isEmpty() ? std::string("the query could not be run")
                                                       : rcd.lastError().toStdString());
}

// For queries whose failure has to end the whole fill. It throws, so call it only below a try
// block, as FillCamGroups and FillCamList do. Where a failure is an expected answer, OpenRcd is
// called directly and its result tested.
void open(C_Rcd& rcd, const Sql& sql, mrv::brennix::C_DBConnection& db)
{
    if (rcd.OpenRcd(sql, db, 3) < 0)
        failed(rcd);
}

QString asText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A port kept as a signed 16-bit value, shown as the unsigned one.
QString portText(const QVariant& v)
{
    // Null and text that is no number both throw, which ends the load of the list instead of
    // showing port 0.
    bool ok = false;
    const int n = v.toInt(&ok);
    if (v.isNull() || !ok)
        throw std::runtime_error("the port is not a number");
    // The narrowing to 16 bits comes first, so both ways of storing a high port read the same:
    // -25536 and 40000 are each shown as 40000.
    return QString::number(static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
}

} // namespace

// ---------------------------------------------------------------- loading

void frmcammng::Refresh(mrv::brennix::C_DBConnection& connection)
{
    // Only the address is kept, and later fills use it, so the connection has to stay alive as
    // long as the window may fill its lists. Each call may bring another connection.
    db_ = &connection;
    // The flag is set before Form_Load because that runs the event loop: a Refresh arriving from
    // there must fill the lists, not build the window a second time.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
        return;
    }
    // Reloads the list of the selected entry as well, since FillCamGroups empties m_ListKey before
    // it calls FillCamList.
    FillCamGroups(false);
}

void frmcammng::Form_Load()
{
    BuildMenus();
    // Eight columns for the older databases. FillCamList relies on this number: it takes eight as
    // a list without the position column and nine as one with it.
    if (mrv::brennix::CGlobal::version() < 70)
        setColumns({text(114), text(102), text(103), text(145), text(kTextFrameRate), text(kTextResolution),
                    text(kTextCompression), text(kTextStream)});
    // The picture of the programs' folder, wherever the program was started.
    const QString background = mrv::windows::StartKit::ProgramFile(QStringLiteral("app00.dat"));
    mrv::client::mdl_lvback::SetListBackground(LvwIcons, background);
    mrv::client::mdl_lvback::SetListBackground(LvwDetails, background);
    mrv::lang::mdl_ml::TranslateForm(this);
    // What other windows posted runs once before the lists fill: they may
    // repaint, or finish what the new lists should show. A close meanwhile
    // waits for the load.
    mrv::windows::WindowLoop loop(this);
    loop.pump();
    // Has to come before the fills: the camera queries read the profile names from the database,
    // and would otherwise show the marker name.
    RenameDefaultProfiles();
    // With true, only the groups are filled and m_CurGrp is set, here to -1 for "General" when
    // nothing was selected. ShowGroups then sees the -1 and loads the camera list.
    FillCamGroups(true);
    QString& mode = cammng::g_ViewMode;
    // The first digit tells whether the caption is text 149 (0) or the name of the entry, the
    // second the view: 0 icons, 1 list, 2 details. So "12" is the entry's name with details.
    const bool twoDigits = mode.size() == 2 && mode[0].isDigit() && mode[1].isDigit();
    if (twoDigits) {
        // Taken before ShowGroups, which writes 1 over the first digit of the same global string.
        // The second digit is left alone and can be read afterwards.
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
        // Any mode that is not exactly two digits, the empty one included, gives the details view
        // and leaves the groups as they are.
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
    // Code -1 is "General", the top entry. When its list is already on display FillCamList sees
    // the same key and returns without reading.
    if (m_CurGrp == -1 && lvwgrps->topLevelItemCount() > 0)
        FillCamList(lvwgrps->topLevelItem(0), false);
    // A reference to the shared setting, changed in place: "02" becomes "12", so the chosen view
    // survives showing the groups.
    QString& mode = cammng::g_ViewMode;
    if (mode.isEmpty())
        mode = QStringLiteral("1");
    else
        mode[0] = QLatin1Char('1');
    LayoutWindow();
}

QString frmcammng::UserName() { return mrv::login::g_UserName; }

bool frmcammng::UsersOn() { return mrv::login::g_UsersOn; }

std::int32_t frmcammng::UserRights() const
{
    // Read at each fill: a change of the user's rights counts from the next
    // fill on, not from the next start.
    if (db_) {
        C_Rcd r;
        // Does not go through open(): a failed query, a missing user row or a null right is no
        // error here but leads to the rights taken at login.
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
    // Without a writer from the program the entry is dropped silently; callers need not test for
    // one.
    if (Hooks().commands.writeUserLog)
        Hooks().commands.writeUserLog(id, t);
}

// Decides whether a row may be listed and notes its rights word under the object's code, also when
// the answer is no. The caller passes the map that fits the kind of object, since a camera and a
// view can have the same code.
bool frmcammng::listPrivAllows(QHash<QString, std::int32_t>& cache, const QString& code, const QVariant& rowPriv,
                               std::int32_t rights) const
{
    // Every fill takes the word the database holds now: a right taken away
    // counts from the next fill, not from the next start.
    std::int32_t word = 0;
    // A null right means the user has no entry of his own for the object, so his general rights
    // count. A stored 0 is different: it hides the object even from a user whose general rights
    // would list it.
    if (mrv::brennix::CGlobal::version() >= 70)
        word = rowPriv.isNull() || !rowPriv.isValid() ? rights : rowPriv.toInt();
    else
        word = rights | kListRight;
    // Before version 70 there are no rights per object: the bit is added to the general rights, so
    // every object is listed and the other bits still come from the user.
    cache.insert(code, word);
    return (word & kListRight) != 0;
}

void frmcammng::FillCamGroups(bool dontLoad)
{
    // Kept as text, not as an item pointer, because the items are deleted below. It also lets view
    // codes such as "12" and salvo tags such as "GRP7" be compared the same way. "32767" stands
    // for no selection.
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
    // Filled apart from the members and merged only after both queries succeeded, so a failed read
    // leaves the known rights as they were.
    QHash<QString, std::int32_t> vrPrivs, salvoPrivs;
    try {
        C_Rcd rcd;
        const std::int32_t rights = root ? 0 : UserRights();
        // The user is tested in the join condition, not in a where clause. That way a view without
        // a rights entry for this user still comes back, with a null right that listPrivAllows can
        // replace by the general rights.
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
            // Created without a parent: until addTopLevelItems hands them to the tree, the entries
            // belong to this method, and the catch block below has to delete them.
            auto* it = new QTreeWidgetItem(QStringList{asText(rcd.Values(1)), asText(rcd.Values(2))});
            it->setData(0, kTagRole, rcd.Values(0).toInt());
            it->setData(0, kImageRole, kImageView);
            it->setIcon(0, viewIcon());
            rows << it;
        }
        rcd.CloseRcd();
        // An exception from the salvo query also lands in the catch below, so views and salvos are
        // replaced together or not at all.
        if (anyView)
            rows << ReadSalvos(rights, salvoPrivs);
    } catch (const std::exception&) {
        qDeleteAll(rows);
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), text(kGroupsUnreadText),
                                        QMessageBox::Ok);
        m_New = false;
        return;
    }
    // Everything is read by now. Clearing the key matters as much as clearing the entries: with
    // the old key FillCamList would take the same group as already shown and skip the reload.
    lvwgrps->clear();
    m_ListKey.clear();
    m_VrPrivs.insert(vrPrivs);
    m_SalvoPrivs.insert(salvoPrivs);
    // Has to be the first entry: FillCamList and FillSalvoViews ask no password for index 0, and
    // ShowGroups loads the entry at the top. Its tag -1 makes FillCamList list all cameras and
    // devices instead of those of one view.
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
    // The entry selected before may have been deleted or may no longer be listed for this user;
    // "General" is there in every case.
    if (!found)
        found = general;
    // Done before the load, because FillCamList takes the caption from the selected entry.
    lvwgrps->setCurrentItem(found);
    // Without a load the current group is still set. A salvo has no numeric tag and counts as -1
    // here, the same as "General".
    if (dontLoad)
        m_CurGrp = isNumericTag(found->data(0, kTagRole)) ? static_cast<std::int16_t>(found->data(0, kTagRole).toInt())
                                                         : std::int16_t(-1);
    else
        FillCamList(found, false);
    m_New = false;
}

// Throws when the query fails, so it belongs inside the caller's try block. The returned entries
// have no parent; the caller owns them until they are added to the tree.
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
        // Column 4 exists only in the joined query, so it is read only then. In the other case the
        // invalid value stands for "no right stored".
        if (!root && !listPrivAllows(privs, code, joined ? rcd.Values(4) : QVariant(), rights))
            continue;
        auto* it = new QTreeWidgetItem(QStringList{asText(rcd.Values(1)), QString()});
        // The prefix tells a salvo from a view with the same code. Salvo 7 is tagged "GRP7";
        // FillCamList looks for the three letters and FillSalvoViews cuts them off to get the 7
        // back.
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
    // One tag per column, in the same order. addColumn and FillCamList change both together; if
    // they got out of step, a tag would belong to the wrong column.
    columnTags_ = QStringList(headers.size(), QString());
    if (columnTags_.size() > 2)
        columnTags_[2] = QStringLiteral("00000|#|5");
    for (int c = 0; c < headers.size(); ++c)
        LvwDetails->setColumnWidth(c, 1440 / kTwipsPerPixel);
}

// Appends at the right end, so the new column's index is the old count. FillCamList uses it for
// the position column of a view.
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
    // A column without a header gives an empty string rather than being left out, so an index in
    // the result is also the column number.
    for (int c = 0; c < Lvw->columnCount(); ++c)
        out << (Lvw->horizontalHeaderItem(c) ? Lvw->horizontalHeaderItem(c)->text() : QString());
    return out;
}

// Returns -1 when the entry is shown or may be opened, 0 when there is no entry or no database,
// the password is refused or the read fails. With checkOnly it stops after the password test and
// leaves the list alone. Salvos are passed on to FillSalvoViews.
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
        // Set after the call because FillSalvoViews sets buttons_[3] too; the value given here is
        // the one that stays.
        buttons_[3]->setEnabled(true);
        buttons_[4]->setEnabled(false);
        if (LvwCount() > 0)
            LvwSelect(0);
        return result;
    }
    const auto code = static_cast<std::int16_t>(tag.toInt());
    // View 12 gives "GROUP00012", "General" gives "GROUP-00001".
    const QString key = QStringLiteral("GROUP") + fmt5(code);
    // The same list is not read twice and no password is asked again. To force a fresh read, empty
    // m_ListKey first, as FillCamGroups does.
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
        // Read from the database at each load, not kept from the groups list, so a password set or
        // changed meanwhile counts at once. A view without one opens directly.
        if (UsersOn() && !root && !first) {
            C_Rcd pw;
            open(pw, Sql("select rs,nm from vr where cod=?") << code, *db_);
            if (!pw.RECEOF()) {
                const QString rs = asText(pw.Values(0));
                const QString nm = asText(pw.Values(1));
                pw.CloseRcd();
                if (!rs.isEmpty()) {
                    // The password is part of the unlock mark: when it is changed, the old mark no
                    // longer matches and the user has to type the new one.
                    const QString unlock = QStringLiteral("G") + QString::number(code) + QLatin1Char('#') + rs;
                    if (!IsUnlocked(unlock)) {
                        // Without a password dialog from the program the typed text is empty and
                        // goes through the same comparison.
                        const QString typed = Hooks().commands.askPassword ? Hooks().commands.askPassword(nm) : QString();
                        if (!cammng::SamePassword(typed, rs)) {
                            // The first two wrong entries only count up (0 to 1, 1 to 2); from the
                            // third on each one writes event 5066. The counter is shared by all
                            // views and goes back to 0 with a correct password.
                            if (m_ViewPwdFails < 2)
                                ++m_ViewPwdFails;
                            else
                                WriteUserLog(5066, text(640) + QLatin1Char('\t') + entry->text(0));
                            // Nothing has been changed up to here, so after a refusal the former
                            // list, its key and the current group stay valid.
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
        // Painting stays off until the end of the method. The catch block below does not return,
        // so both the good and the failed load reach the lines that turn it on; a return added in
        // between would leave the lists frozen.
        LvwIcons->setUpdatesEnabled(false);
        LvwDetails->setUpdatesEnabled(false);
        Lvw->removeRows(0, Lvw->rowCount());
        // Has to be set before the column test below, which decides by the new group, not by the
        // one shown before.
        m_CurGrp = code;
        sortColumn_ = -1;

        // Only a view has a position for its cameras, shown in the last column. Going from
        // "General" to a view adds it (5 to 6, or 8 to 9 before version 70), going back removes it
        // together with its tag. Between two views nothing changes.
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
        // The three zeros fill places 7 to 9, where older databases have quality, compression and
        // stream, so the row loop can use the same indexes for both. "General" shows each camera
        // with profile 0, a view with the profile stored in vrcam.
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
        else if (modern && root)
            q = Sql("select vrcam.ccam,ref.nm,ref.ip,ref.port,ref.mdl,ref.brnd,cxprofiles.Nm,0,0,0,vrcam.tm,ref.flags "
                    "from vrcam,ref,cxprofiles where (vrcam.ccam>=0 and vrcam.cvr=? and ref.cod=vrcam.ccam and "
                    "cxprofiles.id=vrcam.profileid and cxprofiles.camid=ref.cod) order by ref.nm asc")
                << code;
        else if (modern)
            // A view lists only the cameras the user may see under "General":
            // a camera kept from the user is not offered through a view either.
            q = Sql("select vrcam.ccam,ref.nm,ref.ip,ref.port,ref.mdl,ref.brnd,cxprofiles.Nm,0,0,0,vrcam.tm,ref.flags,"
                    "objpriv.priv from ((vrcam inner join ref on ref.cod=vrcam.ccam) inner join cxprofiles on "
                    "(cxprofiles.id=vrcam.profileid and cxprofiles.camid=ref.cod)) left join objpriv on "
                    "(ref.cod=objpriv.idObj and objpriv.objType=1 and objpriv.usr=?) where vrcam.ccam>=0 and "
                    "vrcam.cvr=? order by ref.nm asc")
                << UserName() << code;
        else
            q = Sql("select vrcam.ccam,ref.nm,ref.ip,ref.port,ref.mdl,ref.brnd,vrcam.fs,vrcam.qu,vrcam.comp,"
                    "vrcam.stream,vrcam.tm,ref.flags from vrcam,ref where vrcam.ccam>=0 and vrcam.cvr=? and "
                    "ref.cod=vrcam.ccam order by ref.nm asc")
                << code;
        const bool privColumn = modern && !root;
        // The view queries carry the position at index 10, which moves the flags to 11 and the
        // right to 12. Whoever adds a column to one of the queries has to adapt these indexes.
        const int privIndex = code < 0 ? 11 : 12;
        C_Rcd rcd;
        open(rcd, q, *db_);
        mrv::hawkridge::CHawkridge model;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            // One object serves all rows, so brand and model both have to be set anew before
            // LoadProperties, or a row would get the properties of the one before.
            model.setBrand(rcd.Values(5).toString().toUpper().toStdString());
            model.setModel(rcd.Values(4).toString().toStdString());
            model.LoadProperties();
            const int icon = model.IconNumber();
            // The picture is drawn from icon, while image is what tells the kinds apart later: a
            // camera with picture 51 is drawn with 51 but stored as 1051.
            const int image = cameraImage(icon);
            const QString codeText = rcd.Values(0).toString();
            if (!root && !listPrivAllows(m_CamPrivs, codeText, privColumn ? rcd.Values(privIndex) : QVariant(), rights))
                continue;
            // The cells first: a value that does not convert ends the load
            // before the row exists.
            QStringList cells{asText(rcd.Values(1)), asText(rcd.Values(2)), portText(rcd.Values(3)),
                              asText(rcd.Values(4)), asText(rcd.Values(6))};
            if (modern) {
                if (code >= 0) {
                    // Thrown rather than shown as an empty cell: a view's list with a missing
                    // position counts as unread, and its key is not kept.
                    if (rcd.Values(10).isNull())
                        throw std::runtime_error("a camera of the view has no position");
                    cells << rcd.Values(10).toString();
                }
            } else {
                // The flags sit one place further right in the view query because of the position.
                // Only the bit of value 2 matters here: flags 6 give 1, flags 4 give 0.
                const int flags = rcd.Values(code < 0 ? 10 : 11).toInt();
                const auto standard = static_cast<std::uint8_t>((flags & 2) ? 1 : 0);
                const auto res = static_cast<std::uint8_t>(rcd.Values(7).toInt());
                QString resText;
                // When no camera object can be made for the brand, the resolution stays empty but
                // the row is still listed.
                if (auto cam = modICCTools::NewCam(rcd.Values(5).toString().toUpper())) {
                    cam->setModel(rcd.Values(4).toString());
                    cam->LoadCfgFromDb();
                    QString name = cam->GetResName(res, standard);
                    // Text number from data: a resolution the camera model database names "#N" is text N.
                    if (name.startsWith(QLatin1Char('#')))
                        name = text(name.mid(1).toInt());
                    resText = name + QStringLiteral(" (") + cam->GetRes(res, standard) + QLatin1Char(')');
                }
                cells << resText << asText(rcd.Values(8));
                // For models with two or more encoders the upper four bits hold the encoder,
                // counted from 0, and the lower four the stream type: 0x12 is shown as "#2" and
                // the name of type 2. With one encoder, or a value of 0, the whole byte is the
                // type.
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
            // The rows are filled up to the column count, so that every cell of the list has an
            // item.
            while (row.size() < Lvw->columnCount())
                row << new QStandardItem;
            Lvw->appendRow(row);
        }
        rcd.CloseRcd();

        if (!cammng::g_NoDeviceTable) {
            Sql d;
            // A device stands in vrcam as minus its code minus one: device 0 is -1, device 4 is
            // -5. So even code 0 is negative and cannot meet a camera, whose codes start at 0.
            if (code >= 0 && (!modern || root))
                d = Sql("select netzemb.cod,nm,ip,port,mdl,brnd from vrcam,netzemb where vrcam.ccam<0 and vrcam.cvr=? "
                        "and vrcam.ccam=(-1)*netzemb.cod-1")
                    << code;
            else if (code >= 0)
                d = Sql("select netzemb.cod,nm,ip,port,mdl,brnd,objpriv.priv from (vrcam inner join netzemb on "
                        "vrcam.ccam=(-1)*netzemb.cod-1) left join objpriv on (netzemb.cod=objpriv.idObj and "
                        "objpriv.objType=2 and objpriv.usr=?) where vrcam.ccam<0 and vrcam.cvr=?")
                    << UserName() << code;
            else if (!modern || root)
                d = Sql("select cod,nm,ip,port,mdl,brnd from netzemb where cod>=0 order by nm asc");
            else
                d = Sql("select cod,nm,ip,port,mdl,brnd,objpriv.priv from netzemb left join objpriv on "
                        "(netzemb.cod=objpriv.idObj and objpriv.objType=2 and objpriv.usr=?) where cod>=0 "
                        "order by nm asc")
                    << UserName();
            C_Rcd dev;
            // Not opened through open(), because a failure here may only mean that the database
            // has no device table; then the cameras already listed stay and the load counts as
            // good.
            if (dev.OpenRcd(d, *db_, 3) < 0) {
                // Only a database without the device table stops the listing of
                // devices for the run; any other failure is an error of this load.
                C_Rcd probe;
                // A query that returns no rows and names only the table, so its error text tells
                // whether the table itself is missing. Both the failure and the text are needed.
                if (probe.OpenRcd(Sql("select cod from netzemb where 1=0"), *db_, 3) < 0 &&
                    probe.lastError().contains(QLatin1String("no such table"), Qt::CaseInsensitive)) {
                    // Global, so later fills skip the device query. The menu entry for a new
                    // device is turned off along with it; the menu has to be loaded before the
                    // change and stored after it.
                    cammng::g_NoDeviceTable = true;
                    m_PUM->LoadMenu(QStringLiteral("NEW"));
                    m_PUM->EnableItem(QStringLiteral("NewZEMB"), false);
                    m_PUM->StoreMenu(QStringLiteral("NEW"));
                } else {
                    // Reports the error of the real query, not that of the probe, which may have
                    // succeeded.
                    failed(dev);
                }
            } else {
                mrv::gavrel::CGavrel props;
                const bool devPriv = modern && !root;
                for (; !dev.RECEOF(); dev.MoveNext()) {
                    const QString codeText = dev.Values(0).toString();
                    if (!root && !listPrivAllows(m_DevPrivs, codeText, devPriv ? dev.Values(6) : QVariant(), rights))
                        continue;
                    props.setBrand(dev.Values(5).toString().toUpper().toStdString());
                    props.setModel(dev.Values(4).toString().toStdString());
                    props.LoadProperties();
                    const int image = deviceImage(props.IconNumber());
                    // Converted before the items are created, so a bad port ends the load without
                    // leaving a half-built row behind.
                    const QString port = portText(dev.Values(3));
                    QList<QStandardItem*> row;
                    auto* item = new QStandardItem(deviceIcon(), asText(dev.Values(1)));
                    // The tag is the plain device code, not the negative form from vrcam. Camera 3
                    // and device 3 therefore have the same tag, and only the number in kImageRole
                    // tells them apart.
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
        // Reached only when cameras and devices were both read; until then result is 0 and ok is
        // false, which is what the catch block leaves.
        result = -1;
        ok = true;
    } catch (const std::exception&) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        text(kListUnreadText).arg(entry->text(0)), QMessageBox::Ok);
    }
    // A failed load keeps no key, so that selecting the entry again tries
    // the load again.
    m_ListKey = ok ? key : QString();
    // Depends on m_CurGrp, so it is off for "General" with its -1 and on for a view.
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

// Lists the views of a salvo in the same model that otherwise shows cameras. Reached through
// FillCamList, which sets the buttons and selects the first row afterwards. It does not look at
// m_ListKey, so each selection of a salvo reads again. A refused password gives 0 and leaves the
// list untouched.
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
                    // The tag already begins with "GRP", so salvo 7 gives "SGRP7#" and the
                    // password, while view 7 gives "G7#": unlocking one does not unlock the other.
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
        // Set before the query is built, since the query is bound to this member.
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
            // Uses the same map as the groups list, so the right of a view is brought up to date
            // here too. A view the user may not list is left out of the salvo as well.
            if (!root && !listPrivAllows(m_VrPrivs, view, modern ? rcd.Values(4) : QVariant(), rights))
                continue;
            auto* item = new QStandardItem(viewIcon(), asText(rcd.Values(1)));
            // The view's code and kImageView, the same pair as in the groups list, mark the row as
            // a view and not a camera.
            item->setData(rcd.Values(0).toInt(), kTagRole);
            item->setData(kImageView, kImageRole);
            QList<QStandardItem*> row{item};
            // A view fills only the name column; the remaining columns of the camera list stay in
            // place and get empty items.
            while (row.size() < Lvw->columnCount())
                row << new QStandardItem;
            Lvw->appendRow(row);
        }
    } catch (const std::exception&) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        text(kListUnreadText).arg(entry->text(0)), QMessageBox::Ok);
    }
    // Differs from every "GROUP" key, for example "SALVO00007", so a view or "General" selected
    // next is always read again after a salvo was shown.
    m_ListKey = QStringLiteral("SALVO") + fmt5(codeText.toInt());
    buttons_[3]->setEnabled(m_CurSalvo >= 0);
    if (!LvwIcons->isHidden())
        LvwIcons->doItemsLayout();
    return -1;
}

} // namespace mrv::client

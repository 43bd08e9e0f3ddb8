/*
 * Shows users beside the privileges of one object and keeps each user's whole mask on that user's
 * list item, while each privilege node carries just its bit. A setter fixes the mode, builds the
 * tree and then loads the users; selecting a user ticks the boxes from the mask, and ticking a box
 * changes the mask. RefreshData hands the masks to the object's collection or rewrites the objpriv
 * rows. The object's code must be set before setMode, which reads the database at once. While the
 * page fills boxes itself, building_ keeps that from counting as an edit.
 */
#include "mrvprivs/frmprivs.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "camera/WriteTransaction.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace mrv::privs {

using mrv::brennix::c_UserPriv;
using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

namespace {

// kTagRole is read on user items and holds the mask; kBitRole is read on privilege nodes and holds
// one bit.
constexpr int kTagRole = Qt::UserRole;
constexpr int kBitRole = Qt::UserRole + 1;

// A bit has a meaning only together with its mode: 0x40 is captioned by text 2102 for mode 5 but
// by text 772 for modes 0 and 6.
struct Node {
    std::int32_t bit;
    std::int32_t text;
    bool granular;     // only while fine privileges are in force
};

// The order here is the order on screen. Mode 6 gives eight nodes with fine privileges in force
// and seven without. An unknown mode, such as the initial -1, gives an empty tree.
QList<Node> nodesOf(int mode)
{
    switch (mode) {
    case 0:
        return {{0x400000, 2102, false}, {0x10000000, 5336, true}, {0x1, 353, false},   {0x2, 1149, false},
                {0x4, 776, false},       {0x8, 779, false},        {0x10, 780, false},  {0x20, 112, false},
                {0x100000, 925, false},  {0x200000, 20115, false},     {0x40, 772, false},  {0x800, 1150, false},
                {0x1000, 770, false},    {0x80000, 771, false}};
    case 1:
    case 2:
    case 3:
    case 4: return {{0x400000, 2102, false}, {0x1, 353, false}, {0x2, 1149, false}};
    case 5:
        return {{0x40, 2102, false}, {0x20000000, 5337, true}, {0x800, 353, false}, {0x1000, 1151, false},
                {0x80000, 198, false}};
    case 6:
        return {{0x4000, 2102, false}, {0x8000, 353, false},  {0x10000, 1149, false}, {0x40, 772, false},
                {0x20000000, 5337, true}, {0x800, 153, false}, {0x1000, 770, false},  {0x80000, 771, false}};
    default: return {};
    }
}

// Asked anew at each use, so a version set after the page was built counts from the next load or
// save.
int level() { return mrv::brennix::CGlobal::version(); }

} // namespace

frmprivs::frmprivs(mrv::brennix::C_DBConnection& connection, QWidget* parent) : QWidget(parent), db_(connection)
{
    setObjectName(QStringLiteral("frmprivs"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* l = new QGridLayout(this);
    auto* users = new QLabel(QStringLiteral("163:"), this);
    users->setObjectName(QStringLiteral("Label2_1"));
    auto* privs = new QLabel(QStringLiteral("151:"), this);
    privs->setObjectName(QStringLiteral("Label2_0"));
    lvwUsers = new QTreeWidget(this);
    lvwUsers->setObjectName(QStringLiteral("lvwUsers"));
    lvwUsers->setHeaderHidden(true);
    lvwUsers->setRootIsDecorated(false);
    lvwUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvwpriv = new QTreeWidget(this);
    tvwpriv->setObjectName(QStringLiteral("tvwpriv"));
    tvwpriv->setHeaderHidden(true);
    tvwpriv->setRootIsDecorated(false);
    l->addWidget(users, 0, 0);
    l->addWidget(privs, 0, 1);
    l->addWidget(lvwUsers, 1, 0);
    l->addWidget(tvwpriv, 1, 1);
    l->setColumnStretch(1, 2);
    l->setColumnStretch(0, 1);
    connect(lvwUsers, &QTreeWidget::currentItemChanged, this, [this] { ItemClick(); });
    // itemChanged also fires when the page itself fills or ticks a node. Without the guard, merely
    // selecting a user would reach NodeCheck and mark the page as changed.
    connect(tvwpriv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* n) {
        if (!building_)
            NodeCheck(n);
    });
    mrv::lang::mdl_ml::TranslateForm(this);
}

frmprivs::~frmprivs() = default;

bool frmprivs::granular() const { return mrv::brennix::modUserGranularity::GranularityValue() > 0; }

void frmprivs::BuildPrivilegeTree()
{
    // Each item belongs to the tree from its construction, so the setters below already emit
    // itemChanged; the flag has to be up before the first of them.
    building_ = true;
    tvwpriv->clear();
    for (const Node& n : nodesOf(mode_)) {
        if (n.granular && !granular())
            continue;
        auto* item = new QTreeWidgetItem(tvwpriv, {mrv::lang::mdl_ml::GetTextOrEnglish(n.text)});
        item->setData(0, kBitRole, n.bit);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(0, Qt::Unchecked);
    }
    building_ = false;
}

// Gives nullptr when the current mode has no such bit, or when its node was left out because fine
// privileges are off; setNode then does nothing.
QTreeWidgetItem* frmprivs::node(std::int32_t bit) const
{
    for (int i = 0; i < tvwpriv->topLevelItemCount(); ++i)
        if (tvwpriv->topLevelItem(i)->data(0, kBitRole).toInt() == bit)
            return tvwpriv->topLevelItem(i);
    return nullptr;
}

void frmprivs::setDbProg(const ProgramPrivileges& program)
{
    // The struct is copied, but its pointers still lead to the caller's collection and flag, which
    // must live as long as the page uses them.
    prog_ = program;
    mode_ = 6;
    // The tree comes before the users because LoadUsers ends by ticking the nodes for the first
    // user.
    BuildPrivilegeTree();
    LoadUsers();
}

void frmprivs::setMode(std::int16_t mode)
{
    mode_ = mode;
    // Must precede LoadUsers: LoadRecordingUsers decides by the camera and the type bit found
    // here.
    if (mode_ == 5)
        LoadRecordingCamera();
    BuildPrivilegeTree();
    LoadUsers();
}

void frmprivs::setDBCam(mrv::brennix::C_DBCam* camera)
{
    // The page keeps the pointer and does not own the camera. With a null pointer the list stays
    // empty, though the tree is still built.
    cam_ = camera;
    mode_ = 0;
    BuildPrivilegeTree();
    LoadUsers();
}

void frmprivs::setDBDev(mrv::brennix::C_DBIODevice* device)
{
    dev_ = device;
    mode_ = 1;
    BuildPrivilegeTree();
    LoadUsers();
}

QTreeWidgetItem* frmprivs::addUser(const QString& user, std::int32_t mask)
{
    // The comparison is exact, case included, and the first mask given for a name stays.
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i)
        if (lvwUsers->topLevelItem(i)->text(0) == user)
            return nullptr; // one item per user
    auto* item = new QTreeWidgetItem(lvwUsers, {user});
    item->setData(0, kTagRole, mask);
    return item;
}

std::int32_t frmprivs::userMask(const QString& user) const
{
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i)
        if (lvwUsers->topLevelItem(i)->text(0) == user)
            return lvwUsers->topLevelItem(i)->data(0, kTagRole).toInt();
    return -1;
}

void frmprivs::selectUser(const QString& user)
{
    // Making the item current fires ItemClick, so the boxes follow the selection. An unknown name
    // leaves the selection as it was.
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i)
        if (lvwUsers->topLevelItem(i)->text(0) == user)
            lvwUsers->setCurrentItem(lvwUsers->topLevelItem(i));
}

void frmprivs::LoadUsers()
{
    lvwUsers->clear();
    const auto fromCollection = [this](const mrv::brennix::UserPrivCollection& c) {
        for (const auto& e : c)
            if (e->usr != QLatin1String(mrv::brennix::modPrivileges::kRootUser))
                addUser(e->usr, e->priv);
    };
    switch (mode_) {
    case 0:
        if (cam_)
            fromCollection(cam_->UserPrivCll());
        break;
    case 1:
        if (dev_)
            fromCollection(dev_->UserPrivCll());
        break;
    case 6:
        if (prog_.privileges) {
            // Both functions are optional and tested first, as calling an empty std::function
            // throws. The load must come before the collection is read, or a program not yet
            // stored would list nobody.
            if (prog_.code && prog_.code() < 0 && prog_.loadUserPrivs)
                prog_.loadUserPrivs();
            fromCollection(*prog_.privileges);
        }
        break;
    case 2:
    case 3:
    // The objpriv type is one above the mode: view 2 gives 3, map 4 gives 5.
    case 4: LoadObjectUsers(static_cast<std::uint8_t>(mode_ + 1)); break;
    case 5: LoadRecordingUsers(); break;
    default: break;
    }
    if (lvwUsers->topLevelItemCount() > 0)
        lvwUsers->setCurrentItem(lvwUsers->topLevelItem(0));
    // Selecting the first user may have called this already; the direct call also covers an empty
    // list, where every box must be cleared.
    ItemClick();
}

// Replaces the role's mask with the stored one as a whole; the two are not merged. A role giving
// 0x2 with a stored 1 ends as 1. Only users already listed are touched, so a row does not bring in
// a user the role left out. If the rows can't be read, the masks from the roles stay.
void frmprivs::applyRows(std::uint8_t objectType)
{
    if (level() < 70)
        return;
    C_Rcd r;
    if (r.OpenRcd(Sql("select usr,priv from objpriv where idObj=? and ObjType=?") << cod_ << static_cast<int>(objectType),
                  db_) != 0)
        return;
    for (; !r.RECEOF(); r.MoveNext()) {
        const QString user = r.Values(0).toString();
        for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i)
            if (lvwUsers->topLevelItem(i)->text(0) == user)
                lvwUsers->topLevelItem(i)->setData(0, kTagRole, r.Values(1).toInt());
    }
}

void frmprivs::LoadObjectUsers(std::uint8_t objectType)
{
    C_Rcd r;
    if (r.OpenRcd(Sql("select cod,rtm from sc order by cod"), db_) != 0)
        return;
    for (; !r.RECEOF(); r.MoveNext()) {
        const std::int32_t rtm = r.Values(1).toInt();
        std::int32_t m = 0;
        // Below level 70 everybody gets this bit, so no mask is 0 and all users are listed. From
        // 70 on it must be in the role: 0x400041 becomes 0x400001, 0x1042 becomes 0x2, and 0 is
        // not listed.
        if (level() < 70 || (rtm & 0x400000))
            m |= 0x400000;
        m |= rtm & 0x3;
        if (m != 0)
            addUser(r.Values(0).toString(), m);
    }
    r.CloseRcd();
    applyRows(objectType);
}

void frmprivs::LoadRecordingCamera()
{
    // Cleared before the query, so that a recording that isn't found does not keep the type bit or
    // camera of the one before.
    recTypeBit_ = 0;
    recordingCam_.reset();
    C_Rcd r;
    if (r.OpenRcd(Sql("select camid,rectype from recs where id=?") << cod_, db_) != 0 || r.RECEOF())
        return;
    static constexpr std::int32_t kTypeBits[] = {0x800000, 0x1000000, 0x2000000, 0x4000000};
    const int type = r.Values(1).toInt();
    // Type 1 gives 0x1000000. A type outside 0 to 3 leaves the bit at 0, and then no role yields
    // 0x800 below.
    if (type >= 0 && type <= 3)
        recTypeBit_ = kTypeBits[type];
    recordingCam_ = std::make_unique<mrv::brennix::C_DBCam>();
    recordingCam_->setDBConn(&db_);
    // Without a loaded camera, LoadRecordingUsers falls back on the role's own 0x40.
    if (recordingCam_->LoadCamera(static_cast<std::int16_t>(r.Values(0).toInt())) != 0)
        recordingCam_.reset();
}

void frmprivs::LoadRecordingUsers()
{
    C_Rcd r;
    if (r.OpenRcd(Sql("select cod,rtm from sc order by cod"), db_) != 0)
        return;
    const bool camLoaded = recordingCam_ && recordingCam_->DbCamId >= 0;
    for (; !r.RECEOF(); r.MoveNext()) {
        const QString user = r.Values(0).toString();
        std::int32_t g = r.Values(1).toInt();
        mrv::brennix::modUserGranularity::ExpandPrivileges(g, false, 0, 255);
        std::int32_t m = 0;
        // From level 70 the camera's mask decides on 0x40, and the role's 0x40 is not consulted.
        // Both camera bits are needed: 0x400040 grants it, 0x40 alone does not.
        if (level() < 70 || !camLoaded) {
            if (g & 0x40)
                m |= 0x40;
        } else if (const auto e = recordingCam_->UserPrivCll().find(QStringLiteral("k") + user)) {
            // A user the camera does not list lacks the right to see its
            // recordings; the list goes on with the next user.
            if ((e->priv & 0x400000) && (e->priv & 0x40))
                m |= 0x40;
        }
        // The role holds one bit for each recording type, the page a single 0x800. For type 1, a
        // role with 0x1000000 gets 0x800.
        if (recTypeBit_ && (g & recTypeBit_))
            m |= 0x800;
        m |= g & (0x1000 | 0x80000);
        if (granular() && (g & 0x20000000))
            m |= 0x20000000;
        // Added even when the mask is 0, unlike in LoadObjectUsers, so every user can be given a
        // right here.
        addUser(user, m);
    }
    r.CloseRcd();
    applyRows(6);
}

void frmprivs::ItemClick()
{
    QTreeWidgetItem* user = lvwUsers->currentItem();
    building_ = true;
    const std::int32_t tag = user ? user->data(0, kTagRole).toInt() : 0;
    for (int i = 0; i < tvwpriv->topLevelItemCount(); ++i) {
        QTreeWidgetItem* n = tvwpriv->topLevelItem(i);
        const std::int32_t bit = n->data(0, kBitRole).toInt();
        bool on = (bit & tag) != 0;
        if (granular() && mode_ == 5 && bit == 0x800)
            on = recTypeBit_ && (tag & recTypeBit_);
        n->setCheckState(0, user && on ? Qt::Checked : Qt::Unchecked);
    }
    building_ = false;
}

void frmprivs::NodeCheck(QTreeWidgetItem* n)
{
    QTreeWidgetItem* user = lvwUsers->currentItem();
    if (!user)
        return;
    changed_ = true;
    const std::int32_t bit = n->data(0, kBitRole).toInt();
    const bool ticked = n->checkState(0) == Qt::Checked;
    std::int32_t tag = user->data(0, kTagRole).toInt();
    // Only the ticked bit moves, so bits without a node in this mode survive an edit. Ticking
    // 0x400000 on a mask of 1 gives 0x400001.
    tag = ticked ? (tag | bit) : (tag & ~bit);
    // The bit of the recording's type moves along with 0x800, so for type 1 one tick sets both
    // 0x800 and 0x1000000.
    if (granular() && bit == 0x800 && mode_ == 5 && recTypeBit_)
        tag = ticked ? (tag | recTypeBit_) : (tag & ~recTypeBit_);
    user->setData(0, kTagRole, tag);
}

void frmprivs::setNode(std::int32_t bit, bool ticked)
{
    if (QTreeWidgetItem* n = node(bit))
        n->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

// Rebuilds the collection from the list with new entries under the key "k" plus the user name, the
// form the camera lookup uses. Whoever is not listed, root included, is absent afterwards.
void frmprivs::handBack(mrv::brennix::UserPrivCollection& privileges, bool& privChanged)
{
    privChanged = true;
    mrv::brennix::UserPrivileges::Clear(privileges);
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
        auto e = std::make_shared<c_UserPriv>();
        e->usr = lvwUsers->topLevelItem(i)->text(0);
        e->priv = lvwUsers->topLevelItem(i)->data(0, kTagRole).toInt();
        privileges.Add(e, QStringLiteral("k") + e->usr);
    }
}

// Replaces all rows of the object in one transaction. Every listed user gets a row, even with mask
// 0 or untouched by the edit. Gives -1 when the transaction can't begin or commit.
std::int16_t frmprivs::writeRows(std::uint8_t objectType, bool recordings)
{
    mrv::brennix::WriteTransaction t(db_);
    if (!t.begin())
        return -1;
    t.exec(Sql("delete from objpriv where idObj=? and ObjType=?") << cod_ << static_cast<int>(objectType));
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
        const QString user = lvwUsers->topLevelItem(i)->text(0);
        // A local copy, so the bit added below goes into the row and not into the list: 0x1040 is
        // stored as 0x401040 while the page keeps 0x1040.
        std::int32_t priv = lvwUsers->topLevelItem(i)->data(0, kTagRole).toInt();
        // A recording seen by its user is seen through its camera too.
        if (recordings && (priv & 0x40) && !(priv & 0x400000))
            priv |= 0x400000;
        t.exec(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (?,?,?,?)")
               << cod_ << static_cast<int>(objectType) << (user.isEmpty() ? QVariant() : QVariant(user)) << priv);
    }
    return t.commit() ? 0 : -1;
}

std::int16_t frmprivs::RefreshData()
{
    try {
        switch (mode_) {
        case 0:
            if (cam_ && changed_) {
                // handBack wants a bool reference, so the camera's flag passes through a local and
                // is written back.
                bool flag = cam_->PrivChanged;
                handBack(cam_->UserPrivCll(), flag);
                cam_->PrivChanged = flag;
            }
            return 0;
        case 1:
            if (dev_ && changed_) {
                bool flag = dev_->PrivChanged;
                handBack(dev_->UserPrivCll(), flag);
                dev_->PrivChanged = flag;
            }
            return 0;
        case 2:
        case 3:
        case 4:
            if (level() < 70 || !changed_)
                return 0;
            return writeRows(static_cast<std::uint8_t>(mode_ + 1), false);
        case 5:
            // Rewritten only when a box changed, so that opening and saving
            // a recording's properties leaves its rows as they are.
            if (level() < 70 || !changed_)
                return 0;
            return writeRows(6, true);
        case 6:
            // Unlike the other kinds, a program gets its masks back whether or not a box was
            // changed, and its flag is raised each time.
            if (prog_.privileges && prog_.privChanged)
                handBack(*prog_.privileges, *prog_.privChanged);
            return 0;
        default: return 0;
        }
    } catch (const std::exception&) {
        // Callers see a failure as a return value; a standard exception does not leave this
        // method.
        return -1;
    }
}

} // namespace mrv::privs

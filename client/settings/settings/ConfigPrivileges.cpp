// The privilege tree: its rows in order and its rules for carrying ticks.
#include "settings/ConfigPrivileges.h"

#include <QHeaderView>

#include "mrvlang/mdl_ml.h"

#include "records/UserPrivileges.h"

namespace mrv::client::settings {

using mrv::lang::mdl_ml::GetText;

namespace {

// One row of the table behind the tree. The caption is a function, not a text, so that it is
// fetched each time the tree is built and not once when the table is made.
struct PrivRow {
    const char* branch; // a new branch: key; nullptr: a node of the current one
    int branchText;
    int bit;            // -1: branch row only
    QString (*label)();
    bool granular;
    int parentBit = -1; // a child of the node of this bit
};

QString t(int id) { return GetText(id); }

// The tree's rows in order.
const QList<PrivRow>& privRows()
{
    // The order counts: a node goes under the last branch row above it, and a row with a parentBit
    // needs its parent's row earlier, as bits 23 to 26 come after bit 11.
    static const QList<PrivRow> rows{
        {"cam", 176, -1, nullptr, false},
        {nullptr, 0, 22, [] { return t(20110); }, false},
        {nullptr, 0, 28, [] { return t(2102) + QLatin1Char(' ') + t(5336); }, true},
        {nullptr, 0, 0, [] { return t(152); }, false},
        {nullptr, 0, 1, [] { return t(775); }, false},
        {nullptr, 0, 2, [] { return t(776); }, false},
        {nullptr, 0, 3, [] { return t(779); }, false},
        {nullptr, 0, 4, [] { return t(780); }, false},
        {nullptr, 0, 5, [] { return t(112); }, false},
        {nullptr, 0, 20, [] { return t(925); }, false},
        {nullptr, 0, 21, [] { return t(20115); }, false},
        {"rec", 110, -1, nullptr, false},
        {nullptr, 0, 6, [] { return t(772); }, false},
        {nullptr, 0, 29, [] { return t(5337) + QLatin1Char(' ') + t(110); }, true},
        {nullptr, 0, 7, [] { return t(208); }, false},
        {nullptr, 0, 8, [] { return t(209); }, false},
        {nullptr, 0, 9, [] { return t(210); }, false},
        {nullptr, 0, 10, [] { return t(211); }, false},
        {nullptr, 0, 11, [] { return t(153); }, false},
        {nullptr, 0, 23, [] { return t(208); }, true, 11},
        {nullptr, 0, 24, [] { return t(209); }, true, 11},
        {nullptr, 0, 25, [] { return t(210); }, true, 11},
        {nullptr, 0, 26, [] { return t(211); }, true, 11},
        {nullptr, 0, 12, [] { return t(770); }, false},
        {nullptr, 0, 13, [] { return t(185); }, false},
        {nullptr, 0, 19, [] { return t(771); }, false},
        {"sch", 773, -1, nullptr, false},
        {nullptr, 0, 14, [] { return t(774); }, false},
        {nullptr, 0, 15, [] { return t(154); }, false},
        {nullptr, 0, 16, [] { return t(777); }, false},
        {"alr", 339, -1, nullptr, false},
        {nullptr, 0, 17, [] { return t(441); }, false},
        {"sup", 699, -1, nullptr, false},
        {nullptr, 0, 18, [] { return t(778); }, false},
        {"con", 156, -1, nullptr, true},
        {nullptr, 0, 27, [] { return t(105) + QLatin1Char(' ') + t(163); }, true},
    };
    return rows;
}

constexpr int kBitRole = Qt::UserRole;

bool isTypeBit(int bit) { return bit >= 23 && bit <= 26; }

// A branch row stores -1 and a missing item gives -1 too, so neither is taken for a privilege.
int bitOf(const QTreeWidgetItem* item) { return item ? item->data(0, kBitRole).toInt() : -1; }

bool ticked(const QTreeWidgetItem* item) { return item && item->checkState(0) == Qt::Checked; }

} // namespace

PrivilegeTree::PrivilegeTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvwPriv"));
    setHeaderHidden(true);
    // The column is as wide as its longest caption, the tree scrolls
    // sideways where the page is narrower: no right is named by half.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { privilegeChanged(item); });
}

void PrivilegeTree::BuildPrivilegeTree()
{
    // With fine privileges off, bits 23 to 29 get no node, so a mask read back from the tree has
    // them clear.
    const bool granular = mrv::brennix::modUserGranularity::GranularityValue() > 0;
    // Texts, flags and check states set below raise itemChanged; the flag keeps privilegeChanged
    // from treating them as the operator's ticks.
    ticking_ = true;
    clear();
    // clear() has deleted the items these pointers named.
    privNodes_.clear();
    QTreeWidgetItem* branch = nullptr;
    for (const PrivRow& row : privRows()) {
        if (row.granular && !granular)
            continue;
        QTreeWidgetItem* item = nullptr;
        if (row.branch) {
            item = new QTreeWidgetItem(this);
            item->setText(0, GetText(row.branchText));
            item->setData(0, kBitRole, -1);
            item->setData(0, Qt::UserRole + 1, QString::fromLatin1(row.branch));
            branch = item;
        } else {
            QTreeWidgetItem* parent = row.parentBit >= 0 ? privNodes_.value(row.parentBit) : branch;
            item = new QTreeWidgetItem(parent);
            item->setText(0, row.label());
            item->setData(0, kBitRole, row.bit);
            privNodes_.insert(row.bit, item);
        }
        // Plain check boxes: the tree's own rules carry the ticks.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        item->setCheckState(0, Qt::Unchecked);
    }
    expandAll();
    // Shut again after expandAll; its children exist only with fine privileges on.
    if (QTreeWidgetItem* bit11 = privNodes_.value(11))
        bit11->setExpanded(false);
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
    ticking_ = false;
}

QTreeWidgetItem* PrivilegeTree::privilegeNode(int bit) const { return privNodes_.value(bit); }

void PrivilegeTree::ClearPrivilegeTicks()
{
    ticking_ = true;
    QTreeWidgetItemIterator it(this);
    while (*it) {
        (*it)->setCheckState(0, Qt::Unchecked);
        ++it;
    }
    ticking_ = false;
}

// Sets a tick for each bit that has a node: 0x805 ticks bits 0, 2 and 11. Branch rows stay clear
// even when all their nodes are ticked, and bits without a node are passed over.
void PrivilegeTree::ShowMask(std::int32_t mask)
{
    ClearPrivilegeTicks();
    // ClearPrivilegeTicks lowers the flag on its way out, so it is raised again here.
    ticking_ = true;
    for (auto it = privNodes_.cbegin(); it != privNodes_.cend(); ++it)
        if (mask & static_cast<std::int32_t>(1u << it.key()))
            it.value()->setCheckState(0, Qt::Checked);
    ticking_ = false;
}

// Branch ticks add nothing, since branches are not in privNodes_. The shifts are made on unsigned
// values, so the word is built without signed overflow and converted once at the end.
std::int32_t PrivilegeTree::PrivilegeMaskFromTree() const
{
    std::uint32_t mask = 0;
    for (auto it = privNodes_.cbegin(); it != privNodes_.cend(); ++it)
        if (ticked(it.value()))
            mask |= 1u << it.key();
    return static_cast<std::int32_t>(mask);
}

// itemChanged also comes from changes the code makes itself; ticking_ leaves just the operator's
// clicks to be carried on.
void PrivilegeTree::privilegeChanged(QTreeWidgetItem* item)
{
    if (ticking_ || !item)
        return;
    setNodeTicked(item, ticked(item));
}

// Down before up: the descendants take the node's new state first, then the parents are judged by
// their children. ticking_ stays raised throughout, or each setCheckState would start this method
// again.
void PrivilegeTree::setNodeTicked(QTreeWidgetItem* node, bool on)
{
    ticking_ = true;
    node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    setCurrentItem(node);
    TickDescendants(node, on);
    PropagateTickUp(node, on);
    ticking_ = false;
}

void PrivilegeTree::TickDescendants(QTreeWidgetItem* node, bool on)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        child->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        TickDescendants(child, on);
    }
}

// Walks from the node to its branch and stops where a parent needs no change. Ticking bit 23 ticks
// bit 11 even with bits 24 to 26 clear; the walk then goes on from bit 11, and rec is ticked only
// if its other nodes all are.
void PrivilegeTree::PropagateTickUp(QTreeWidgetItem* node, bool on)
{
    // The per-type recording rights (bits 23 to 26) refine bit 11: ticking
    // one grants bit 11, unticking one leaves it.
    while (node) {
        const int bit = bitOf(node);
        if (isTypeBit(bit) && !on)
            return;
        QTreeWidgetItem* parent = node->parent();
        if (!parent)
            return;
        if (!on) {
            // A clear parent ends the walk; otherwise one lost child clears the parent and the
            // loop tries the next level.
            if (!ticked(parent))
                return;
            parent->setCheckState(0, Qt::Unchecked);
        } else if (isTypeBit(bit)) {
            parent->setCheckState(0, Qt::Checked);
        } else {
            // Outside the per-type rights, a parent takes a tick only once all its children have
            // one.
            for (int i = 0; i < parent->childCount(); ++i)
                if (parent->child(i) != node && !ticked(parent->child(i)))
                    return;
            parent->setCheckState(0, Qt::Checked);
        }
        node = parent;
    }
}

} // namespace mrv::client::settings

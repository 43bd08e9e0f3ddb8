#pragma once
// The privilege tree of the users tab: one node per privilege bit, grouped
// in branches, the granular nodes only while fine privileges are in force.
// It shows a user's mask and yields the mask of its ticks; a tick the
// operator changes is carried down to the node's descendants and up by the
// tree's own rules.
#include <QHash>
#include <QTreeWidget>

#include <cstdint>

namespace mrv::client::settings {

class PrivilegeTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PrivilegeTree(QWidget* parent);

    void BuildPrivilegeTree();
    void ClearPrivilegeTicks();
    // The ticks of a mask, nothing carried up or down.
    void ShowMask(std::int32_t mask);
    // The mask of the ticked privilege nodes.
    std::int32_t PrivilegeMaskFromTree() const;
    QTreeWidgetItem* privilegeNode(int bit) const;

private:
    void privilegeChanged(QTreeWidgetItem* item);
    void setNodeTicked(QTreeWidgetItem* node, bool ticked);
    void TickDescendants(QTreeWidgetItem* node, bool ticked);
    void PropagateTickUp(QTreeWidgetItem* node, bool ticked);

    QHash<int, QTreeWidgetItem*> privNodes_;
    bool ticking_ = false;
};

} // namespace mrv::client::settings

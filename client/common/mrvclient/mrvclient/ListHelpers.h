#pragma once
// The client's list and tree helpers over the toolkit's item views: list
// views are QTreeWidgets with columns (column 0 the item's own text, the
// others its sub-items), tree views QTreeWidgets, check boxes the items'
// check states (clear = state image 1, ticked = 2).
#include <QPoint>
#include <QString>

#include <cstdint>

class QAbstractItemView;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::client {

namespace gbl_LVChkBoxes {
// Only -1 switches the check boxes on; any other value switches them off.
void SetCheckBoxes(QTreeWidget* list, std::int16_t on);
// -1 when item `index` (from 0) is ticked, else 0.
std::int16_t GetItemChecked(QTreeWidget* list, int index);
// Ticks or clears item `index`; an index beyond the list changes nothing.
// Both return 0.
std::int16_t CheckItem(QTreeWidget* list, int index);
std::int16_t UncheckItem(QTreeWidget* list, int index);
} // namespace gbl_LVChkBoxes

namespace modLVSorting {
// The sort format of a column: the header's tag text "sortable|display|digits".
void SetColumnTag(QTreeWidget* list, int column, const QString& tag);
QString ColumnTag(QTreeWidget* list, int column);
// Rewrites column `column` (from 0) to sortable text (phase 0) or back to
// display text (phase 1); the caller sorts between the two. A column whose
// tag is empty is left alone. Raises platform::ComError when a cell cannot be
// formatted or, in phase 1, when the tag has a single part.
void PrepareColumnSort(QTreeWidget* list, int column, int phase);
// A cell text in one of the client's value formats: dates with yyyy, mm, dd,
// hh, nn, ss, numbers with 0 and #. Raises platform::ComError 13 when the
// text does not read as the kind of value the format wants. A date text is
// read in the format `shownAs` first when one is given (the column's display
// form), then in the common fixed forms.
QString FormatValue(const QString& text, const QString& format, const QString& shownAs = QString());
} // namespace modLVSorting

namespace mdl_lvback {
// Puts the picture file in the bottom right corner of the list's background
// with transparent text background; an empty path or a missing file changes
// nothing.
void SetListBackground(QAbstractItemView* list, const QString& path);
} // namespace mdl_lvback

namespace modTreeView {
std::int16_t GetNodeCheck(QTreeWidgetItem* item);
// Ticks (|tick| == 1) or clears (0) the item; -1 when done, 0 when not.
std::int16_t SetNodeCheck(QTreeWidgetItem* item, std::int16_t tick);
// 0 when no item is at the point (viewport pixels); otherwise the item's
// tick state, inverted when the point lies on its check box: the state a
// click there leaves.
std::int16_t HitTestNodeCheck(QTreeWidget* tree, const QPoint& point);
// The node's 1-based position among its siblings.
int GetNodePosition(QTreeWidgetItem* node);
// The item reached from the tree's first root by the node's positions
// level by level; null when the tree is empty.
QTreeWidgetItem* GetNodeHandle(QTreeWidget* tree, QTreeWidgetItem* node);
} // namespace modTreeView

} // namespace mrv::client

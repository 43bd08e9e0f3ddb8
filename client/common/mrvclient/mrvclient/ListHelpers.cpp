/*
 * Switches and reads check boxes, rewrites list columns so that a plain text sort orders them by
 * value, puts a picture behind a list, and finds tree items by position. A column sort needs
 * SetColumnTag first, then PrepareColumnSort with phase 0, the sort itself, and PrepareColumnSort
 * with phase 1. Between the phases the value lives only in the cell text, so digits or date parts
 * that the sortable format leaves out do not come back. Flags are returned as -1 for true and 0
 * for false.
 */
#include "mrvclient/ListHelpers.h"

#include "mrv/platform/ComError.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeWidget>

#include <cmath>

namespace mrv::client {

namespace gbl_LVChkBoxes {

void SetCheckBoxes(QTreeWidget* list, std::int16_t on)
{
    if (!list)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (on == -1) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // An item that already has a state keeps it, so switching the boxes on twice does not
            // clear ticks.
            if (item->data(0, Qt::CheckStateRole).isNull())
                item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            // The view draws a box as long as the item holds a check state, so dropping the flag
            // alone would leave it visible. The tick goes with it: switching on again starts
            // unticked.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    list->setProperty("mrvCheckBoxes", on == -1);
}

std::int16_t GetItemChecked(QTreeWidget* list, int index)
{
    // topLevelItem gives null for an index out of range, which reads as not ticked.
    QTreeWidgetItem* item = list ? list->topLevelItem(index) : nullptr;
    return item && item->checkState(0) == Qt::Checked ? -1 : 0;
}

std::int16_t CheckItem(QTreeWidget* list, int index)
{
    if (QTreeWidgetItem* item = list ? list->topLevelItem(index) : nullptr)
        item->setCheckState(0, Qt::Checked);
    return 0;
}

std::int16_t UncheckItem(QTreeWidget* list, int index)
{
    if (QTreeWidgetItem* item = list ? list->topLevelItem(index) : nullptr)
        item->setCheckState(0, Qt::Unchecked);
    return 0;
}

} // namespace gbl_LVChkBoxes

namespace modLVSorting {
namespace {

// The tag sits under its own role in the header item, apart from the column's visible title.
constexpr int kTagRole = Qt::UserRole + 1;

[[noreturn]] void typeMismatch() { throw platform::ComError(13, "Type mismatch", "modLVSorting"); }

// One of these letters in either case makes the whole format a date format, so a number format
// must be free of them.
bool isDateFormat(const QString& format)
{
    static const QString letters = QStringLiteral("ymdhns");
    for (const QChar c : format)
        if (letters.contains(c.toLower()))
            return true;
    return false;
}

// The client's date patterns (mm month, nn minutes) in the toolkit's words.
QString toQtDatePattern(const QString& format)
{
    // Each character is translated once, so the m made from n is not turned into M again:
    // "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm".
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i].toLower();
        if (c == QLatin1Char('m'))
            out += QLatin1Char('M');
        else if (c == QLatin1Char('n'))
            out += QLatin1Char('m');
        else
            out += c;
    }
    return out;
}

// The first pattern that fits the whole text wins, and day first is the only slashed form with the
// year at the end: "05/04/2024" is 5 April. The result is invalid when nothing fits, and the
// caller has to test for that.
QDateTime readDate(const QString& text)
{
    static const char* patterns[] = {"yyyy/MM/dd hh:mm:ss", "dd/MM/yyyy hh:mm:ss", "yyyy-MM-dd hh:mm:ss",
                                     "yyyy/MM/dd hh:mm",    "dd/MM/yyyy hh:mm",    "yyyy/MM/dd",
                                     "dd/MM/yyyy",          "yyyy-MM-dd"};
    const QString t = text.trimmed();
    for (const char* p : patterns) {
        QDateTime d = QDateTime::fromString(t, QString::fromLatin1(p));
        if (d.isValid())
            return d;
    }
    QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    return iso;
}

// Zeros in the format are digits that must appear, # marks optional ones. With "000.0#", 5.5 is
// first written as "5.50", loses the optional zero and is padded to "005.5".
QString formatNumber(double value, const QString& format)
{
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? format : format.left(dot);
    const QString fracPart = dot < 0 ? QString() : format.mid(dot + 1);
    const int minDigits = static_cast<int>(intPart.count(QLatin1Char('0')));
    const int decimals = static_cast<int>(fracPart.size());
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    if (decimals > 0) {
        // '#' decimals are shown only when significant.
        const int fixed = static_cast<int>(fracPart.count(QLatin1Char('0')));
        while (digits.endsWith(QLatin1Char('0')) && digits.size() - digits.indexOf(QLatin1Char('.')) - 1 > fixed)
            digits.chop(1);
        // With optional decimals only, the point can be left bare: "0.##" turns 5 into "5.00",
        // then "5.", then "5".
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    qsizetype intLen = digits.indexOf(QLatin1Char('.'));
    if (intLen < 0)
        intLen = digits.size();
    // Without a 0 before the point the leading zero is dropped: "#.0" shows 0.5 as ".5", and "#"
    // turns 0 into an empty text.
    if (intLen == 1 && digits.startsWith(QLatin1Char('0')) && minDigits == 0)
        digits.remove(0, 1);
    else if (intLen < minDigits)
        digits.prepend(QString(minDigits - intLen, QLatin1Char('0')));
    // The sign is decided after rounding, so -0.004 in "0.00" reads "0.00" and not "-0.00".
    const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + digits : digits;
}

// Turns the tag's third part into the offset for negative values: "4" gives 10000. A fraction is
// cut off first, so the result is a whole power of ten for the digit counts used here.
double tenPower(const QString& digitsPart)
{
    bool ok = false;
    const double d = std::floor(digitsPart.trimmed().toDouble(&ok));
    if (!ok)
        typeMismatch();
    return std::pow(10.0, d);
}

} // namespace

void SetColumnTag(QTreeWidget* list, int column, const QString& tag)
{
    list->headerItem()->setData(column, kTagRole, tag);
}

QString ColumnTag(QTreeWidget* list, int column) { return list->headerItem()->data(column, kTagRole).toString(); }

QString FormatValue(const QString& text, const QString& format, const QString& shownAs)
{
    if (format.isEmpty())
        return text;
    if (isDateFormat(format)) {
        // A date shown in the column's own display form (a regional one, say
        // month first) reads in that form first.
        QDateTime d;
        // In "mm/dd/yyyy" the text "04/05/2024" is 5 April; readDate alone would take it as 4 May.
        if (!shownAs.isEmpty() && isDateFormat(shownAs))
            d = QDateTime::fromString(text.trimmed(), toQtDatePattern(shownAs));
        if (!d.isValid())
            d = readDate(text);
        if (!d.isValid())
            typeMismatch();
        return d.toString(toQtDatePattern(format));
    }
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        typeMismatch();
    return formatNumber(v, format);
}

// Positive cells are padded by the sortable format; negative ones are shifted by a power of ten
// and marked. With the tag "0000|0|4", "25" becomes "0025" and "-25" becomes four spaces, 10000 -
// 25 = "9975" and "!". Spaces sort before digits, so negatives come first, and -30 ("9970") comes
// before -25. Phase 1 takes off the spaces and the mark, subtracts 10000 and shows "-25" again.
void PrepareColumnSort(QTreeWidget* list, int column, int phase)
{
    const QString tag = ColumnTag(list, column);
    if (tag.isEmpty())
        return;
    const QStringList parts = tag.split(QLatin1Char('|'));
    // Without a third part negative numbers are not shifted; they keep their minus sign in the
    // sortable text.
    const bool negatives = parts.size() == 3 && !parts[2].isEmpty();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        QString t = item->text(column);
        QString out;
        if (phase == 0) {
            if (t.startsWith(QLatin1Char('-')) && negatives) {
                const double p = tenPower(parts[2]);
                bool ok = false;
                const double v = t.toDouble(&ok);
                if (!ok)
                    typeMismatch();
                // The 0.5 rounds the logarithm, since the cast would otherwise cut a result just
                // under 4 down to 3. Fifteen significant digits keep binary rounding noise out of
                // the text.
                out = QString(static_cast<int>(std::log10(p) + 0.5), QLatin1Char(' ')) +
                      FormatValue(QString::number(v + p, 'g', 15), parts[0]) + QLatin1Char('!');
            } else {
                // The display format goes along because the cell still shows its date in that
                // form; with a one-part tag it is empty and only the fixed forms are tried.
                out = FormatValue(t, parts[0], parts.value(1));
            }
        } else {
            if (parts.size() < 2)
                throw platform::ComError(9, "Subscript out of range", "modLVSorting");
            if (t.endsWith(QLatin1Char('!')) && negatives) {
                const double p = tenPower(parts[2]);
                // Must match the count of spaces written in phase 0, or the cut would leave spaces
                // or lose digits.
                const int d = static_cast<int>(std::log10(p) + 0.5);
                bool ok = false;
                const double v = t.mid(d, t.size() - d - 1).toDouble(&ok);
                if (!ok)
                    typeMismatch();
                t = QString::number(v - p, 'g', 15);
            }
            out = FormatValue(t, parts[1]);
        }
        item->setText(column, out);
    }
}

} // namespace modLVSorting

namespace mdl_lvback {

void SetListBackground(QAbstractItemView* list, const QString& path)
{
    if (!list || path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QString url = path;
    // Backslashes are doubled first; in the other order the ones put before quotes would be
    // doubled too and no longer escape them.
    url.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    // The rule names the list's own kind: a header is an item view too, and
    // taking the picture and the rule of the rows makes it a black strip.
    // Chosen rows keep the selection's colour.
    const char* kind = qobject_cast<QTreeView*>(list)    ? "QTreeView"
                       : qobject_cast<QTableView*>(list) ? "QTableView"
                       : qobject_cast<QListView*>(list)  ? "QListView"
                                                         : "QAbstractItemView";
    // This replaces any style sheet set on the list itself before. Both values go in with one arg
    // call, so a "%1" inside the path is not taken for a place marker.
    list->setStyleSheet(QStringLiteral("%1 { background-image: url(\"%2\"); "
                                       "background-position: bottom right; background-repeat: no-repeat; "
                                       "background-attachment: fixed; } "
                                       "%1::item:!selected { background: transparent; }")
                            .arg(QLatin1String(kind), url));
}

} // namespace mdl_lvback

namespace modTreeView {

std::int16_t GetNodeCheck(QTreeWidgetItem* item) { return item && item->checkState(0) == Qt::Checked ? -1 : 0; }

std::int16_t SetNodeCheck(QTreeWidgetItem* item, std::int16_t tick)
{
    // Both -1 and 1 tick the item, and any other value but 0 is refused. The int leaves room for
    // negating the lowest 16-bit value.
    const int t = tick < 0 ? -tick : tick;
    if (!item || t > 1)
        return 0;
    item->setCheckState(0, t == 1 ? Qt::Checked : Qt::Unchecked);
    return -1;
}

std::int16_t HitTestNodeCheck(QTreeWidget* tree, const QPoint& point)
{
    QTreeWidgetItem* item = tree ? tree->itemAt(point) : nullptr;
    if (!item)
        return 0;
    const std::int16_t state = GetNodeCheck(item);
    // The option describes column 0 to the style, which alone knows where it draws the box. The
    // rectangle from visualRect and the point are both in viewport pixels, so they compare
    // directly. The item's own state is not changed here.
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualRect(tree->indexFromItem(item, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = item->checkState(0);
    option.text = item->text(0);
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    const bool onBox = box.contains(point);
    return onBox ? static_cast<std::int16_t>(state == -1 ? 0 : -1) : state;
}

// Gives 0 for a null node and for an item that belongs to no tree.
int GetNodePosition(QTreeWidgetItem* node)
{
    if (!node)
        return 0;
    if (QTreeWidgetItem* parent = node->parent())
        return parent->indexOfChild(node) + 1;
    QTreeWidget* tree = node->treeWidget();
    return tree ? tree->indexOfTopLevelItem(node) + 1 : 0;
}

QTreeWidgetItem* GetNodeHandle(QTreeWidget* tree, QTreeWidgetItem* node)
{
    if (!tree || tree->topLevelItemCount() == 0 || !node)
        return nullptr;
    QList<int> positions;
    // Walking up and prepending puts the root's position first: {2, 3} stands for the third child
    // of the second root.
    for (QTreeWidgetItem* n = node; n; n = n->parent())
        positions.prepend(GetNodePosition(n));
    // Positions count from 1 and the toolkit's indexes from 0. The walk uses positions only, so a
    // node of another tree yields the item at the same place in this one, or null where a level
    // has no such item.
    QTreeWidgetItem* at = tree->topLevelItem(positions.value(0) - 1);
    for (int level = 1; at && level < positions.size(); ++level)
        at = at->child(positions[level] - 1);
    return at;
}

} // namespace modTreeView

} // namespace mrv::client

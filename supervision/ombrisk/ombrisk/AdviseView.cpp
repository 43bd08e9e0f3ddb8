/*
 * Shows one supervision message in a dialog, cutting its info text at '$' and, in lists, at '@',
 * and writing the parts into labels and rows. The constructor builds ten hidden boxes; 0 to 6
 * describe what a message is about and 7 to 9 hold result lists. showMonitorFrame picks a box
 * among the first seven, showDetails fills one by monitor number, and showResult both opens and
 * fills a list box. A missing or unreadable part throws Stop, which the running filler catches, so
 * whatever was written before it stays on screen.
 */
#include "ombrisk/AdviseView.h"

#include "ombrisk/frmMain.h"
#include "ombrisk/mdl_main.h"

#include "mrvlang/mdl_ml.h"

#include "SupClientCtrl.h"

#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "records/Convert.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace mrv::ombrisk {
namespace {

using mrv::lang::mdl_ml::GetText;

// Empty parts are kept, so positions stay fixed, and an empty text gives a list of one empty part.
// That is why the first part can be read without a size check.
QStringList split(const QString& text, QChar at) { return text.split(at); }

// Uses the default locale, so the decimal sign follows it: 1.5 or 1,5.
QString oneDecimal(double v) { return QLocale().toString(v, 'f', 1); }
// The count is put in as the text it came in, without grouping or rounding.
QString bytesText(const QString& count) { return mrv::lang::mdl_ml::GetTextOrEnglish(714).arg(count); }
// Divides by 1024 three times over: 1610612736 bytes give 1.5 GB.
QString gb(double bytes) { return oneDecimal(bytes / 1073741824.0) + QStringLiteral(" GB"); }
// A share of a whole number: the part cut off, never rounded up.
QString truncated(double v) { return QString::number(static_cast<long long>(std::trunc(v))); }

QTreeWidget* makeList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(headers);
    return list;
}

// The supervised server of a key (its id as decimal text) among those the
// console's supervision client follows, or null.
const mrv::supervision::c_Server* supervisedServer(const QString& key)
{
    // A key that is no whole number, or a console without a main window or client, gives null. The
    // server found still belongs to the client; callers read it at once and do not keep the
    // pointer.
    bool ok = false;
    const qint32 id = key.trimmed().toInt(&ok);
    frmMain* main = mdl_main::MainWindow();
    if (!ok || !main || !main->SupClient)
        return nullptr;
    return main->SupClient->server(id);
}

} // namespace

// Turns a text with too few parts into a Stop instead of an index out of range: "C:$100" has
// fields 0 and 1, and asking for 2 throws. Callers need a catch around it; i must not be negative.
QString AdviseView::field(const QStringList& fields, int i)
{
    if (i >= fields.size())
        throw Stop{};
    return fields.at(i);
}

double AdviseView::number(const QString& text)
{
    const std::optional<double> v = mrv::brennix::ReadStoredNumber(text);
    if (!v)
        throw Stop{};
    return *v;
}

// Accepts 0 to 255 with spaces around it: " 7 " gives 7, while "256", "-1" and an empty text throw
// Stop.
int AdviseView::byteOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 255)
        throw Stop{};
    return v;
}

AdviseView::AdviseView(QWidget* parent, bool shareDecimals) : QDialog(parent), shareDecimals_(shareDecimals)
{
    auto* top = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    // The object name is the key by which label() later finds the widget, so it must be unique in
    // the dialog and match the name the fillers use.
    const auto value = [this](const char* name, const char* colour = "blue") {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold").arg(QString::fromLatin1(colour)));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    const auto caption = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto* proc = value("lblproc", "black");
    QFont big = proc->font();
    big.setPointSizeF(9.75);
    big.setBold(true);
    proc->setFont(big);
    top->addWidget(proc);
    // This row stays hidden unless CompactLayout finds the view to be a remote one.
    auto* serverCaption = caption(QStringLiteral("341:"));
    serverCaption->setObjectName(QStringLiteral("Label1"));
    auto* server = value("lblServer");
    head->addRow(serverCaption, server);
    serverCaption->hide();
    server->hide();
    head->addRow(caption(QStringLiteral("204:")), value("lbltype"));
    head->addRow(caption(QStringLiteral("220:")), value("lblFecha"));
    auto* desc = value("lbldesc");
    desc->setWordWrap(true);
    head->addRow(caption(QStringLiteral("115:")), desc);
    top->addLayout(head);

    // Registers the box under its index and returns its layout. All ten indexes must be made,
    // since showMonitorFrame and showResult use the pointers without a check. Labels added to the
    // layout move into the box, but label() searches children at every depth and still finds them.
    const auto frame = [&](int i, const QString& title) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QStringLiteral("Frame1_%1").arg(i));
        box->hide();
        Frame1[i] = box;
        top->addWidget(box);
        return new QFormLayout(box);
    };
    // 0: one disk unit.
    {
        QFormLayout* f = frame(0, QString());
        f->addRow(caption(QStringLiteral("446:")), value("lblunidad"));
        // The total has no share of itself, so its third name is null and is skipped below.
        for (const auto& [text, names] :
             {std::pair{"588:", std::array<const char*, 3>{"lblesptot", "lblesptot2", nullptr}},
              std::pair{"589:", std::array<const char*, 3>{"lblespused", "lblespused2", "lblespused3"}},
              std::pair{"448:", std::array<const char*, 3>{"lblespres", "lblespres2", "lblespres3"}},
              std::pair{"447:", std::array<const char*, 3>{"lblespfree", "lblespfree2", "lblespfree3"}}}) {
            auto* row = new QHBoxLayout;
            // Wrapped in QByteArray to compare the characters; == on two plain char pointers would
            // compare addresses.
            const bool red = QByteArray(text) == "447:";
            for (const char* n : names)
                if (n)
                    row->addWidget(value(n, red ? "red" : "blue"));
            f->addRow(caption(QString::fromLatin1(text)), row);
        }
    }
    // 1-3: one camera; 4: a recording file; 5: a service; 6: a server.
    for (const auto& [i, title, nameLabel, ipLabel] :
         {std::tuple{1, "144", "lblcamnm", "lblcamip"}, std::tuple{2, "144", "lblcamnmip", "lblcamip2"},
          std::tuple{3, "144", "lblcamnmvideo", "lblcamipvideo"}}) {
        // The three camera boxes look alike but have label names of their own, because names are
        // looked up across the whole dialog.
        QFormLayout* f = frame(i, QString::fromUtf8(title));
        f->addRow(caption(QStringLiteral("114:")), value(nameLabel));
        f->addRow(caption(QStringLiteral("IP:")), value(ipLabel));
    }
    {
        QFormLayout* f = frame(4, QStringLiteral("590"));
        f->addRow(caption(QStringLiteral("223:")), value("lblpath"));
        f->addRow(caption(QStringLiteral("224:")), value("lblfile"));
    }
    {
        QFormLayout* f = frame(5, QString());
        // These three captions start empty: ShowServiceInfo gives them one of two sets of words.
        auto* l1 = caption(QString());
        l1->setObjectName(QStringLiteral("lbl1"));
        f->addRow(l1);
        auto* l2 = caption(QString());
        l2->setObjectName(QStringLiteral("lbl2"));
        auto* l3 = caption(QString());
        l3->setObjectName(QStringLiteral("lbl3"));
        f->addRow(l2, value("lblnm"));
        f->addRow(l3, value("lbldesc2"));
    }
    {
        QFormLayout* f = frame(6, QStringLiteral("341"));
        f->addRow(caption(QStringLiteral("114:")), value("lblServernm"));
        f->addRow(caption(QStringLiteral("102:")), value("lblserverip"));
    }
    // 7-9: the result lists.
    {
        QFormLayout* f = frame(7, QString());
        f->addRow(caption(QStringLiteral("587:")), value("lblNumErr"));
        Lvw = makeList(this, "Lvw", {QStringLiteral("144"), QStringLiteral("184")});
        f->addRow(Lvw);
    }
    {
        QFormLayout* f = frame(8, QString());
        f->addRow(caption(QStringLiteral("591:")), value("lblRdoRec"));
        lvwRec = makeList(this, "lvwRec", {QStringLiteral("224")});
        f->addRow(lvwRec);
    }
    {
        QFormLayout* f = frame(9, QString());
        f->addRow(caption(QStringLiteral("568:")), value("lblUnitNum"));
        lvwUnit = makeList(this, "lvwUnit",
                           {QStringLiteral("446"), QStringLiteral("448"), QStringLiteral("447"), QStringLiteral("184")});
        lvwUnit->headerItem()->setTextAlignment(1, Qt::AlignCenter);
        lvwUnit->headerItem()->setTextAlignment(2, Qt::AlignCenter);
        f->addRow(lvwUnit);
    }
    top->addStretch();
    // Runs after the three lists exist. Header sections count from 0 and ColumnClick counts from
    // 1, hence the + 1.
    for (QTreeWidget* list : {Lvw, lvwRec, lvwUnit})
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [this, list](int section) { ColumnClick(list, section + 1); });
    resize(7920 / kTwips, 4805 / kTwips);
}

// Gives null for a name the constructor did not use. Callers go through the result unchecked, so a
// label renamed there must be renamed in the fillers too.
QLabel* AdviseView::label(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

void AdviseView::CompactLayout()
{
    if (remote_) {
        QString name = QStringLiteral("LOCALHOST");
        // Key -1 stands for the local machine. For any other key the host name comes from the
        // supervision client, and a server it does not follow leaves the name empty.
        if (serverKey_ != -1) {
            const mrv::supervision::c_Server* server = supervisedServer(QString::number(serverKey_));
            name = server ? server->HostName : QString();
        }
        label("lblServer")->setText(name);
        label("Label1")->show();
        label("lblServer")->show();
        return;
    }
    // The hidden server row gives its room to the rows below it.
    resize(width(), height() - 340 / kTwips);
}

// A number outside 0 to 6 hides all seven boxes. The result boxes 7 to 9 are not touched.
void AdviseView::showMonitorFrame(int visible)
{
    for (int i = 0; i <= 6; ++i)
        Frame1[i]->setVisible(i == visible);
}

// Expects unit, total, used and free bytes, then the reserved percentage. "C:$1000$250$750$10"
// shows 25 % used, 75 % free and 100 bytes reserved. Each number is read before its labels are
// written, so an unreadable one leaves them blank, along with those after it.
void AdviseView::ShowDiskInfo(const QString& msgInfo)
{
    if (msgInfo.isEmpty())
        return;
    try {
        const QStringList d = split(msgInfo, QLatin1Char('$'));
        label("lblunidad")->setText(field(d, 0));
        const double total = number(field(d, 1));
        label("lblesptot")->setText(bytesText(field(d, 1)));
        label("lblesptot2")->setText(gb(total));
        const double used = number(field(d, 2));
        label("lblespused")->setText(bytesText(field(d, 2)));
        label("lblespused2")->setText(gb(used));
        // A total of zero ends the filling here instead of dividing by it; the used bytes are
        // already shown, the free and reserved rows stay blank. For 2000 of 3000 bytes the share
        // is 66.7 % with decimals and 66 % without.
        const auto share = [this](double part, double whole) {
            if (whole == 0)
                throw Stop{};
            const double v = part * 100 / whole;
            return (shareDecimals_ ? oneDecimal(v) : truncated(v)) + QStringLiteral(" %");
        };
        label("lblespused3")->setText(share(used, total));
        const double free = number(field(d, 3));
        label("lblespfree")->setText(bytesText(field(d, 3)));
        label("lblespfree2")->setText(gb(free));
        label("lblespfree3")->setText(share(free, total));
        const double reservedShare = number(field(d, 4));
        // Only the percentage is sent, so the bytes are worked out from the total and rounded to a
        // whole count: 5 % of 1001 is 50.05, shown as 50.
        const double reserved = total * reservedShare / 100;
        label("lblespres")->setText(bytesText(QString::number(std::llround(reserved))));
        label("lblespres2")->setText(gb(reserved));
        label("lblespres3")->setText(field(d, 4) + QStringLiteral(" %"));
    } catch (const Stop&) {
    }
}

// Shared by the three camera boxes, which differ only in the labels passed in. The text starts
// with the camera number, then its name; the address is not in it and is looked up in the
// database.
void AdviseView::camInfo(const QString& msgInfo, const char* nameLabel, const char* ipLabel)
{
    if (msgInfo.isEmpty())
        return;
    try {
        const QStringList d = split(msgInfo, QLatin1Char('$'));
        bool ok = false;
        const int cod = field(d, 0).trimmed().toInt(&ok);
        if (!ok)
            return; // not a camera number: no camera
        mrv::brennix::C_Rcd rcd;
        // A negative result means the query did not open, and no row means the camera is not in
        // the table. Either way both labels stay empty.
        if (rcd.OpenRcd(mrv::brennix::Sql("select ip from ref where cod=?") << cod, mdl_main::Db()) >= 0 &&
            !rcd.RECEOF()) {
            const QVariant ip = rcd.Values(0);
            // Read before either label is written, so a text without a name does not leave an
            // address standing alone.
            const QString name = field(d, 1);
            label(ipLabel)->setText(ip.isNull() ? QString() : ip.toString());
            label(nameLabel)->setText(name);
        }
        if (rcd.state() != 0)
            rcd.CloseRcd();
    } catch (const Stop&) {
    }
}

void AdviseView::ShowCamDateInfo(const QString& msgInfo) { camInfo(msgInfo, "lblcamnm", "lblcamip"); }
void AdviseView::ShowCamIPInfo(const QString& msgInfo) { camInfo(msgInfo, "lblcamnmip", "lblcamip2"); }
void AdviseView::ShowCamVideoInfo(const QString& msgInfo) { camInfo(msgInfo, "lblcamnmvideo", "lblcamipvideo"); }

void AdviseView::ShowRecFileInfo(const QString& msgInfo)
{
    if (msgInfo.isEmpty())
        return;
    try {
        const QStringList d = split(msgInfo, QLatin1Char('$'));
        // Path and file are written one by one, so a text with a single part still shows its path.
        label("lblpath")->setText(field(d, 0));
        label("lblfile")->setText(field(d, 1));
    } catch (const Stop&) {
    }
}

// Puts a '#' between folder and name and drops the name from its first dot on: "C:\svc\rec.exe"
// gives "C:\svc\#rec", and "a.b.exe" would give "a". The slash counts only when there is no
// backslash. Without either the result is empty.
QString AdviseView::SplitFilePath(const QString& path)
{
    qsizetype at = path.lastIndexOf(QLatin1Char('\\'));
    if (at < 0)
        at = path.lastIndexOf(QLatin1Char('/'));
    if (at < 0)
        return QString();
    const QString name = path.mid(at + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return path.left(at + 1) + QLatin1Char('#') + (dot < 0 ? name : name.left(dot));
}

void AdviseView::ShowServiceInfo(const QString& msgInfo, std::uint8_t type)
{
    try {
        if (!msgInfo.isEmpty()) {
            label("lbl1")->setText(GetText(114));
            label("lbl2")->setText(GetText(223) + QLatin1Char(':'));
            label("lbl3")->setText(GetText(224) + QLatin1Char(':'));
            // The first '$' part is a program path, cut again into folder and name. A path with no
            // separator gives one empty part, so the folder label is emptied and reading the
            // second part stops before the name label.
            const QStringList parts = split(SplitFilePath(field(split(msgInfo, QLatin1Char('$')), 0)), QLatin1Char('#'));
            label("lblnm")->setText(field(parts, 0));
            label("lbldesc2")->setText(field(parts, 1));
        } else if (type == 1 || type == 2) {
            label("lbl1")->setText(GetText(593));
            label("lbl2")->setText(GetText(114) + QLatin1Char(':'));
            label("lbl3")->setText(GetText(115) + QLatin1Char(':'));
            label("lblnm")->setText(QStringLiteral("u_vssvcpro"));
            label("lbldesc2")->setText(QStringLiteral("Caldrix Pro Recordings and Alarms Service"));
        }
    } catch (const Stop&) {
    }
}

void AdviseView::ShowServerInfo(const QString& msgInfo)
{
    if (msgInfo.isEmpty())
        return;
    try {
        const QStringList d = split(msgInfo, QLatin1Char('$'));
        // The text is the server id, then its name. The name goes first, so it shows even when the
        // id leads to no server.
        label("lblServernm")->setText(field(d, 1));
        // The address is known only of a server the console follows.
        if (const mrv::supervision::c_Server* server = supervisedServer(field(d, 0)))
            label("lblserverip")->setText(server->HostIP);
    } catch (const Stop&) {
    }
}

// The count comes first, then one entry per item. "2$4@Gate@OK$7@Yard@ERROR$" shows 2 and adds the
// rows Gate/OK and Yard/ERROR. The closing '$' leaves an empty last entry, whose missing name
// throws Stop and so ends the loop. Rows are added to those already in the list.
void AdviseView::FillCamList(const QString& msgInfo, const QString& monitor)
{
    try {
        if (monitor == QLatin1String("6"))
            Lvw->headerItem()->setText(0, GetText(1000));
        const QStringList entries = split(msgInfo, QLatin1Char('$'));
        label("lblNumErr")->setText(field(split(field(entries, 0), QLatin1Char('@')), 0));
        for (int i = 1; i < entries.size(); ++i) {
            const QStringList e = split(entries.at(i), QLatin1Char('@'));
            // Both parts are read before the row is made, so a short entry leaves no half-filled
            // row.
            const QString name = field(e, 1);
            const QString state = field(e, 2);
            auto* row = new QTreeWidgetItem(Lvw, {name, state});
            // The row is already in the list at this point, so the count less one is its own
            // index: c0, c1 and so on.
            row->setData(0, Qt::UserRole, QStringLiteral("c%1").arg(Lvw->topLevelItemCount() - 1));
        }
    } catch (const Stop&) {
    }
}

void AdviseView::FillRecFileList(const QString& msgInfo)
{
    const QStringList entries = split(msgInfo, QLatin1Char('$'));
    // Needs no catch, since a split text has at least one part. Every part after it becomes a row,
    // empty ones included.
    label("lblRdoRec")->setText(entries.at(0));
    for (int i = 1; i < entries.size(); ++i)
        new QTreeWidgetItem(lvwRec, {entries.at(i)});
}

void AdviseView::FillUnitList(const QString& msgInfo)
{
    try {
        const QStringList entries = split(msgInfo, QLatin1Char('$'));
        label("lblUnitNum")->setText(field(split(field(entries, 0), QLatin1Char('@')), 0));
        for (int i = 1; i < entries.size(); ++i) {
            const QStringList e = split(entries.at(i), QLatin1Char('@'));
            const QString unit = field(e, 0);
            const QString reserved = field(e, 1) + QStringLiteral(" %");
            const QString free = truncated(number(field(e, 2))) + QStringLiteral(" %");
            const QString state = field(e, 3);
            auto* row = new QTreeWidgetItem(lvwUnit, {unit, reserved, free, state});
            row->setTextAlignment(1, Qt::AlignCenter);
            row->setTextAlignment(2, Qt::AlignCenter);
        }
    } catch (const Stop&) {
    }
}

// A click on the column last sorted upwards turns it round; any other click sorts upwards. The
// remembered column is shared by the three lists, so the same column number in another list also
// turns. Cells compare as text, which puts "10 %" before "9 %".
void AdviseView::ColumnClick(QTreeWidget* list, int column)
{
    const bool ascending = !(column == lastSortColumn_ && lastAscending_);
    lastAscending_ = ascending;
    lastSortColumn_ = column;
    list->sortItems(column - 1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Fills labels only; making the box visible is left to showMonitorFrame. The type matters to
// monitor 5 alone, and a monitor other than "0" to "6" changes nothing.
void AdviseView::showDetails(const QString& monitor, const QString& msgInfo, std::uint8_t type)
{
    if (monitor == QLatin1String("0"))
        ShowDiskInfo(msgInfo);
    else if (monitor == QLatin1String("1"))
        ShowCamDateInfo(msgInfo);
    else if (monitor == QLatin1String("2"))
        ShowCamIPInfo(msgInfo);
    else if (monitor == QLatin1String("3"))
        ShowCamVideoInfo(msgInfo);
    else if (monitor == QLatin1String("4"))
        ShowRecFileInfo(msgInfo);
    else if (monitor == QLatin1String("5"))
        ShowServiceInfo(msgInfo, type);
    else if (monitor == QLatin1String("6"))
        ShowServerInfo(msgInfo);
}

// Monitors 4 and 0 have lists of their own; any other value, unknown ones too, uses the camera
// list. The box is shown before it is filled, so it appears even if the text breaks off early.
void AdviseView::showResult(const QString& monitor, const QString& msgInfo)
{
    if (monitor == QLatin1String("4")) {
        Frame1[8]->show();
        FillRecFileList(msgInfo);
    } else if (monitor == QLatin1String("0")) {
        Frame1[9]->show();
        FillUnitList(msgInfo);
    } else {
        Frame1[7]->show();
        FillCamList(msgInfo, monitor);
    }
}

} // namespace mrv::ombrisk

// List and tree helpers on real item views, and the address-request receiver
// on loopback.
#include "desktoptest/DesktopTest.h"

#include "mrvclient/ListHelpers.h"
#include "mrvclient/mdl_ResJPG.h"
#include "mrvclient/SckWndMdl.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QUdpSocket>

using namespace mrv::client;

namespace {

// Runs the view helpers on small QTreeWidgets and reads the outcome back from the items, the style
// sheet or a grabbed image. The sort helpers rewrite a column's texts into a sortable form, the
// widget sorts them, and a second call restores the display form, so the three steps must come in
// that order. The request tests go from parsing a datagram, through the device list and its limit,
// to a Receiver on a real UDP socket that fills the same kind of list. Boolean results of the
// helpers follow the -1 for true, 0 for false convention.
QStringList columnTexts(QTreeWidget& list, int column)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(column);
    return out;
}

} // namespace

TEST(ClientViews, ColumnSortWithNegativeNumbersAndDates)
{
    mrv::desktoptest::ensureApp();
    QTreeWidget list;
    list.setColumnCount(2);
    for (auto [n, d] : {std::pair{"42", "02/01/2026 10:00:00"}, std::pair{"-3", "01/02/2025 09:00:00"},
                        std::pair{"7", "15/01/2026 08:00:00"}}) {
        auto* item = new QTreeWidgetItem(&list);
        item->setText(0, QString::fromLatin1(n));
        item->setText(1, QString::fromLatin1(d));
    }
    modLVSorting::SetColumnTag(&list, 0, "00000|#|5");
    modLVSorting::PrepareColumnSort(&list, 0, 0);
    // Sorting compares text, so numbers are padded to equal width: 42 becomes 00042. A negative
    // number is written as its complement, 100000 - 3 = 99997, behind five blanks, and a blank
    // sorts before any digit, which puts -3 ahead of 7.
    EXPECT_EQ(columnTexts(list, 0), (QStringList{"00042", "     99997!", "00007"}));
    list.sortItems(0, Qt::AscendingOrder);
    // The last argument picks the direction: 0 writes the sortable form, 1 turns it back for
    // display. The rows keep the order the sort gave them.
    modLVSorting::PrepareColumnSort(&list, 0, 1);
    EXPECT_EQ(columnTexts(list, 0), (QStringList{"-3", "7", "42"}));

    // The first part of the tag is the form to sort by, the second the form shown. With the year
    // first, text order is also time order: 02/01/2026 sorts as 2026/01/02.
    modLVSorting::SetColumnTag(&list, 1, "yyyy/mm/dd hh:nn:ss|dd/mm/yyyy hh:nn:ss");
    modLVSorting::PrepareColumnSort(&list, 1, 0);
    list.sortItems(1, Qt::AscendingOrder);
    modLVSorting::PrepareColumnSort(&list, 1, 1);
    EXPECT_EQ(columnTexts(list, 1),
              (QStringList{"01/02/2025 09:00:00", "02/01/2026 10:00:00", "15/01/2026 08:00:00"}));

    // A single-part tag cannot be turned back.
    modLVSorting::SetColumnTag(&list, 0, "00000");
    // Without a second part there is no display form to go back to, and the call throws rather
    // than leave the sortable text in the list.
    EXPECT_THROW(modLVSorting::PrepareColumnSort(&list, 0, 1), mrv::platform::ComError);
}

TEST(ClientViews, CheckBoxesHitTestsAndNodeHandles)
{
    mrv::desktoptest::ensureApp();
    QTreeWidget list;
    new QTreeWidgetItem(&list, QStringList{"a"});
    // Only -1 turns the boxes on here; 1 leaves the rows without them. Callers have to pass -1 and
    // not a C++ true.
    gbl_LVChkBoxes::SetCheckBoxes(&list, 1);
    EXPECT_FALSE(list.topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
    gbl_LVChkBoxes::SetCheckBoxes(&list, -1);
    EXPECT_TRUE(list.topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(gbl_LVChkBoxes::GetItemChecked(&list, 0), 0);
    EXPECT_EQ(gbl_LVChkBoxes::CheckItem(&list, 0), 0);
    EXPECT_EQ(gbl_LVChkBoxes::GetItemChecked(&list, 0), -1);
    EXPECT_EQ(gbl_LVChkBoxes::UncheckItem(&list, 0), 0);
    EXPECT_EQ(gbl_LVChkBoxes::GetItemChecked(&list, 0), 0);
    // There is no row 5, yet the result is the same 0 as for a row that was checked. The return
    // value cannot tell a caller whether the row exists; GetItemChecked reads the state.
    EXPECT_EQ(gbl_LVChkBoxes::CheckItem(&list, 5), 0);

    QTreeWidget tree;
    tree.resize(300, 300);
    for (int r = 0; r < 2; ++r) {
        auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("root%1").arg(r)});
        for (int c = 0; c < 3; ++c)
            new QTreeWidgetItem(root, QStringList{QStringLiteral("child%1.%2").arg(r).arg(c)});
    }
    tree.expandAll();
    tree.show();
    QTreeWidgetItem* third = tree.topLevelItem(1)->child(2);
    // Positions count from 1, while child(2) counts from 0.
    EXPECT_EQ(modTreeView::GetNodePosition(third), 3);
    EXPECT_EQ(modTreeView::GetNodeHandle(&tree, third), third);
    QTreeWidget empty;
    // A node that belongs to another tree is not found, and the answer is null rather than the
    // node passed in.
    EXPECT_EQ(modTreeView::GetNodeHandle(&empty, third), nullptr);

    QTreeWidgetItem* item = tree.topLevelItem(0);
    EXPECT_EQ(modTreeView::SetNodeCheck(item, -1), -1);
    EXPECT_EQ(modTreeView::GetNodeCheck(item), -1);
    const QRect row = tree.visualRect(tree.indexFromItem(item, 0));
    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.rect = row;
    // The style lays out a check box only when the option says that the item has one. Without
    // HasCheckIndicator there would be no usable rectangle to click in.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
    // The item is checked at this point. On the box the result is the state the click will lead
    // to, on the label it is the present state, and away from any item it is 0, which is also what
    // an unchecked item gives.
    EXPECT_EQ(modTreeView::HitTestNodeCheck(&tree, box.center()), 0);              // the click clears it
    EXPECT_EQ(modTreeView::HitTestNodeCheck(&tree, QPoint(row.right() - 2, row.center().y())), -1); // label
    EXPECT_EQ(modTreeView::HitTestNodeCheck(&tree, QPoint(5, 290)), 0);            // no item
}

TEST(ClientViews, BackgroundOnlyFromAnExistingFile)
{
    mrv::desktoptest::ensureApp();
    QTreeWidget list;
    mdl_lvback::SetListBackground(&list, "/nonexistent/app00.dat");
    EXPECT_TRUE(list.styleSheet().isEmpty());
    QTemporaryDir dir;
    QFile f(dir.filePath("app00.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mrv::client::mdl_ResJPG::ResourceBytes("CVBACK"));
    // Closing flushes the written bytes, so the picture is complete on disk before the helper
    // looks for it.
    f.close();
    mdl_lvback::SetListBackground(&list, f.fileName());
    EXPECT_TRUE(list.styleSheet().contains(f.fileName()));

    // The picture lies under the rows only: the header keeps its look and
    // words, a chosen row its selection colour.
    list.setHeaderLabels({QStringLiteral("Camera"), QStringLiteral("State")});
    for (const char* name : {"Gate", "Yard"})
        new QTreeWidgetItem(&list, {QString::fromLatin1(name), QStringLiteral("Recording")});
    list.resize(400, 300);
    list.show();
    list.topLevelItem(1)->setSelected(true);
    const QImage picture = list.grab().toImage();
    const QRect header = list.header()->geometry();
    // Counts nearly black header pixels. The labels themselves may be dark, so up to a quarter is
    // allowed: in a header of 400 by 24 pixels, fewer than 2400 of 9600.
    int dark = 0;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x <= header.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 60;
    EXPECT_LT(dark, header.width() * header.height() / 4) << "the header is a dark strip";
    // visualItemRect is relative to the viewport, but the grab covers the whole widget with its
    // header. Without the shift the sample would be taken too high up.
    const QRect chosen = list.visualItemRect(list.topLevelItem(1)).translated(list.viewport()->pos());
    const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
    // Taken near the right edge, where the row's text is unlikely to reach. The three channel
    // differences together may come to 59, which leaves room for a style that shades the
    // selection.
    const QColor seen = picture.pixelColor(chosen.right() - 4, chosen.center().y());
    EXPECT_LT(std::abs(seen.red() - highlight.red()) + std::abs(seen.green() - highlight.green()) +
                  std::abs(seen.blue() - highlight.blue()),
              60)
        << "the chosen row shows " << seen.name().toStdString() << ", not the selection's "
        << highlight.name().toStdString();
}

TEST(AddressRequests, ParsedFieldsAndDroppedDatagrams)
{
    // Builds the fields the parser reads: the address length at offset 2, the transaction id at 4
    // to 7 and the hardware address from 28. The id is read low byte first, so 78 56 34 12 gives
    // 0x12345678.
    QByteArray d(300, '\0');
    d[2] = 6;
    d[4] = 0x78;
    d[5] = 0x56;
    d[6] = 0x34;
    d[7] = 0x12;
    d.replace(28, 6, QByteArray::fromHex("00408C123456"));
    auto r = SckWndMdl::ParseRequest(d);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->hardwareAddress, "00-40-8C-12-34-56");
    EXPECT_EQ(r->transactionId, 0x12345678u);

    d[2] = char(200); // a length past the 16-byte field drops the request
    EXPECT_FALSE(SckWndMdl::ParseRequest(d));
    // Six bytes end long before offset 28, so the datagram is dropped whatever its length byte
    // says.
    EXPECT_FALSE(SckWndMdl::ParseRequest(QByteArray::fromHex("0101060000AB"))); // no hardware address in it
}

TEST(AddressRequests, TheListStopsGrowingAtItsLimit)
{
    mrv::desktoptest::ensureApp();
    QTreeWidget cams;
    cams.setColumnCount(3);
    const QHostAddress from("192.0.2.9");
    // The counter fills the last part as four hex digits, so each address differs from the others
    // and every call adds a row.
    for (int i = 0; i < SckWndMdl::kMaxListedDevices; ++i)
        ASSERT_TRUE(SckWndMdl::AddRequest(&cams, {QStringLiteral("02-00-00-00-%1").arg(i, 4, 16, QLatin1Char('0')), 0},
                                          from, nullptr, nullptr));
    EXPECT_FALSE(SckWndMdl::AddRequest(&cams, {"00-40-8C-12-34-56", 0}, from, nullptr, nullptr));
    EXPECT_EQ(cams.topLevelItemCount(), SckWndMdl::kMaxListedDevices);
    // A device already listed still follows its sender.
    EXPECT_TRUE(SckWndMdl::AddRequest(&cams, {"02-00-00-00-0000", 0}, QHostAddress("192.0.2.10"), nullptr, nullptr));
    EXPECT_EQ(cams.topLevelItem(0)->text(2), "192.0.2.10");
}

TEST(AddressRequests, CamerasAreListedOnceAndFollowTheirSender)
{
    mrv::desktoptest::ensureApp();
    QTreeWidget cams;
    cams.setColumnCount(3);
    QLineEdit ip;
    QPushButton install;
    // Both controls start disabled so that the first listed request can be seen to enable them.
    ip.setEnabled(false);
    install.setEnabled(false);
    SckWndMdl::Receiver receiver(&cams, &ip, &install);
    QString error;
    // A failed bind of the requests' port names what works, no setting that
    // does nothing.
    {
        SckWndMdl::Receiver refused(&cams, &ip, &install);
        // The address is from a range reserved for documentation, so the bind is expected to fail
        // even for a user who may open port 67.
        ASSERT_FALSE(refused.Bind(QHostAddress(QStringLiteral("192.0.2.1")), 67, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("mrvipassign")) &&
                    error.contains(QStringLiteral("scripts/install-capabilities.sh")))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("BootpPort"))) << error.toStdString();
    }
    // Port 0 lets the system choose a free port, which the senders then ask for with localPort. No
    // special rights are needed for it.
    ASSERT_TRUE(receiver.Bind(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
    QSignalSpy listed(&receiver, &SckWndMdl::Receiver::requestListed);

    auto request = [](const char* macHex, quint32 xid) {
        QByteArray d(300, '\0');
        d[0] = 1;
        d[2] = 6;
        // Writes the id low byte first, matching the order in which ParseRequest reads it.
        for (int i = 0; i < 4; ++i)
            d[4 + i] = char((xid >> (8 * i)) & 0xff);
        d.replace(28, 6, QByteArray::fromHex(macHex));
        return d;
    };
    auto send = [&](const QHostAddress& from, const QByteArray& d) {
        QUdpSocket s;
        ASSERT_TRUE(s.bind(from, 0));
        // The count is taken before writing, so a signal that arrives early is not waited for
        // again. An ASSERT in here leaves only the lambda; the test itself goes on.
        const int before = listed.size();
        ASSERT_EQ(s.writeDatagram(d, QHostAddress::LocalHost, receiver.localPort()), d.size());
        ASSERT_TRUE(listed.size() > before || listed.wait(30000));
    };
    QByteArray forged = request("00408C999999", 9);
    forged[2] = char(200);
    QUdpSocket forger;
    // Nothing is listed for this datagram, so there is no signal to wait for. It is queued on the
    // same socket ahead of the next one, and once that is listed this one has been handled.
    ASSERT_EQ(forger.writeDatagram(forged, QHostAddress::LocalHost, receiver.localPort()), forged.size());
    send(QHostAddress("127.0.0.1"), request("00408C123456", 1));
    ASSERT_EQ(cams.topLevelItemCount(), 1); // the forged request before it listed nothing
    EXPECT_TRUE(ip.isEnabled());
    EXPECT_TRUE(install.isEnabled());
    send(QHostAddress("127.0.0.1"), request("00408CABCDEF", 2));
    ip.setEnabled(false);
    // Same hardware address as the first request but another sender and id: row 0 is updated in
    // place and no third row appears.
    send(QHostAddress("127.0.0.2"), request("00408C123456", 3));

    ASSERT_EQ(cams.topLevelItemCount(), 2);
    EXPECT_EQ(cams.topLevelItem(0)->text(1), "00-40-8C-12-34-56");
    EXPECT_EQ(cams.topLevelItem(0)->text(2), "127.0.0.2");
    EXPECT_EQ(cams.topLevelItem(0)->data(0, Qt::UserRole).toUInt(), 3u);
    EXPECT_EQ(cams.topLevelItem(1)->text(1), "00-40-8C-AB-CD-EF");
    EXPECT_FALSE(ip.isEnabled()); // an update leaves the dialog's controls alone
}

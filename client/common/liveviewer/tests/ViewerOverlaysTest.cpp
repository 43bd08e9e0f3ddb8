// The texts drawn into the picture, against a camera control of their own:
// the filter switched on and off, the block the control keeps, the
// placeholders drawn as of a given moment and how often they are redrawn.
#include "liveviewer/ViewerOverlays.h"

#include "desktoptest/DesktopTest.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QLocale>
#include <QtEndian>

#include <gtest/gtest.h>

using mrv::client::ViewerOverlays;

namespace {

// The text filter's bit in the control's set of wanted filters.
constexpr std::uint32_t kTextBit = 0x40;

// The drawn text of record `i` of a props block.
QByteArray drawnText(const QByteArray& props, int i)
{
    return QByteArray(props.constData() + 4 + i * ViewerOverlays::kRecordSize + ViewerOverlays::kTextAt);
}

} // namespace

TEST(ViewerOverlays, TheFirstTextSwitchesTheFilterOnAndClearingOff)
{
    mrv::desktoptest::ensureApp();
    mrv::camctrl::CMorvaneCamCtrl control;
    QString name = QStringLiteral("Gate");
    ViewerOverlays overlays(control, [&] { return name; });
    EXPECT_EQ(control.wantedFilters() & kTextBit, 0u);

    overlays.add(1, 2, 3, 4, "Arial", 12, false, false, 0xFF, 0, "Door");
    EXPECT_NE(control.wantedFilters() & kTextBit, 0u);
    EXPECT_EQ(control.keptProps(ViewerOverlays::kTextFilter), overlays.props());
    EXPECT_EQ(overlays.refreshInterval(), 0); // nothing to redraw

    // The camera's name is read when a text is added, not on a redraw.
    overlays.add(1, 2, 3, 4, "Arial", 12, false, false, 0xFF, 0, "##CAMNAME##");
    EXPECT_EQ(drawnText(overlays.props(), 1), "Gate");
    name = QStringLiteral("Yard");
    overlays.update(false);
    EXPECT_EQ(drawnText(overlays.props(), 1), "Gate");
    overlays.update(true);
    EXPECT_EQ(drawnText(overlays.props(), 1), "Yard");

    overlays.clear();
    EXPECT_EQ(control.wantedFilters() & kTextBit, 0u);
    EXPECT_EQ(overlays.count(), 0);
    EXPECT_TRUE(overlays.props().isEmpty());
}

TEST(ViewerOverlays, PlaceholdersAreDrawnAsOfTheMomentAndRedrawnAsOftenAsTheyChange)
{
    mrv::desktoptest::ensureApp();
    mrv::camctrl::CMorvaneCamCtrl control;
    ViewerOverlays overlays(control, [] { return QString(); });
    const QDateTime moment(QDate(2026, 3, 14), QTime(9, 26, 53));
    const QLocale locale = QLocale::system();

    overlays.add(0, 0, 100, 20, "Arial", 10, false, false, 0, -1, "##DATE##");
    EXPECT_EQ(overlays.refreshInterval(), ViewerOverlays::kDateInterval);
    overlays.add(0, 20, 100, 20, "Arial", 10, false, false, 0, -1, "##TIME##");
    EXPECT_EQ(overlays.refreshInterval(), ViewerOverlays::kTimeInterval);
    overlays.update(false, moment);
    EXPECT_EQ(drawnText(overlays.props(), 0), locale.toString(moment.date(), QLocale::ShortFormat).toLatin1());
    EXPECT_EQ(drawnText(overlays.props(), 1), locale.toString(moment.time(), QLocale::LongFormat).toLatin1());
    EXPECT_EQ(control.keptProps(ViewerOverlays::kTextFilter), overlays.props());

    // Cleared, the next date alone is redrawn at the date's pace again.
    overlays.clear();
    EXPECT_EQ(overlays.refreshInterval(), 0);
    overlays.add(0, 0, 100, 20, "Arial", 10, false, false, 0, -1, "##DATE##");
    EXPECT_EQ(overlays.refreshInterval(), ViewerOverlays::kDateInterval);
}

TEST(ViewerOverlays, TheBlockHoldsTheRecordsThatFitInTheFilterCodePage)
{
    std::vector<ViewerOverlays::Entry> entries(3);
    entries[0].left = -5;
    entries[0].back = 0x123456;
    entries[0].italic = true;
    entries[0].drawn = QByteArray("Caf\xE9", 4);
    entries[1].drawn = QByteArray(400, 'x');
    const QByteArray props = ViewerOverlays::PropsBlock(entries);
    // Two 404-byte records and the count fit in 1,024 bytes; the third not.
    ASSERT_EQ(props.size(), 4 + 2 * ViewerOverlays::kRecordSize);
    EXPECT_EQ(qFromLittleEndian<qint32>(props.constData()), 2);
    const char* r = props.constData() + 4;
    EXPECT_EQ(qFromLittleEndian<qint16>(r), -5);
    EXPECT_EQ(qFromLittleEndian<qint32>(r + ViewerOverlays::kBackAt), 0x123456);
    EXPECT_EQ(r[ViewerOverlays::kItalicAt], 1);
    EXPECT_EQ(drawnText(props, 0), QByteArray("Caf\xE9", 4));
    // A text longer than its field keeps its last byte 0.
    EXPECT_EQ(drawnText(props, 1), QByteArray(ViewerOverlays::kRecordSize - ViewerOverlays::kTextAt - 1, 'x'));

    // What add() makes of a UTF-8 text and font name.
    mrv::desktoptest::ensureApp();
    mrv::camctrl::CMorvaneCamCtrl control;
    ViewerOverlays overlays(control, [] { return QString(); });
    overlays.add(0, 0, 1, 1, QString::fromUtf8("Bahnschrift Négrita"), 9, true, false, 0, -1, QString::fromUtf8("Café"));
    EXPECT_EQ(drawnText(overlays.props(), 0), QByteArray("Caf\xE9", 4));
    EXPECT_EQ(QByteArray(overlays.props().constData() + 4 + ViewerOverlays::kFontAt), QByteArray("Bahnschrift N\xE9grita"));
}

// The alarm group window: the list at its left, each alarm's viewer in a
// cell of the chosen layout, the viewers moving up as alarms go.
#include "ViewerFixture.h"

#include "varneth/frmAlarmGroup.h"

#include "liveviewer/ViewerOverlays.h"
#include "liveviewer/frmCamViewerb.h"

#include <QLabel>
#include <QToolButton>

using namespace varnethtest;
using mrv::varneth::FrmMain;
using mrv::varneth::frmAlarmGroup;
using mrv::varneth::frmText;

namespace {

class GroupWindow : public ViewerTest {
protected:
    // A layout of 2 x 2 cells, code 90.
    void fourCells()
    {
        const double cells[4][4] = {{0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0.5, 1, 1}};
        for (int i = 0; i < 4; ++i)
            h.home.exec(mrv::brennix::Sql("insert into rgns (cod, idx, l, t, r, b) values (90, ?, ?, ?, ?, ?)")
                        << i << cells[i][0] << cells[i][1] << cells[i][2] << cells[i][3]);
    }
    frmAlarmGroup* groupMode(int layout)
    {
        const QByteArray value = "0#0#10#0#1#127,113,379,399#2#" + QByteArray::number(layout);
        settings(value.constData());
        return h.main()->groupWindow();
    }
    // The rectangle of cell k in a group window of list width `list`.
    QRect cell(int k, const frmAlarmGroup* group) const
    {
        QWidget probe;
        h.main()->PlaceInCell(&probe, k);
        (void)group;
        return probe.geometry();
    }
};

TEST_F(GroupWindow, ViewersFillTheCellsAndMoveUpWhenAnAlarmGoes)
{
    fourCells();
    frmAlarmGroup* group = groupMode(90);
    FrmMain* main = h.main();
    EXPECT_EQ(main->parentWidget(), group);
    EXPECT_EQ(main->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(main->height(), group->height());
    ASSERT_EQ(main->m_RgnsCnt, 4);
    QList<QByteArray> six;
    for (int i = 0; i < 6; ++i)
        six << logged(-1, "Alarm " + QByteArray::number(i), i % 5);
    h.send(six);
    h.take(6);
    ASSERT_EQ(main->tileCount(), 6);
    ASSERT_EQ(main->m_FrmCamviewersB.size(), 4);
    EXPECT_TRUE(main->full);
    EXPECT_TRUE(main->m_FrmCamviewers.empty()); // no free-floating windows in group mode
    const auto viewerOf = [&](int tile) {
        return qobject_cast<frmText*>(main->m_FrmCamviewersB.window(static_cast<std::int32_t>(main->tiles()[tile]->CVHwndB)));
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        frmText* v = viewerOf(k);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->parentWidget(), group);
        EXPECT_EQ(v->geometry(), cell(k, group));
        EXPECT_EQ(v->Text(), QStringLiteral("Alarm %1").arg(k));
        EXPECT_FALSE(v->imgCloseAlarm->isHidden());
        EXPECT_TRUE(main->entries()[k].acknowledged);
    }
    EXPECT_EQ(main->tiles()[4]->CVHwndB, 0);
    EXPECT_EQ(main->tiles()[5]->CVHwndB, 0);
    EXPECT_EQ(NotedSpeech::spoken.size(), 4);

    // The close-alarm picture of tile 1's viewer removes that alarm; the
    // later viewers move up a cell and the first viewer-less tile gets one.
    QPointer<frmText> second = viewerOf(1);
    QTest::mouseClick(second->imgCloseAlarm, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    ASSERT_EQ(main->tileCount(), 5);
    ASSERT_EQ(main->m_FrmCamviewersB.size(), 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        frmText* v = viewerOf(k);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->geometry(), cell(k, group));
        EXPECT_EQ(v->AlarmIndex, k);
        EXPECT_EQ(v->Text(), QStringLiteral("Alarm %1").arg(k < 1 ? k : k + 1));
    }
    EXPECT_EQ(main->tiles()[4]->CVHwndB, 0);
    EXPECT_TRUE(main->full);
}

TEST_F(GroupWindow, ARefreshedAlarmShowsItsNewTextInItsGroupViewerAndIsAcknowledgedWhenItGoes)
{
    fourCells();
    addCamera(7, QStringLiteral("Gate"));
    frmAlarmGroup* group = groupMode(90);
    FrmMain* main = h.main();
    h.send({logged(7, "Door forced", 0, 0, 0, true)});
    h.take(1);
    ASSERT_EQ(main->m_FrmCamviewersB.size(), 1);
    QPointer<mrv::client::frmCamViewerb> cam =
        qobject_cast<mrv::client::frmCamViewerb*>(main->m_FrmCamviewersB.at(0));
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->Cod, 7);
    EXPECT_EQ(cam->parentWidget(), group);
    EXPECT_TRUE(cam->overlays().props().contains("Door forced"));
    EXPECT_EQ(ackUser(0), QByteArray("root\0\0\0\0", 8)); // the viewer opened it
    const QRect place = cam->geometry();

    // A second alarm of the camera refreshes its tile: the same viewer in
    // the same cell shows the new text in place of the old one.
    h.send({logged(7, "Window broken", 1, 0, 0, true)});
    h.take(1);
    ASSERT_EQ(main->tileCount(), 1);
    ASSERT_EQ(main->m_FrmCamviewersB.size(), 1);
    EXPECT_EQ(main->m_FrmCamviewersB.at(0), cam.data());
    EXPECT_EQ(main->tiles()[0]->CVHwndB, cam->hwnd());
    EXPECT_EQ(main->cellsInUse, 1);
    EXPECT_FALSE(main->full);
    EXPECT_EQ(cam->geometry(), place);
    EXPECT_EQ(cam->overlays().count(), 1);
    EXPECT_TRUE(cam->overlays().props().contains("Window broken"));
    EXPECT_FALSE(cam->overlays().props().contains("Door forced"));
    EXPECT_TRUE(main->m_FrmCamviewers.empty());
    // The refreshed alarm has a record of its own, not yet acknowledged;
    // its viewer's close-alarm picture removes it and acknowledges it.
    EXPECT_EQ(ackUser(1), QByteArray(8, '\0'));
    main->CloseAlarmCamviewer(cam->hwnd());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(cam);
    EXPECT_TRUE(main->tiles()[0]->isHidden());
    EXPECT_TRUE(main->m_FrmCamviewersB.empty());
    EXPECT_EQ(ackUser(1), QByteArray("root\0\0\0\0", 8));
}

// Alarms that waited on the list get the cells when the console switches to
// group mode: nobody has looked at them, and none is attended until the
// operator opens it. An alarm that arrives in group mode is attended by its
// viewer showing it as it comes.
TEST_F(GroupWindow, ASwitchToGroupModeAttendsNoAlarmThatWaitedOnTheList)
{
    fourCells();
    FrmMain* main = h.main();
    h.send({logged(-1, "Alarm 0", 0), logged(-1, "Alarm 1", 1)});
    h.take(2);
    const QByteArray none(8, '\0'), root("root\0\0\0\0", 8);
    groupMode(90);
    ASSERT_EQ(main->m_FrmCamviewersB.size(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(main->tiles()[k]->CVHwndB, 0);
        EXPECT_FALSE(main->entries()[k].acknowledged);
        EXPECT_EQ(ackUser(k), none);
    }

    h.send({logged(-1, "Alarm 2", 2)});
    h.take(1);
    ASSERT_EQ(main->m_FrmCamviewersB.size(), 3);
    EXPECT_EQ(ackUser(2), root);

    main->OpenAlarm(1);
    EXPECT_EQ(ackUser(1), root);
    EXPECT_EQ(ackUser(0), none);
}

// A camera viewer in a cell narrower than its alarm's text shows the text
// from its start, cut at its end, and the whole of it as its tool tip.
TEST_F(GroupWindow, ACellsCaptionTooLongForItReadsFromItsStart)
{
    fourCells();
    addCamera(7, QStringLiteral("Gate"));
    frmAlarmGroup* group = groupMode(90);
    const QByteArray text = "Gate 7 opened (not attended when it ended)";
    h.send({logged(7, text, 0)});
    h.take(1);
    group->resize(h.main()->width() + 400, 500);
    auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(h.main()->m_FrmCamviewersB.at(0));
    ASSERT_TRUE(cam);
    QLabel* caption = cam->bottomLine();
    ASSERT_TRUE(spinUntil([&] { return caption->isVisible() && caption->width() < 250; }));
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("Gate 7"))) << caption->text().toStdString();
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
    EXPECT_EQ(caption->toolTip(), QString::fromLatin1(text));
}

TEST_F(GroupWindow, CellsTakeTheirShareOfTheAreaAndOverlapByOnePixel)
{
    h.home.exec(mrv::brennix::Sql("insert into rgns (cod, idx, l, t, r, b) values (91, 0, 0.5, 0, 1, 0.5)"));
    h.home.exec(mrv::brennix::Sql("insert into rgns (cod, idx, l, t, r, b) values (91, 1, 0, 0, 1, 1)"));
    frmAlarmGroup* group = groupMode(91);
    const int list = h.main()->width();
    group->resize(list + 801, 600);
    QWidget probe;
    h.main()->PlaceInCell(&probe, 0);
    // 400.5 goes to the even 400; the cell short of the bottom gets a pixel.
    EXPECT_EQ(probe.geometry(), QRect(list + 400, 0, 401, 301));
    h.main()->PlaceInCell(&probe, 1);
    EXPECT_EQ(probe.geometry(), QRect(list, 0, 801, 600)); // the whole area, exactly
}

TEST_F(GroupWindow, AFailedLayoutQueryGivesNoCells)
{
    groupMode(1);
    EXPECT_GT(h.main()->m_RgnsCnt, 0); // the built-in layout
    h.home.exec(mrv::brennix::Sql("drop table rgns"));
    h.main()->LoadRegions();
    EXPECT_EQ(h.main()->m_RgnsCnt, 0);
    EXPECT_TRUE(h.main()->cells().empty());
    h.send({logged(-1, "No cell", 0)});
    h.take(1);
    EXPECT_TRUE(h.main()->m_FrmCamviewersB.empty());
    EXPECT_TRUE(h.main()->full);
}

TEST_F(GroupWindow, ClosingItClosesTheConsoleUnlessTheSettingsTakeItDown)
{
    for (const bool settings : {true, false}) {
        SCOPED_TRACE(settings);
        QPointer<FrmMain> main = h.main();
        QPointer<frmAlarmGroup> group = groupMode(1);
        group->FormUnload = settings;
        group->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(group);
        if (settings) {
            ASSERT_TRUE(main);
            EXPECT_EQ(main->parentWidget(), nullptr);
            EXPECT_TRUE(main->isWindow());
            EXPECT_TRUE(main->isVisible());
        } else {
            EXPECT_FALSE(main);
        }
    }
}

} // namespace

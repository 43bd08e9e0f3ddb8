// The console's main window: notice rows, their order when sorted, the
// login configuration the settings make, sounds, and the rows' lives with
// their notice windows.
#include "ConsoleFixture.h"

#include "ombrisk/frmAdvise.h"
#include "ombrisk/modCodec.h"

#include "mrvlang/mdl_ml.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

using namespace mrv::ombrisk;
using test::ConsoleHome;
using test::column;

namespace {

// The home parameter is there to make the caller build a ConsoleHome first, since its constructor
// resets the console's state. A failed start is reported with EXPECT because ASSERT cannot be used
// in a function that returns a value; callers therefore check the pointer themselves.
frmMain* startConsole(ConsoleHome& home)
{
    (void)home;
    EXPECT_EQ(test::start({}), mdl_main::kRunning);
    return mdl_main::MainWindow();
}

TEST(OmbriskMain, NoticeRows)
{
    ConsoleHome home;
    frmMain* main = startConsole(home);
    ASSERT_NE(main, nullptr);
    // For a result, type 3, the icon follows the number before the first "$" of the info: "2$..."
    // and "1$" give the error icon 3, "0$..." gives 1. A bare "1" has no "$", is not read as a
    // count of failures, and gets icon 1. The other types have fixed icons here: 0 gives 1, 1
    // gives 2 and 2 gives 3.
    const struct {
        std::uint8_t procid, type;
        const char* time;
        const char* info;
        const char* typeText; // nullptr: the language text of the type
        int icon;
    } cases[] = {
        {0, 2, "20230315120000", "C:\\$100$60$40$20", nullptr, 3},
        {4, 1, "20230315120001", "", nullptr, 2},
        // A result with failed elements shows as an error, named as a result.
        {2, 3, "20230315120002", "2$1@Gate@ERROR$2@Yard@ERROR", "Result", 3},
        {2, 3, "20230315120003", "0$1@Gate@OK$2@Yard@OK", "Result", 1},
        // One camera, and the camera probe ends its summary without "$".
        {2, 3, "20230315120003", "1$1@Gate@ERROR", "Result", 3},
        {2, 3, "20230315120003", "1$", "Result", 3},
        {2, 3, "20230315120003", "1", "Result", 1},
        // The same clock tick twice: both rows are listed.
        {5, 0, "20230315120003", "", nullptr, 1},
    };
    for (const auto& c : cases)
        main->NewMessage(0, c.procid, c.type, QStringLiteral("desc"), QString::fromLatin1(c.time),
                         QString::fromLatin1(c.info));
    ASSERT_EQ(main->Lvw->topLevelItemCount(), int(std::size(cases)));
    // Five of the rows share the time 20230315120003, so a key made from the time alone would
    // collide. The set must end up with one key for each row.
    QSet<QString> keys;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        QTreeWidgetItem* row = main->Lvw->topLevelItem(i);
        EXPECT_EQ(row->text(0), c.typeText ? QString::fromLatin1(c.typeText) : mdl_main::ItemTypeName(c.type));
        EXPECT_EQ(row->text(1), mdl_main::MonitorName(c.procid));
        const QString t = QString::fromLatin1(c.time);
        // The expected date is built with the same locale and format as the console uses, so the
        // test passes under any regional setting.
        EXPECT_EQ(row->text(2), QLocale().toString(QDateTime::fromString(t, "yyyyMMddhhmmss"), frmMain::DateFormat()));
        // The tag keeps the raw notice, joined by "#": the second case reads
        // "4#1#20230315120001#desc#" with an empty info at the end.
        EXPECT_EQ(frmMain::rowTag(row), QStringLiteral("%1#%2#%3#desc#%4")
                                            .arg(c.procid)
                                            .arg(c.type)
                                            .arg(t, QString::fromLatin1(c.info)));
        EXPECT_EQ(row->data(0, frmMain::kIconRole).toInt(), c.icon);
        keys << frmMain::rowKey(row);
        // Only the newest row stays selected.
        EXPECT_EQ(row->isSelected(), i == int(std::size(cases)) - 1);
    }
    EXPECT_EQ(keys.size(), int(std::size(cases)));

    // The second argument is the connection's state: 0 adds a failure row with the error icon, 1
    // adds a row of type 0. They are the last two rows, n - 2 and n - 1, and their NOSHOW tags set
    // them apart from the tags of real notices.
    main->ServerConnectionChanged(0, 0);
    main->ServerConnectionChanged(0, 1);
    const int n = main->Lvw->topLevelItemCount();
    EXPECT_EQ(main->Lvw->topLevelItem(n - 2)->text(1), QStringLiteral("Supervision service: failed"));
    EXPECT_EQ(frmMain::rowTag(main->Lvw->topLevelItem(n - 2)), QStringLiteral("NOSHOW1"));
    EXPECT_EQ(main->Lvw->topLevelItem(n - 2)->data(0, frmMain::kIconRole).toInt(), 3);
    EXPECT_EQ(frmMain::rowTag(main->Lvw->topLevelItem(n - 1)), QStringLiteral("NOSHOW2"));
    EXPECT_EQ(main->Lvw->topLevelItem(n - 1)->text(0), mdl_main::ItemTypeName(0));
    // Every column holds its texts whole: the list scrolls sideways rather
    // than cut a monitor's name or a date.
    const QFontMetrics metrics = main->Lvw->fontMetrics();
    for (int i = 0; i < n; ++i)
        for (int col = 0; col < 3; ++col)
            EXPECT_GE(main->Lvw->columnWidth(col), metrics.horizontalAdvance(main->Lvw->topLevelItem(i)->text(col)))
                << main->Lvw->topLevelItem(i)->text(col).toStdString();
    // ... and the window widens for them where the screen has room: the
    // date ends inside the list, not at the window's edge.
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    const int columns = main->Lvw->columnWidth(0) + main->Lvw->columnWidth(1) + main->Lvw->columnWidth(2);
    // A precondition of the next check: on a screen too narrow for the columns the window could
    // not widen, and a failure there would say nothing about the console.
    ASSERT_LT(columns + 60, main->screen()->availableGeometry().width());
    EXPECT_LE(columns, main->Lvw->viewport()->width());
}

TEST(OmbriskMain, SortingByDateKeepsTheDisplayFormAndTheOrder)
{
    ConsoleHome home;
    frmMain* main = startConsole(home);
    ASSERT_NE(main, nullptr);
    // Day-first texts that sort wrongly as text: 05/03/2019 is before
    // 01/04/2019, and 2018 before both.
    for (const char* t : {"20190401100000", "20190305140211", "20181231235959"})
        main->NewMessage(0, 0, 0, QStringLiteral("d"), QString::fromLatin1(t), QString());
    // Turns a raw time into the text the list shows, so the expected order is written in times
    // that can be read as dates.
    const auto shown = [](const char* t) {
        return QLocale().toString(QDateTime::fromString(QString::fromLatin1(t), "yyyyMMddhhmmss"), frmMain::DateFormat());
    };
    // The first click on the date column sorts ascending and the second click on it turns the
    // order round.
    main->ColumnClick(2);
    EXPECT_EQ(column(main->Lvw, 2),
              (QStringList{shown("20181231235959"), shown("20190305140211"), shown("20190401100000")}));
    main->ColumnClick(2);
    EXPECT_EQ(column(main->Lvw, 2),
              (QStringList{shown("20190401100000"), shown("20190305140211"), shown("20181231235959")}));
    // A sorted list stays sorted: the new row is not last, and the last row
    // is the one selected.
    main->NewMessage(0, 0, 0, QStringLiteral("d"), QStringLiteral("20200101000000"), QString());
    // In descending order the 2020 row belongs at index 0. The selection goes by position, so the
    // 2018 row at index 3 is the one selected, although it is not the new one.
    EXPECT_EQ(main->Lvw->topLevelItem(0)->text(2), shown("20200101000000"));
    EXPECT_TRUE(main->Lvw->topLevelItem(3)->isSelected());
    EXPECT_FALSE(main->Lvw->topLevelItem(0)->isSelected());
}

TEST(OmbriskMain, DatesShowInTheRegionalFormAndSortByDate)
{
    // The texts are written out here and not computed, which fixes the regional form itself. In
    // the German case a sort by text would put 01.04.2019 first and 31.12.2018 last, the wrong way
    // round by date.
    const struct {
        QLocale locale;
        QStringList ascending;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"12/31/2018 23:59:59", "3/5/2019 14:02:11", "4/1/2019 10:00:00"}},
        {QLocale(QLocale::German, QLocale::Germany), {"31.12.2018 23:59:59", "05.03.2019 14:02:11", "01.04.2019 10:00:00"}},
    };
    // QLocale::setDefault works for the whole process, so the default is kept here and put back
    // after the loop for the tests that follow.
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The default locale is set before the console starts, so the window is built and its rows
        // are formatted under the case's locale.
        QLocale::setDefault(c.locale);
        ConsoleHome home;
        frmMain* main = startConsole(home);
        ASSERT_NE(main, nullptr);
        for (const char* t : {"20190401100000", "20190305140211", "20181231235959"})
            main->NewMessage(0, 0, 0, QStringLiteral("d"), QString::fromLatin1(t), QString());
        main->ColumnClick(2);
        EXPECT_EQ(column(main->Lvw, 2), c.ascending);
        main->close();
    }
    QLocale::setDefault(before);
}

TEST(OmbriskMain, TheSettingsMakeTheLoginConfiguration)
{
    ConsoleHome home;
    // The cases run in order on one running console, and the last one leans on the one before it.
    // Its port "x" makes UpdateConfig return -1, and the login stays "3#1#0#0#1#1#0...", which the
    // fourth case made, not what its own SUPCONF would give. The third case shows the opposite:
    // too few fields bring back the default and do not keep the second case's values.
    const struct {
        const char* supconf; // nullptr: no row
        const char* support;
        int result;
        const char* login;
        int port;
    } cases[] = {
        {nullptr, nullptr, 0, "3#0#1#0#1#1#1#1#1#1#1#1#1#1", 564},
        {"1#0#1#30#0", "600", 0, "3#0#1#0#1#0#1#1#1#1#1#1#1#1", 600},
        // Four fields count as the default.
        {"0#0#0#30", nullptr, 0, "3#0#1#0#1#1#1#1#1#1#1#1#1#1", 564},
        {"1#1#0#30#1", nullptr, 0, "3#1#0#0#1#1#0#1#1#1#1#1#1#1", 564},
        // A port that is not a number keeps what the console had.
        {"1#0#0#30#0", "x", -1, "3#1#0#0#1#1#0#1#1#1#1#1#1#1", 564},
    };
    frmMain* main = startConsole(home);
    ASSERT_NE(main, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.supconf ? c.supconf : "none");
        // Both rows go first, so that a nullptr case really finds no row and does not read what
        // the previous case stored.
        mdl_main::Db().Execute(mrv::brennix::Sql("delete from prms where nm in ('SUPCONF','SUPPORT')"));
        if (c.supconf)
            modCodec::SetPrm(QStringLiteral("SUPCONF"), QString::fromLatin1(c.supconf));
        if (c.support)
            modCodec::SetPrm(QStringLiteral("SUPPORT"), QString::fromLatin1(c.support));
        EXPECT_EQ(main->UpdateConfig(), c.result);
        EXPECT_EQ(main->loginConf(), QString::fromLatin1(c.login));
        EXPECT_EQ(main->supPort(), c.port);
        // isVisibleTo asks whether the list would show if the main window did, so the check holds
        // without showing the window.
        EXPECT_EQ(main->Lvw->isVisibleTo(main), main->displayMode() == 0);
    }
}

TEST(OmbriskMain, TheServerStateViewFillsTheWindow)
{
    ConsoleHome home;
    // Stored before the start, because the test expects the display mode to be 1 as soon as the
    // console runs.
    home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('SUPCONF','1#1#1#30#1')"));
    frmMain* main = startConsole(home);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->displayMode(), 1);
    ASSERT_NE(main->m_ServerState, nullptr);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_EQ(main->m_ServerState->geometry(), main->rect());
    main->resize(main->width() + 120, main->height() + 80);
    // The view may follow the new size only when events are handled, so the check waits for it
    // instead of comparing at once.
    EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return main->m_ServerState->geometry() == main->rect(); }));
    main->close();
}

TEST(OmbriskMain, SoundsFollowTheSoundSettings)
{
    ConsoleHome home;
    mdl_main::State().SoundDevice = true;
    // The fields of supsound, as the cases show: the first switches sound on, the second is for
    // errors, the third for information and results, the fourth for type 1, the fifth for looping.
    // "1#1#1#1" lacks the fifth, so the default applies and type 1 stays silent although its own
    // field says 1.
    const struct {
        const char* supsound;
        int type;
        bool plays, loops;
    } cases[] = {
        {"1#1#0#0#1", 2, true, true},
        {"1#1#0#0#1", 0, false, false},
        // Results sound as information.
        {"1#0#1#0#0", 3, true, false},
        {"1#0#0#1#0", 1, true, false},
        // Four fields: the default, errors only, not looped.
        {"1#1#1#1", 2, true, false},
        {"1#1#1#1", 1, false, false},
        {"0#1#1#1#1", 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.supsound) + " type " + std::to_string(c.type));
        // Each case starts a new console within one home, so the previous console's state has to
        // be forgotten first.
        mdl_main::ResetForTests();
        mdl_main::State().SoundDevice = true;
        home.exec(mrv::brennix::Sql("delete from prms where nm='SUPSOUND'"));
        home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('SUPSOUND',?)") << QString(c.supsound));
        ASSERT_EQ(test::start({QStringLiteral("-NP")}), mdl_main::kRunning);
        frmMain* main = mdl_main::MainWindow();
        // Set again after the start, so the result does not depend on what the reset or the start
        // left in the flag, or on the machine having a sound device.
        mdl_main::State().SoundDevice = true;
        // The info "1$2$3" counts one failure when read as a result, yet the type 3 case plays
        // with errors switched off. The sound goes by the notice's type and not by the icon of its
        // row.
        main->NewMessage(0, 1, static_cast<std::uint8_t>(c.type), QStringLiteral("d"),
                         QStringLiteral("20230315120000"), QStringLiteral("1$2$3"));
        EXPECT_EQ(main->soundPlaying(), c.plays);
        EXPECT_EQ(main->soundLooped(), c.loops);
        // Opening a notice stops the sound.
        main->OpenAdvise(main->Lvw->topLevelItem(0));
        EXPECT_FALSE(main->soundPlaying());
        main->close();
    }
}

TEST(OmbriskMain, ANoticeWindowPerRowAndItsRowOnClose)
{
    // The first field of supclnt decides what closing a notice does to its row: with 1 the row
    // goes, with 0 it stays. The rest holds the window's place.
    for (const char* supclnt : {"1#0,0,0,0", "0#0,0,0,0"}) {
        SCOPED_TRACE(supclnt);
        ConsoleHome home;
        home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('supclnt',?)") << QString(supclnt));
        frmMain* main = startConsole(home);
        ASSERT_NE(main, nullptr);
        main->NewMessage(0, 4, 2, QStringLiteral("lost"), QStringLiteral("20230315120000"),
                         QStringLiteral("/rec/$cam1.rec"));
        QTreeWidgetItem* row = main->Lvw->topLevelItem(0);
        // The key is taken while the row exists. After the close the row pointer may be dangling,
        // so the row is looked up again by key.
        const QString key = frmMain::rowKey(row);
        main->OpenAdvise(row);
        // Opening the same row a second time must not make a second window.
        main->OpenAdvise(row);
        ASSERT_EQ(main->m_FrmAdvises.size(), 1);
        frmAdvise* advise = main->m_FrmAdvises.at(0);
        // The label shows the part of the info after the "$", without the folder in front of it.
        EXPECT_EQ(advise->label("lblfile")->text(), QStringLiteral("cam1.rec"));
        advise->close();
        EXPECT_TRUE(main->m_FrmAdvises.isEmpty());
        EXPECT_EQ(main->rowByKey(key) == nullptr, supclnt[0] == '1');
        main->move(40, 50);
        main->close();
        // The window's place goes into supclnt; its flag stays.
        const QStringList stored = home.rows("select val from prms where nm='supclnt'");
        ASSERT_EQ(stored.size(), 1);
        // left(2) keeps the flag and its "#", so for "1#0,0,0,0" the stored value has to begin
        // with "1#40,50,".
        EXPECT_TRUE(stored[0].startsWith(QString(supclnt).left(2) + "40,50,")) << stored[0].toStdString();
    }
}

// A notice stays on top of other programs, but not over the console's own
// windows the operator opens while it shows: it leaves the top layer while
// one shows and comes back when the last closes; a notice opened meanwhile
// opens in the ordinary layer.
TEST(OmbriskMain, NoticesStayOnTopButNotOverTheConsolesWindows)
{
    ConsoleHome home;
    frmMain* main = startConsole(home);
    ASSERT_NE(main, nullptr);
    for (const char* d : {"first", "second"})
        main->NewMessage(0, 4, 2, QString::fromLatin1(d), QStringLiteral("20230315120000"),
                         QStringLiteral("/rec/$cam1.rec"));
    // The flag is read from the native window handle, so a change made there without going through
    // the widget is seen as well. A notice that has no handle yet counts as not on top.
    const auto onTop = [](const frmAdvise* notice) {
        return notice->windowHandle() && notice->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    };
    main->OpenAdvise(main->Lvw->topLevelItem(0));
    ASSERT_EQ(main->m_FrmAdvises.size(), 1);
    frmAdvise* first = main->m_FrmAdvises.at(0);
    EXPECT_TRUE(onTop(first));
    // Each menu command is paired with the main window's member that holds the window it opens, so
    // one loop can check four kinds of window.
    const std::pair<const char*, QPointer<QWidget> frmMain::*> windows[] = {
        {"ConfigGeneral", &frmMain::m_FrmCfg},
        {"OnDemand", &frmMain::m_FrmOnLine},
        {"ViewLog", &frmMain::m_FrmLog},
        {"ConfigProfiles", &frmMain::m_FrmProf},
    };
    for (const auto& [command, member] : windows) {
        SCOPED_TRACE(command);
        main->MenuCommand(QString::fromLatin1(command));
        const QPointer<QWidget> opened = main->*member;
        ASSERT_TRUE(opened && opened->isVisible());
        // The notice may leave the top layer only once events are handled, so the test polls for
        // it here, and again for the return after the close.
        EXPECT_TRUE(mrv::testpeers::spinUntil([&] { return !onTop(first); }));
        // True in the first turn alone: the second notice is opened while the settings window
        // shows and must start in the ordinary layer. Both notices stay open for the later turns,
        // so the last check of the loop can use at(1).
        if (main->m_FrmAdvises.size() == 1) {
            main->OpenAdvise(main->Lvw->topLevelItem(1));
            ASSERT_EQ(main->m_FrmAdvises.size(), 2);
            EXPECT_FALSE(onTop(main->m_FrmAdvises.at(1)));
        }
        opened->close();
        EXPECT_TRUE(mrv::testpeers::spinUntil([&] { return onTop(first) && onTop(main->m_FrmAdvises.at(1)); }));
    }
    main->close();
}

TEST(OmbriskMain, DeleteAndClearAsk)
{
    ConsoleHome home;
    frmMain* main = startConsole(home);
    ASSERT_NE(main, nullptr);
    for (int i = 0; i < 3; ++i)
        main->NewMessage(0, 0, 0, QStringLiteral("d%1").arg(i), QStringLiteral("20230315120000"), QString());
    // The newest row, d2, is selected already, so d0 and d2 go together and d1 is left.
    main->Lvw->topLevelItem(0)->setSelected(true); // and the last one
    home.boxes.answer = QMessageBox::No;
    main->MenuCommand(QStringLiteral("MsgListDelete"));
    EXPECT_EQ(main->Lvw->topLevelItemCount(), 3);
    home.boxes.answer = QMessageBox::Yes;
    main->MenuCommand(QStringLiteral("MsgListDelete"));
    ASSERT_EQ(main->Lvw->topLevelItemCount(), 1);
    EXPECT_TRUE(frmMain::rowTag(main->Lvw->topLevelItem(0)).contains("#d1#"));
    main->MenuCommand(QStringLiteral("MsgListClear"));
    EXPECT_EQ(main->Lvw->topLevelItemCount(), 0);
    // The refused deletion counts as a question too: text 596 is asked twice for the deletions and
    // 595 once for the clearing.
    EXPECT_EQ(home.boxes.questions,
              (QStringList{mrv::lang::mdl_ml::GetText(596), mrv::lang::mdl_ml::GetText(596),
                           mrv::lang::mdl_ml::GetText(595)}));
}

} // namespace

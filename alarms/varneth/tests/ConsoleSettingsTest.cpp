// The "alrmclnt" settings: what each stored value makes of the running
// console, and the settings window that edits and saves them.
#include "ConsoleFixture.h"

#include "varneth/frmCfg.h"

#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace varnethtest;
using mrv::varneth::FrmMain;
using mrv::varneth::frmCfg;

namespace {

void storeSettings(const ConsoleHome& h, const char* value)
{
    h.home.exec(mrv::brennix::Sql("delete from prms where nm='alrmclnt'"));
    if (value)
        h.home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('alrmclnt',?)") << QString::fromUtf8(value));
}

TEST(ConsoleSettings, StoredValuesAndWhatTheyMakeOfTheConsole)
{
    const struct {
        const char* value; // nullptr: no row
        int showMode;
        bool visible;
        bool autoDelete, deleteOnClose, dock;
        int deleteSeconds; // each new tile's countdown
        int layout;
        QRect frame;       // checked when not null
    } cases[] = {
        // No row: pop-up mode, hidden, docking allowed, delete on close.
        {nullptr, 0, false, false, true, true, 0, 1, {}},
        {"1#1#2#1#1#100,50,352,450#1#3", 1, true, true, true, true, 120, 3,
         QRect(100, 50, FrmMain::kTileWidth + FrmMain::kBarWidth, 400)},
        {"0#1#x#2#0#10,20,200,320#1#1", 1, true, true, false, false, 3600, 1,
         QRect(10, 20, FrmMain::kTileWidth, 300)},
        {"0#1#0#0#1#10,20,200,320#2#4", 2, true, true, true, false, 10, 4, {}},
        // Seven items: layout 1 in list mode, 0 in pop-up mode.
        {"0#0#10#0#1#10,20,200,320#1", 1, true, false, true, false, 0, 1, {}},
        {"0#1#5#1#1#10,20,200,320#0", 0, false, true, true, false, 300, 0, {}},
        // The row without a value shows the window as it is.
        {"", 0, true, false, true, true, 0, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no row)");
        ConsoleHome h("0", c.value);
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        h.main()->UpdateConfig();
        const auto& cfg = h.main()->config();
        EXPECT_EQ(cfg.showMode, c.showMode);
        EXPECT_EQ(cfg.groupMode, c.showMode == 2);
        EXPECT_EQ(h.main()->isVisible(), c.visible);
        EXPECT_EQ(cfg.autoDelete, c.autoDelete);
        EXPECT_EQ(h.main()->tmrDelAlarAut()->isActive(), c.autoDelete);
        EXPECT_EQ(cfg.deleteOnClose, c.deleteOnClose);
        EXPECT_EQ(cfg.dockWindow, c.dock);
        EXPECT_EQ(cfg.layoutCode, c.layout);
        if (c.autoDelete) {
            EXPECT_EQ(cfg.deleteDelaySeconds, c.deleteSeconds);
        }
        if (!c.frame.isNull()) {
            // As wide as a tile (and the bar) inside its borders.
            const QRect outer = h.main()->frameGeometry();
            EXPECT_EQ(outer.topLeft(), c.frame.topLeft());
            EXPECT_EQ(outer.height(), c.frame.height());
            EXPECT_EQ(h.main()->width(), c.frame.width());
            EXPECT_EQ(h.main()->property("WNDWIDTH").toInt(), outer.width());
            EXPECT_EQ(h.main()->Sb()->isVisible(), c.dock);
        }
        EXPECT_TRUE(h.home.boxes.messages.isEmpty()) << h.home.boxes.messages.join('\n').toStdString();
    }
}

TEST(ConsoleSettings, AValueItCannotReadStopsWithAMessageAndKeepsTheTimer)
{
    const char* bad[] = {
        "0#0#10",                              // fewer than seven items
        "0#0#10#0#1#1,2,3#1#1",                // three numbers of the rectangle
        "0#0#10#0#1#1,2,3,99999#1#1",          // beyond 16 bits
        "a#1#10#0#1#1,2,3,4#1#1",              // item 0 no number
        "0#1#10#0#1#1,2,3,4#list#1",           // item 6 no number
    };
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        h.main()->SetAutoDelete(true, 5);
        storeSettings(h, value);
        h.home.boxes.messages.clear();
        h.home.boxes.titles.clear();
        h.main()->UpdateConfig();
        ASSERT_EQ(h.home.boxes.messages.size(), 1);
        EXPECT_EQ(h.home.boxes.titles[0], QStringLiteral("Alarm console settings"));
        EXPECT_TRUE(h.main()->tmrDelAlarAut()->isActive());
    }
    // A show mode the console does not know reads nothing more: the
    // deletion timer goes off, the window stays as it was.
    storeSettings(h, "0#1#5#0#1#1,2,300,400#3#1");
    const QRect before = h.main()->frameGeometry();
    h.home.boxes.messages.clear();
    h.main()->UpdateConfig();
    EXPECT_TRUE(h.home.boxes.messages.isEmpty());
    EXPECT_FALSE(h.main()->tmrDelAlarAut()->isActive());
    EXPECT_EQ(h.main()->frameGeometry(), before);
    EXPECT_TRUE(h.main()->isVisible());
}

// Logins on, so that the user log keeps the window's entries.
struct LoggedIn {
    LoggedIn(const char* settings = kListMode)
        : h("1", settings)
    {
        h.home.addUser(QStringLiteral("root"), QStringLiteral("Root-Password-1"));
        started = h.start({QStringLiteral("LOGIN#root#-")}, "Root-Password-1\n");
    }
    ConsoleHome h;
    int started = 0;
};

TEST(ConsoleSettings, TheWindowOpensFilledSavesAndLogsOnlyWhatTheOperatorDid)
{
    LoggedIn l("1#1#2#1#0#100,50,352,450#1#3");
    ASSERT_EQ(l.started, mdl_main::kRunning);
    FrmMain* main = l.h.main();
    main->OpenSettings();
    frmCfg* cfg = main->settingsWindow();
    ASSERT_NE(cfg, nullptr);
    EXPECT_TRUE(cfg->isVisible());
    EXPECT_TRUE(cfg->chkDockWindow()->isChecked());
    EXPECT_TRUE(cfg->chkAutoclear()->isChecked());
    EXPECT_FALSE(cfg->chkDeleteOnClose()->isChecked());
    EXPECT_EQ(cfg->Ud()->value(), 2);
    EXPECT_EQ(cfg->TxtVal()->text(), QStringLiteral("2"));
    // The delay's units and the pop-up choice speak the console's language.
    QStringList units;
    for (int i = 0; i < cfg->Cmb()->count(); ++i)
        units << cfg->Cmb()->itemText(i);
    EXPECT_EQ(units, (QStringList{"Seconds", "Minutes", "Hours"}));
    EXPECT_EQ(cfg->Cmb()->currentText(), QStringLiteral("Minutes"));
    EXPECT_EQ(cfg->optShowAlarm(0)->text(), QStringLiteral("Pop-up"));
    EXPECT_TRUE(cfg->optShowAlarm(1)->isChecked());
    EXPECT_EQ(cfg->cmbGroup()->currentData().toString(), QStringLiteral("cod3"));
    EXPECT_TRUE(cfg->lblDeleteIn()->isEnabled());

    // The operator: deletion on close, hours, group mode.
    cfg->chkDeleteOnClose()->click();
    cfg->Cmb()->setCurrentIndex(2);
    QTest::keyClick(cfg->TxtVal(), Qt::Key_Up);
    cfg->optShowAlarm(2)->click();
    EXPECT_FALSE(cfg->Frame1()->isEnabled());
    EXPECT_FALSE(cfg->chkDockWindow()->isEnabled());
    EXPECT_TRUE(cfg->cmbGroup()->isEnabled());
    const QRect frame = main->frameGeometry();
    cfg->Command1()->click();
    EXPECT_EQ(main->settingsWindow(), nullptr);
    const QString stored = QStringLiteral("1#1#3#2#1#%1,%2,%3,%4#2#3")
                               .arg(frame.left())
                               .arg(frame.top())
                               .arg(frame.left() + frame.width())
                               .arg(frame.top() + frame.height());
    EXPECT_EQ(l.h.home.rows("select val from prms where nm='alrmclnt'"), QStringList{stored});
    // Applied at once.
    EXPECT_TRUE(main->config().groupMode);
    EXPECT_EQ(main->config().deleteDelaySeconds, 3 * 3600);

    mdl_main::ExitApp();
    QList<int> ids = l.h.home.userLogIds();
    ids.removeAll(550);
    ids.removeAll(1077);
    // Opened; four changes (no entry for filling it); saved; closed.
    EXPECT_EQ(ids, (QList<int>{5068, 5072, 5092, 5092, 5072, 5093, 5069}));
}

TEST(ConsoleSettings, TheWindowsSmallRules)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    h.main()->OpenSettings();
    frmCfg* cfg = h.main()->settingsWindow();
    ASSERT_NE(cfg, nullptr);

    // Automatic deletion off: its delay cannot be changed.
    if (cfg->chkAutoclear()->isChecked())
        cfg->chkAutoclear()->click();
    for (QWidget* w : {static_cast<QWidget*>(cfg->lblDeleteIn()), static_cast<QWidget*>(cfg->TxtVal()),
                       static_cast<QWidget*>(cfg->Ud()), static_cast<QWidget*>(cfg->Cmb())})
        EXPECT_FALSE(w->isEnabled());
    cfg->chkAutoclear()->click();
    EXPECT_TRUE(cfg->Ud()->isEnabled());

    // The delay stays within 1 to 60, and the box only shows it.
    cfg->Ud()->setValue(60);
    QTest::keyClick(cfg->TxtVal(), Qt::Key_Up);
    EXPECT_EQ(cfg->TxtVal()->text(), QStringLiteral("60"));
    cfg->Ud()->setValue(1);
    QTest::keyClick(cfg->TxtVal(), Qt::Key_Down);
    QTest::keyClicks(cfg->TxtVal(), QStringLiteral("7x"));
    EXPECT_EQ(cfg->TxtVal()->text(), QStringLiteral("1"));

    // Escape hides the window; it stays loaded.
    QTest::keyClick(cfg, Qt::Key_Escape);
    EXPECT_FALSE(cfg->isVisible());
    EXPECT_EQ(h.main()->settingsWindow(), cfg);
    cfg->Cmd_cancel()->click();
    EXPECT_EQ(h.main()->settingsWindow(), nullptr);
}

TEST(ConsoleSettings, ALayoutThatIsGoneIsNotSelectedAndSavesAsNone)
{
    ConsoleHome h("0", "0#0#10#0#1#127,113,379,399#1#9999");
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    h.main()->OpenSettings();
    frmCfg* cfg = h.main()->settingsWindow();
    ASSERT_NE(cfg, nullptr);
    EXPECT_GT(cfg->cmbGroup()->count(), 0);
    EXPECT_EQ(cfg->cmbGroup()->currentIndex(), -1);
    EXPECT_TRUE(cfg->ValueToSave().endsWith(QStringLiteral("#1#0"))) << cfg->ValueToSave().toStdString();
}

// The list window opens at its stored place only where a window of its own
// can stand: a place off every screen, or none, leaves it where a new
// console puts it, inside the work area.
TEST(ConsoleSettings, TheListOpensAtItsStoredPlaceOnlyWhereAWindowCanStand)
{
    const struct {
        const char* rect;
        bool taken;
    } cases[] = {
        {"100,50,352,450", true},
        {"0,0,0,0", false},
        {"-3000,-3000,-2748,-2600", false},
        {"5000,40,5252,440", false},
        {"100,-400,352,10", false}, // its title bar above the screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect);
        const QByteArray value = QByteArray("0#0#10#0#1#") + c.rect + "#1#1";
        ConsoleHome h("0", value.constData());
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        const QRect frame = h.main()->frameGeometry();
        const QStringList r = QString::fromLatin1(c.rect).split(QLatin1Char(','));
        EXPECT_EQ(frame.topLeft() == QPoint(r[0].toInt(), r[1].toInt()), c.taken) << frame.x() << "," << frame.y();
        EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(frame.topLeft()));
    }
}

// The list inside the group window has no place of its own: the settings
// saved there and the console's end keep the place it had as a window, and
// back in list mode it opens there.
TEST(ConsoleSettings, AfterGroupModeTheListKeepsItsOwnPlace)
{
    ConsoleHome h("0", "0#0#10#0#1#100,50,352,450#1#1");
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    FrmMain* main = h.main();
    ASSERT_EQ(main->frameGeometry().topLeft(), QPoint(100, 50));
    const auto storedPlace = [&] {
        return h.home.rows("select val from prms where nm='alrmclnt'").value(0).split(QLatin1Char('#')).value(5);
    };
    storeSettings(h, "0#0#10#0#1#100,50,352,450#2#1");
    main->UpdateConfig();
    ASSERT_NE(main->groupWindow(), nullptr);
    ASSERT_FALSE(main->isWindow());
    main->OpenSettings();
    ASSERT_NE(main->settingsWindow(), nullptr);
    EXPECT_EQ(main->settingsWindow()->ValueToSave().split(QLatin1Char('#')).value(5), QStringLiteral("100,50,352,450"));
    main->settingsWindow()->close();

    storeSettings(h, "0#0#10#0#1#100,50,352,450#1#1");
    main->UpdateConfig();
    ASSERT_TRUE(main->isWindow());
    EXPECT_EQ(main->frameGeometry().topLeft(), QPoint(100, 50));

    storeSettings(h, "0#0#10#0#1#100,50,352,450#2#1");
    main->UpdateConfig();
    ASSERT_FALSE(main->isWindow());
    main->close();
    EXPECT_EQ(storedPlace(), QStringLiteral("100,50,352,450"));
}

} // namespace

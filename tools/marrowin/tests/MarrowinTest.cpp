// The recovery window offscreen, on folders of fixture files and a real
// shared database: which rows the search lists, what deleting a row removes,
// who may delete, and the sorting of the list.
#include "desktoptest/DesktopTest.h"

#include "FrmMsg.h"
#include "frmMain.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/CActiveRecording.h"
#include "recording/RecordingLock.h"
#include "database/SharedDatabase.h"

#include "mrv/platform/FileShareLock.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

namespace bt = mrv::brennix;
using mrv::marrowin::frmMain;

class Marrowin : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::desktoptest::ensureApp();
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", QFile::encodeName(home_.path()).constData(), 1); // the recording locks
        QString error;
        ASSERT_TRUE(bt::SharedDatabase::create(home_.filePath("vureda.ddd"), &error)) << error.toStdString();
        ASSERT_TRUE(conn_.ADODBConnection()->open(home_.filePath("vureda.ddd"), &error));
        mrv::login::g_UserName = "root";
        folder_ = home_.filePath("rec") + "/";
        QDir().mkpath(folder_);
    }
    void TearDown() override
    {
        mrv::login::g_UserName.clear();
        ::unsetenv("MORVANE_HOME");
    }
    void touch(const QString& name, int daysAgo = 1)
    {
        QFile f(folder_ + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        const time_t t = QDateTime::currentDateTime().addDays(-daysAgo).toSecsSinceEpoch();
        const utimbuf times{t, t};
        ::utime(QFile::encodeName(f.fileName()).constData(), &times);
    }
    static QStringList names(QTreeWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
    static void select(QTreeWidget* list, const QString& name)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name) {
                list->setCurrentItem(list->topLevelItem(i), 0, QItemSelectionModel::NoUpdate);
                list->topLevelItem(i)->setSelected(true);
            }
    }

    QTemporaryDir home_;
    bt::C_DBConnection conn_;
    mrv::desktoptest::ScriptedBoxes boxes_;
    QString folder_;
};

TEST_F(Marrowin, TheSearchListsDescriptorSetsAndOlderSetsOnly)
{
    for (const char* f : {"a.dsc", "a.hhh", "b.hhh", "b.dat", "c.x.dsc", "c.x.hhh"})
        touch(f);
    frmMain w(conn_);
    EXPECT_EQ(w.RefreshRecordingsManual(folder_), 0);
    w.lvw->sortItems(0, Qt::AscendingOrder);
    ASSERT_EQ(names(w.lvw), QStringList({"a", "b"}));
    QTreeWidgetItem* a = w.lvw->topLevelItem(0);
    EXPECT_EQ(a->text(1), folder_);
    EXPECT_EQ(a->data(0, Qt::UserRole + 3).toString(), ".dsc");
    EXPECT_EQ(w.lvw->topLevelItem(1)->data(0, Qt::UserRole + 3).toString(), ".dat");
    EXPECT_TRUE(QDateTime::fromString(a->text(2), "dd/MM/yyyy hh:mm:ss").isValid()) << a->text(2).toStdString();
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(Marrowin, DeletingARowRemovesOnlyItsRecordingFilesAndOnlyRootMayDoIt)
{
    for (const char* f : {"a.dsc", "a.hhh", "a.h00003", "a.rec", "a.000.mds", "a.txt", "ab.dsc", "ab.hhh"})
        touch(f);
    frmMain w(conn_);
    ASSERT_EQ(w.RefreshRecordingsManual(folder_), 0);
    select(w.lvw, "a");

    // Someone else than root: told so, nothing deleted or imported.
    mrv::login::g_UserName = "operator";
    w.remove->trigger();
    w.add->trigger();
    ASSERT_EQ(boxes_.shown.size(), 2);
    for (const QString& text : boxes_.shown)
        EXPECT_TRUE(text.contains("root")) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder_ + "a.dsc"));
    EXPECT_EQ(w.lvw->topLevelItemCount(), 2);

    // Root, answering No: nothing either.
    mrv::login::g_UserName = "root";
    boxes_.answer = QMessageBox::No;
    w.remove->trigger();
    EXPECT_TRUE(QFileInfo::exists(folder_ + "a.dsc"));

    boxes_.answer = QMessageBox::Yes;
    w.remove->trigger();
    for (const char* gone : {"a.dsc", "a.hhh", "a.h00003", "a.rec", "a.000.mds"})
        EXPECT_FALSE(QFileInfo::exists(folder_ + gone)) << gone;
    EXPECT_TRUE(QFileInfo::exists(folder_ + "a.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder_ + "ab.dsc"));
    EXPECT_EQ(names(w.lvw), QStringList({"ab"}));
}

// A recording whose lock another program holds (a writer rewriting its
// descriptor, the retention tool cutting it), or one of whose files a writer
// or a player has open, keeps its files and its row.
TEST_F(Marrowin, ARecordingInUseElsewhereIsNotDeleted)
{
    for (const char* f : {"a.dsc", "a.hhh", "a.rec"})
        touch(f);
    frmMain w(conn_);
    ASSERT_EQ(w.RefreshRecordingsManual(folder_), 0);
    // Each holder holds until the function it returns is called.
    const std::function<std::function<void()>()> holders[] = {
        [&] {
            auto held = std::make_shared<std::promise<void>>();
            auto done = std::make_shared<std::promise<void>>();
            auto other = std::make_shared<std::thread>([this, held, done] {
                bt::RecordingLock lock((folder_ + "a").toStdString());
                EXPECT_TRUE(lock.lock(std::chrono::milliseconds(30000)));
                held->set_value();
                done->get_future().wait();
                lock.unlock();
            });
            held->get_future().wait();
            return std::function<void()>([done, other] {
                done->set_value();
                other->join();
            });
        },
        [&] {
            auto open = std::make_shared<mrv::platform::FileShareLock>();
            EXPECT_TRUE(open->acquire((folder_ + "a.hhh").toStdString(), mrv::platform::FileShareLock::Mode::Shared));
            return std::function<void()>([open] { open->release(); });
        },
    };
    for (const auto& hold : holders) {
        boxes_.shown.clear();
        select(w.lvw, "a");
        const std::function<void()> release = hold();
        w.remove->trigger();
        release();
        ASSERT_EQ(boxes_.shown.size(), 2); // the question, then the refusal
        EXPECT_TRUE(boxes_.shown[1].contains("in use")) << boxes_.shown[1].toStdString();
        for (const char* kept : {"a.dsc", "a.hhh", "a.rec"})
            EXPECT_TRUE(QFileInfo::exists(folder_ + kept)) << kept;
        EXPECT_EQ(names(w.lvw), QStringList({"a"}));
    }

    // Released: deleted.
    select(w.lvw, "a");
    w.remove->trigger();
    EXPECT_FALSE(QFileInfo::exists(folder_ + "a.dsc"));
    EXPECT_TRUE(names(w.lvw).isEmpty());
}

TEST_F(Marrowin, ClickingFechaTwiceSortsNewestFirst)
{
    // Made a second apart, oldest first: the creation times (or, where the
    // file system keeps none, the modification times set) order them.
    const auto nextSecond = [] {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == now)
            QThread::msleep(20);
    };
    touch("old.dsc", 9);
    touch("old.hhh", 9);
    nextSecond();
    touch("mid.dsc", 5);
    touch("mid.hhh", 5);
    nextSecond();
    touch("new.dsc", 1);
    touch("new.hhh", 1);
    frmMain w(conn_);
    w.show();
    ASSERT_EQ(w.RefreshRecordingsManual(folder_), 0);
    QHeaderView* header = w.lvw->header();
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    click(0);
    EXPECT_EQ(names(w.lvw), QStringList({"mid", "new", "old"}));
    click(2);
    EXPECT_EQ(names(w.lvw), QStringList({"old", "mid", "new"}));
    click(2);
    EXPECT_EQ(names(w.lvw), QStringList({"new", "mid", "old"}));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);
    EXPECT_EQ(names(w.lvw), QStringList({"mid", "new", "old"}));
}

TEST_F(Marrowin, ImportedRowsLeaveTheListAndAFailedOneStays)
{
    {
        bt::CActiveRecording w;
        w.setFileName((folder_ + "x").toStdString());
        ASSERT_EQ(w.Initialize("Cam", bt::VF_JPEG, 25), 0);
        for (int i = 0; i < 30; ++i) {
            QByteArray f(1000, static_cast<char>(i));
            f[0] = '\xFF';
            f[1] = '\xD8';
            w.AddVideo(f, 130080996000000000LL + i * 400000LL);
        }
        ASSERT_EQ(w.finish(), 0);
    }
    touch("y.dsc"); // a descriptor of nothing: cannot be read
    touch("y.hhh");
    bt::CGlobal::setGlobalVersion(70);
    frmMain w(conn_);
    w.setPasswordPrompt([] { return QStringLiteral("pw"); });
    ASSERT_EQ(w.RefreshRecordingsManual(folder_), 0);
    select(w.lvw, "x");
    select(w.lvw, "y");
    w.add->trigger();
    EXPECT_EQ(names(w.lvw), QStringList({"y"}));
    ASSERT_EQ(boxes_.shown.size(), 2); // the question, then y's failure
    EXPECT_TRUE(boxes_.shown[1].contains("y")) << boxes_.shown[1].toStdString();
    QSqlQuery q(conn_.ADODBConnection()->database());
    ASSERT_TRUE(q.exec("select file, rs, frames from recs") && q.next());
    EXPECT_EQ(q.value(0).toString(), folder_ + "x");
    EXPECT_EQ(q.value(1).toString(), "pw");
    EXPECT_EQ(q.value(2).toInt(), 30);
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(QFileInfo::exists(folder_ + "y.dsc"));
    bt::CGlobal::setGlobalVersion(0);
}

// Every text the window shows comes from the installation's language: a
// language whose texts are their numbers shows numbers everywhere.
TEST_F(Marrowin, ItsTextsAreThoseOfTheInstallationsLanguage)
{
    ASSERT_TRUE(QDir(home_.path()).mkpath("lang"));
    QFile numbers(home_.filePath("lang/numbers.txt"));
    ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
    for (int n = 29710; n <= 29729; ++n)
        numbers.write(QByteArray::number(n) + "\t#" + QByteArray::number(n) + "\n");
    numbers.close();
    QSqlQuery q(conn_.ADODBConnection()->database());
    ASSERT_TRUE(q.exec("update lng set actv = 0"));
    ASSERT_TRUE(q.exec("insert into lng (value, file, actv) values (999, 'lang/numbers.txt', 1)"));
    QString why;
    ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(conn_, &why), 0) << why.toStdString();
    struct Unload {
        ~Unload() { mrv::lang::mdl_ml::FreeLanguage(); }
    } unload;

    frmMain w(conn_);
    QStringList shown{w.windowTitle(), w.lbltitle->text()};
    for (QAction* a : w.tlbTessaro->actions())
        shown << a->text();
    for (QAction* a : w.mnu_popupnew->actions())
        shown << a->text();
    for (int c = 0; c < w.lvw->columnCount(); ++c)
        shown << w.lvw->headerItem()->text(c);
    mrv::login::g_UserName = "operator";
    touch("a.dsc");
    touch("a.hhh");
    ASSERT_EQ(w.RefreshRecordingsManual(folder_), 0);
    select(w.lvw, "a");
    w.remove->trigger();
    w.add->trigger();
    shown << boxes_.shown << boxes_.titles;
    EXPECT_EQ(shown, QStringList({"#29710", "#29716", "#29711", "#29712", "#29713", "#29714", "#29715", "#29717",
                                  "#29718", "#29719", "#29722", "#29723", "#29710", "#29710"}));
}

TEST_F(Marrowin, CancelarStopsTheSearchAndGivesTheWindowBack)
{
    for (const char* f : {"a.dsc", "a.hhh"})
        touch(f);
    frmMain w(conn_);
    w.show();
    // Pressed as soon as the search lets the window's events run.
    bool pressed = false;
    QTimer::singleShot(0, &w, [&] {
        if (auto* msg = w.findChild<mrv::marrowin::FrmMsg*>()) {
            EXPECT_FALSE(w.isEnabled());
            QTest::mouseClick(msg->cmdCancel, Qt::LeftButton);
            pressed = true;
        }
    });
    EXPECT_EQ(w.RefreshRecordingsManual(folder_), 0);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(w.lvw->topLevelItemCount(), 0);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.findChild<mrv::marrowin::FrmMsg*>(), nullptr);
    // Searched again without a press: listed.
    EXPECT_EQ(w.RefreshRecordingsManual(folder_), 0);
    EXPECT_EQ(names(w.lvw), QStringList({"a"}));
}

} // namespace

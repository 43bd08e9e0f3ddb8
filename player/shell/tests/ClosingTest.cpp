// Closing the player while one of its windows runs a loop (a smart search,
// an export, a level being filled, a question open over the list): the loop
// ends first, nothing it used is deleted under it, and no partial file is
// left. The tree runs under the address sanitizer, which ends the test at
// the first use of what was freed.
#include "TessaroFixture.h"

#include "browser/frmChangeExpiration.h"
#include "browser/frmrecording.h"
#include "navigator/frmmosaico.h"
#include "smartsearch/frmSmartSearch.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace mrv::player;
using mrv::desktoptest::spinUntil;
using test::PlayerHome;
using test::SaveTo;

namespace {

TEST(TessaroClosing, ThePlayerClosedDuringALoopEndsItFirst)
{
    PlayerHome home("0");
    if (!home.addRecording(QStringLiteral("close"), 30))
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString out = home.path(QStringLiteral("span.avi"));
    SaveTo prompter(out);
    using Kind = frmPlayerWindow::Kind;
    const struct {
        const char* loop;
        Kind kind;
        // Runs the loop in `w`, the main window's close having been asked
        // for by then.
        std::function<void(QWidget* w, frmmain* main)> run;
    } cases[] = {
        {"smart search", Kind::SmartSearch,
         [](QWidget* w, frmmain*) { static_cast<mrv::smartsearch::frmSmartSearch*>(w)->TbClick("run"); }},
        {"export as recorded", Kind::Mosaic,
         [](QWidget* w, frmmain*) { static_cast<mrv::navigator::frmmosaico*>(w)->ExportAviFileEx(); }},
        {"re-encoded export", Kind::Mosaic,
         [](QWidget* w, frmmain*) { static_cast<mrv::navigator::frmmosaico*>(w)->ExportAviRecoded(); }},
        {"level filled", Kind::Mosaic,
         [](QWidget* w, frmmain*) { static_cast<mrv::navigator::frmmosaico*>(w)->ZoomCell(3); }},
        {"archive dialog over the list", Kind::Mosaic,
         [](QWidget*, frmmain* main) {
             QTreeWidget* list = main->m_frmrecording->lvRecs;
             ASSERT_GT(list->topLevelItemCount(), 0);
             list->topLevelItem(0)->setSelected(true);
             main->m_frmrecording->RecChangeExpiration();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        mdl_main::ResetForTests();
        home.boxes.shown.clear();
        ASSERT_EQ(test::start({}), mdl_main::kRunning);
        QPointer<frmmain> main(mdl_main::MainWindow());
        QPointer<QWidget> w(test::openRecording(c.kind, 3));
        ASSERT_NE(w, nullptr);
        if (auto* nav = qobject_cast<mrv::navigator::frmmosaico*>(w.data())) {
            nav->SelectCell(2);
            nav->AviIni();
            nav->SelectCell(40);
            nav->AviFin();
        }
        // The close comes while the loop lets events through (the operator's
        // alt+F4 on the main window).
        QTimer::singleShot(0, main, [main] { main->close(); });
        c.run(w, main);
        ASSERT_TRUE(spinUntil([&] { return w.isNull() && (!main || !main->isVisible()); }, 60000));
        // Nothing of the export's stays beside its name.
        EXPECT_EQ(QFileInfo(out).dir().entryList({QLatin1Char('.') + QFileInfo(out).fileName() + QStringLiteral(".*")},
                                                 QDir::Files | QDir::Hidden),
                  QStringList());
        // Ended at the close's request: no failure is told.
        EXPECT_TRUE(home.boxes.shown.isEmpty()) << home.boxes.shown.join('|').toStdString();
        QFile::remove(out);
    }
}

} // namespace

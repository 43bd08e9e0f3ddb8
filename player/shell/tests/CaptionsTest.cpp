// The player's captions come from the texts: a changed text shows on the
// toolbar, the lists and the dialogs.
#include "TessaroFixture.h"

#include "browser/frmSearch.h"
#include "browser/frmrecording.h"
#include "remote/frmEdgeStorage.h"
#include "remote/frmRmtServer.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>

#include <functional>

using namespace mrv::player;
using test::PlayerHome;

// Gives each listed text number a marker as its text, starts the player and expects the marker
// back from the widget that should show it. Number 20012 becomes "<20012>", so a caption fixed in
// the code or taken from another number fails. The main window is read in place, while the dialogs
// and the search pane are built inside their own caption functions.
TEST(TessaroCaptions, CaptionsFollowTheLoadedTexts)
{
    PlayerHome home("0");
    const auto marked = [](std::int32_t number) { return QStringLiteral("<%1>").arg(number); };
    frmmain* main = nullptr;
    const auto recordsColumn = [&](int column) {
        // The column is captured by value because the outer call has returned by the time this
        // runs; main is captured by reference because it is still null here and is set after the
        // start.
        return [&main, column] { return main->m_frmrecording->lvRecs->headerItem()->text(column); };
    };
    const struct {
        std::int32_t number;
        std::function<QString()> caption;
    } cases[] = {
        {20012, [&] { return main->button("timeline")->text(); }},
        {20013, [&] { return main->button("edgestorage")->text(); }},
        {20013, [] { return frmEdgeStorage().windowTitle(); }},
        {2022, [] { return frmRmtServer().windowTitle(); }},
        {103,
         [] {
             frmRmtServer dialog;
             auto* label = dialog.findChild<QLabel*>(QStringLiteral("Label5"));
             return label ? label->text().chopped(1) : QString(); // a label keeps its colon
         }},
        {20006, recordsColumn(0)},
        {20001, recordsColumn(1)},
        {20007, recordsColumn(2)},
        {20008, recordsColumn(3)},
        {28101, recordsColumn(4)},
        {20009, recordsColumn(5)},
        {28102, recordsColumn(7)},
        {28103, recordsColumn(8)},
        {28104, recordsColumn(9)},
        {176,
         [&] {
             frmSearch pane(main);
             return pane.fraCams->title();
         }},
    };
    QHash<std::int32_t, QString> texts;
    for (const auto& c : cases)
        texts.insert(c.number, marked(c.number));
    // The texts must change before the start, since the captions are compared with what the player
    // loaded then.
    home.changeTexts(texts);

    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    main = mdl_main::MainWindow();
    ASSERT_NE(main, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(c.caption(), marked(c.number)) << c.number;
    main->close();
}

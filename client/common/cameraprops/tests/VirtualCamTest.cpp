// The virtual camera wizard: identifiers, names and options of each kind
// built from the chosen source, whole-number refresh times, privileges of the
// source lists, and storing the camera.
#include "PropsHome.h"
#include "PropsModels.h"

#include "cameraprops/FrmNewVirtualCam.h"
#include "cameraprops/CameraPropertiesWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using mrv::brennix::Sql;
using mrv::cameraprops::test::PropsHome;
using mrv::client::FrmNewVirtualCam;
using mrv::desktoptest::ScriptedBoxes;
namespace virtualcam = mrv::client::virtualcam;

namespace {

// The match is exact and case-sensitive, Qt's default for findText. A missing text fails the test
// without ending it, and -1 is returned, which choose() passes on as "no selection".
int indexOf(QComboBox* list, const QString& text)
{
    const int i = list->findText(text);
    EXPECT_GE(i, 0) << text.toStdString();
    return i;
}

// Picks an entry as a user would. Qt emits activated() for user interaction only, not for
// setCurrentIndex(), so it is emitted by hand; without it, handlers tied to that signal would not
// run.
void choose(QComboBox* list, const QString& text)
{
    list->setCurrentIndex(indexOf(list, text));
    emit list->activated(list->currentIndex());
}

TEST(VirtualCam, EachKindBuildsItsIdentifierNameAndOptions)
{
    PropsHome home;
    ScriptedBoxes boxes;
    home.exec(Sql("insert into vr (cod,nm) values (300,'Lobby')"));
    home.camera(5, QStringLiteral("Door"));
    home.camera(-3, QStringLiteral("Imported"));

    FrmNewVirtualCam wizard(home.db);
    // A fixed tick count makes the transcoded camera's options predictable. Being negative, it
    // also pins that the number is written with its sign: "transcoded|5|-123".
    wizard.tickCount = [] { return -123; };
    wizard.show();
    // A fresh wizard: the views listed, none chosen, nothing to go on with.
    EXPECT_EQ(wizard.cboModel->currentText(), "MORVANE Virtual Matrix");
    EXPECT_EQ(wizard.cboModel->count(), 4);
    EXPECT_EQ(wizard.cboVMGroupList->count(), 1);
    EXPECT_EQ(wizard.cboVMGroupList->currentIndex(), -1);
    EXPECT_FALSE(wizard.Cmd_next->isEnabled());
    EXPECT_FALSE(wizard.txt_ip->isEnabled());

    struct Case {
        int kind;
        QString source;
        // Byte 0 tells the kinds with a source apart (1, 2, 3); bytes 4 and 5 hold the source's
        // code, high byte first. Group 300 gives 1, 44, since 1 * 256 + 44 = 300; camera 5 gives
        // 0, 5.
        std::array<std::uint8_t, 8> id;
        QString name;
        QString options;
    };
    const std::vector<Case> cases = {
        {virtualcam::VirtualMatrix, "Lobby", {1, 0, 0, 0, 1, 44, 0, 0}, "Virtual Matrix [Lobby]", "virtual|300"},
        {virtualcam::DynamicOverlay, "Door", {2, 0, 0, 0, 0, 5, 0, 0}, "Dynamic Overlay [Door]", "overlay.txt|5|5000|16711935"},
        {virtualcam::Synthetic, "", {}, "Synthetic Camera", "synthetic.txt|5000"},
        {virtualcam::Transcoded, "Door", {3, 0, 0, 0, 0, 5, 0, 0}, "Transcoded Camera [Door]", "transcoded|5|-123"},
    };
    // Indexed by Case::kind, so the order here must follow the values of the virtualcam kinds. The
    // null entry stands at Synthetic, which has no source to choose.
    QComboBox* lists[] = {wizard.cboVMGroupList, wizard.cboDOCamList, nullptr, wizard.cboTransCamList};
    for (const Case& c : cases) {
        // SelectModel takes a row of the model list, not a kind, hence the lookup through the item
        // data.
        wizard.SelectModel(wizard.cboModel->findData(c.kind));
        if (QComboBox* list = lists[c.kind]) {
            // All cases share one wizard, so this also checks that changing the model disables
            // Next again after the previous case had enabled it.
            EXPECT_FALSE(wizard.Cmd_next->isEnabled());
            EXPECT_EQ(list->findText("Imported"), -1) << "cameras with negative codes are no sources";
            choose(list, c.source);
        }
        ASSERT_TRUE(wizard.Cmd_next->isEnabled()) << c.name.toStdString();
        if (c.kind == virtualcam::Synthetic) {
            // Built at Next, from what the panel shows then.
            wizard.Cmd_next->setEnabled(true);
        }
        // Next has not been pressed in this loop: for kinds with a source, choosing the source is
        // enough to fill the record.
        auto& r = wizard.record();
        if (c.kind != virtualcam::Synthetic) {
            EXPECT_EQ(r.idBytes(), c.id) << c.name.toStdString();
            EXPECT_EQ(r.Nm, c.name);
            EXPECT_EQ(r.ExtraOptions, c.options);
            EXPECT_EQ(r.Brand, "MORVANE");
            EXPECT_EQ(r.ip, "localhost");
            EXPECT_EQ(r.Port, 8088);
        }
    }
    // Identifiers come from the source only: the synthetic camera, built
    // after other kinds, has none.
    wizard.SelectModel(wizard.cboModel->findData(virtualcam::Synthetic));
    // The last case left a transcoded camera's bytes {3, 0, 0, 0, 0, 5, 0, 0} in play, so any left
    // over would show in the comparison with zeros below.
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    ASSERT_TRUE(wizard.properties());
    EXPECT_EQ(wizard.record().idBytes(), (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(wizard.record().Nm, "Synthetic Camera");
    EXPECT_EQ(wizard.record().ExtraOptions, "synthetic.txt|5000");
}

TEST(VirtualCam, OverlayValuesTypedAfterTheCameraReachTheStoredCamera)
{
    PropsHome home;
    ScriptedBoxes boxes;
    home.camera(5, QStringLiteral("Door"));
    int saved = 0;
    FrmNewVirtualCam wizard(home.db);
    wizard.saved = [&] { ++saved; };
    // Stands in for the file dialog. The path returned lies outside the overlays folder, yet just
    // its file name may reach the text box.
    wizard.browse = [](QWidget*, const QString& initDir, const QString& filter) {
        EXPECT_TRUE(initDir.endsWith("/overlays/"));
        EXPECT_TRUE(filter.startsWith("Overlay (*.bmp;*.gif)|"));
        return QStringLiteral("/somewhere/else/logo.gif");
    };
    wizard.show();
    wizard.SelectModel(wizard.cboModel->findData(virtualcam::DynamicOverlay));
    // The camera is chosen before the bitmap, colour and refresh time are set, so options built at
    // this moment would hold the old values. Next has to build them anew.
    choose(wizard.cboDOCamList, "Door");
    QTest::mouseClick(wizard.cmdBrowseBitmap, Qt::LeftButton);
    EXPECT_EQ(wizard.txtBitmap->text(), "logo.gif");
    wizard.maskColor = QColor(0, 0, 255);

    // A refresh time that is no whole number is refused, not stored.
    wizard.txtRefreshTime->setText("1.5");
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    EXPECT_FALSE(wizard.properties());
    ASSERT_EQ(boxes.messages.size(), 1);

    wizard.txtRefreshTime->setText("250");
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    ASSERT_TRUE(wizard.properties());
    // The mask colour is stored with blue in the high byte and red in the low one: pure blue is
    // 255 * 65536 = 16711680.
    EXPECT_EQ(wizard.record().ExtraOptions, "logo.gif|5|250|16711680");
    boxes.answer = QMessageBox::Yes;
    QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(wizard.isVisible());
    // Code 5 is the source camera "Door", left out so that the new row alone remains.
    EXPECT_EQ(home.rows("select nm, brnd, mdl, ip, port from ref where cod>=0 and cod<>5"),
              QStringList{"Dynamic Overlay [Door]|MORVANE|MORVANE Dynamic Overlay|localhost|8088"});
    const QString log = home.log.join('\n');
    EXPECT_TRUE(log.contains("5108 ")) << log.toStdString();
    EXPECT_TRUE(log.contains("5069 New virtual camera")) << log.toStdString();
}

TEST(VirtualCam, AModelWithoutADefaultResolutionAndARefusedInsertKeepTheWizard)
{
    using namespace mrv::cameraprops::test;
    PropsHome home;
    ScriptedBoxes boxes;
    FrmNewVirtualCam wizard(home.db);
    int saved = 0;
    wizard.saved = [&] { ++saved; };
    wizard.show();
    {
        // The model's resolution list ends in 0: no default to take.
        Models models({model("MORVANE", "MORVANE Synthetic Camera", {{4, "CIF=352x288*0"}, {5, "CIF=352x240*0"}})});
        wizard.SelectModel(wizard.cboModel->findData(virtualcam::Synthetic));
        QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
        EXPECT_FALSE(wizard.properties());
        ASSERT_EQ(boxes.messages.size(), 1);
        EXPECT_EQ(boxes.messages[0], mrv::lang::mdl_ml::GetTextOrEnglish(21404));
    }
    boxes.messages.clear();

    // The failed build leaves Next disabled, so the model has to be selected again before another
    // try.
    EXPECT_FALSE(wizard.Cmd_next->isEnabled());

    // With the installed models the camera gets to its pages; the database
    // refuses it once, and the wizard stays with the record for another try.
    wizard.SelectModel(wizard.cboModel->findData(virtualcam::Synthetic));
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    ASSERT_TRUE(wizard.properties());
    // SQLite's raise(abort) fails the insert with this text, which the message box must then
    // carry.
    home.exec(Sql("create trigger refuseAll before insert on ref begin select raise(abort,'disk full'); end"));
    boxes.answer = QMessageBox::Yes;
    QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
    EXPECT_TRUE(wizard.isVisible());
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_TRUE(boxes.messages[0].contains("disk full")) << boxes.messages[0].toStdString();
    // Still -1 after the refusal: the record does not count as stored, and the second press of
    // Cmd_end can insert it.
    EXPECT_EQ(wizard.record().DbCamId, -1);
    EXPECT_EQ(saved, 0);
    home.exec(Sql("drop trigger refuseAll"));
    QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
    EXPECT_EQ(saved, 1);
    // A single row proves that the refused attempt left nothing behind.
    EXPECT_EQ(home.rows("select nm from ref where cod>=0"), QStringList{"Synthetic Camera"});
}

TEST(VirtualCam, SourceListsShowOnlyWhatTheUserMaySee)
{
    PropsHome home(70, QStringLiteral("ann"), true);
    ScriptedBoxes boxes;
    home.camera(1, QStringLiteral("Mine"));
    home.camera(2, QStringLiteral("Others"));
    home.camera(3, QStringLiteral("Nobody's"));
    // The privilege is one bit, 4194304 = 1 << 22, the same value the second case below sets
    // globally.
    home.exec(Sql("insert into objpriv (usr,objType,idObj,priv) values ('ann',1,1,4194304)"));
    home.exec(Sql("insert into objpriv (usr,objType,idObj,priv) values ('bob',1,2,4194304)"));
    struct Case {
        std::int32_t globalPrivs;
        QStringList listed;
    };
    // Without the global privilege, ann sees the one camera her own row grants. With it she also
    // gets "Nobody's", which has no row at all, but not "Others", whose only row names bob: the
    // global privilege does not open a camera that has rows for other users alone.
    for (const Case& c : {Case{0, {"Mine"}}, Case{4194304, {"Mine", "Nobody's"}}}) {
        // Set before the wizard exists, so that its lists are filled under these privileges,
        // whenever it reads them.
        mrv::login::g_UserPrivs = c.globalPrivs;
        FrmNewVirtualCam wizard(home.db);
        wizard.SelectModel(wizard.cboModel->findData(virtualcam::Transcoded));
        QStringList listed;
        for (int i = 0; i < wizard.cboTransCamList->count(); ++i)
            listed << wizard.cboTransCamList->itemText(i);
        EXPECT_EQ(listed, c.listed) << c.globalPrivs;
    }
    // The privileges are a global that outlives this test; left set, they would change what later
    // tests in the same process see.
    mrv::login::g_UserPrivs = 0;
}

} // namespace

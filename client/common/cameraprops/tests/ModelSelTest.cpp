// The model choice: which models are listed under which brand key, and what
// the dialog hands back.
#include "PropsHome.h"
#include "PropsModels.h"

#include "cameraprops/frmModelSel.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace mrv::cameraprops::test;
using mrv::client::frmModelSel;

// BrandKey does not simply return the first word. SIQURA names split three ways on what follows:
// FD1103M1-I and BC1103 give HIKVISION, BC840-MC gives ONVIF, and HSD820 keeps SIQURA.
TEST(ModelSel, BrandKeyOfAModelName)
{
    const struct {
        const char* name;
        const char* key; // "": not listed
    } cases[] = {
        {"MORVANE Virtual Matrix", ""},
        {"AXIS 211", "AXIS"},
        {"VCS VideoJet 10", "BOSCH"},
        {"MILESIGHT C2963", "ONVIF"},
        {"UNIVIEW IPC", "ONVIF"},
        {"HEROSPEED X", "ONVIF"},
        {"SIQURA FD1103M1-I", "HIKVISION"},
        {"SIQURA BC1103", "HIKVISION"},
        {"SIQURA BC840-MC", "ONVIF"},
        {"SIQURA HSD820", "SIQURA"},
        {"HONEYWELL H4D1FR", "ONVIF"},
        {"HONEYWELL HD4", "HONEYWELL"},
        {"Honeywell H4D1FR", "Honeywell"}, // exact words only
        {"SONY", "SONY"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frmModelSel::BrandKey(c.name), c.key) << c.name;
}

TEST(ModelSel, ListsEveryOtherModelAndHandsBackTheClickedRow)
{
    // The dialog is constructed without arguments, so the models have to be in place before it; as
    // earlier locals they also outlive it.
    Models models({
        model("MORVANE", "MORVANE Virtual Matrix"),
        model("AXIS", "AXIS 211", {{21, "3"}}),
        model("BOSCH", "VCS VideoJet 10"),
        model("ONVIF", "MILESIGHT C2963"),
        model("HIKVISION", "SIQURA FD1103M1-I"),
    });
    PropsHome home;
    const struct {
        const char* model;
        const char* brand;
    } listed[] = {{"AXIS 211", "AXIS"},
                  {"VCS VideoJet 10", "BOSCH"},
                  {"MILESIGHT C2963", "ONVIF"},
                  {"SIQURA FD1103M1-I", "HIKVISION"}};
    frmModelSel dialog;
    // Five models give four rows, because the MORVANE one has an empty key. The count is asserted
    // since topLevelItem returns null past the end and the loop dereferences it.
    ASSERT_EQ(dialog.Lv_cams->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.Lv_cams->topLevelItem(i)->text(0), listed[i].model);
        // The row shows the model name; its brand key travels unseen in the user role of column 0.
        EXPECT_EQ(dialog.Lv_cams->topLevelItem(i)->data(0, Qt::UserRole).toString(), listed[i].brand);
    }
    dialog.show();
    EXPECT_TRUE(dialog.Lv_cams->selectedItems().isEmpty());
    // OK without a choice keeps the dialog open.
    dialog.Cmd_Ok->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.Model().isEmpty());

    QTreeWidgetItem* row = dialog.Lv_cams->topLevelItem(1);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport rather than to
    // the tree itself.
    QTest::mouseClick(dialog.Lv_cams->viewport(), Qt::LeftButton, {}, dialog.Lv_cams->visualItemRect(row).center());
    dialog.Cmd_Ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Model(), "VCS VideoJet 10");
    EXPECT_EQ(dialog.Brand(), "BOSCH");

    // Cancel, and the close box, hand back nothing.
    for (bool closeBox : {false, true}) {
        frmModelSel again;
        again.show();
        // A row is chosen first, so the empty results below show that leaving this way discards a
        // choice.
        again.Lv_cams->setCurrentItem(again.Lv_cams->topLevelItem(0));
        if (closeBox)
            again.close();
        else
            again.Cmd_cancel->click();
        EXPECT_FALSE(again.isVisible());
        EXPECT_TRUE(again.Model().isEmpty());
        EXPECT_TRUE(again.Brand().isEmpty());
    }
}

// The activations page: the output lists of cameras and devices with the
// numbers stored for them, adding, replacing (checked before the old
// activation goes) and deleting in the working list, and handing the list
// back to the record in its order.
#include "DevicesHome.h"

#include "devices/ActivationsPage.h"

#include "cameraprops/PageEditLogger.h"

#include "CHawkridge.h"
#include "camera/C_DBCam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTreeWidget>

using devtest::DevicesHome;
using mrv::client::ActivationsPage;
using mrv::client::PageEditLogger;

namespace {

// Puts the activations page together with scripted message boxes and the log of the test's home.
// The log writer and the box provider are global hooks, so the constructor installs them and the
// destructor puts back the former writer and clears the boxes. The destructor body runs before the
// members go, so no hook points at `boxes` once it is destroyed. A test may hold several at once:
// they unwind in reverse order, each restoring the writer it found.
struct Page {
    explicit Page(DevicesHome& home)
    {
        // The exchange installs the home's writer and yields the former one in a single step; that
        // value is what the destructor restores.
        saved = std::exchange(PageEditLogger::writer(), home.userLogWriter());
        mrv::login::setMessageBoxes(&boxes);
    }
    ~Page()
    {
        PageEditLogger::writer() = saved;
        mrv::login::setMessageBoxes(nullptr);
    }
    ActivationsPage page;
    mrv::desktoptest::ScriptedBoxes boxes;
    PageEditLogger::Writer saved;
};

// Builds an unsaved camera whose record brand can differ from the model's brand. The model is
// loaded as AXIS whatever `brand` says, so a test can vary the brand the page compares while the
// model's properties stay the same. The model's own output count goes out through `portCam`.
std::unique_ptr<mrv::brennix::C_DBCam> camera(const QString& brand, int* portCam,
                                              const char* modelName = "AXIS M1065-L Network Camera")
{
    auto cam = std::make_unique<mrv::brennix::C_DBCam>();
    cam->Brand = brand;
    cam->Nm = QStringLiteral("Gate");
    auto& model = cam->Hawkridge();
    model.setBrand(QStringLiteral("AXIS").toStdString());
    model.setModel(modelName);
    // Brand and model are set before the properties are loaded, and the output count is read after
    // that.
    model.LoadProperties();
    *portCam = model.PortCam();
    return cam;
}

TEST(ActvsEditor, CameraOutputListsKeepTheirFixedNumbers)
{
    DevicesHome home;
    int p = 0;
    auto axis = camera(QStringLiteral("AXIS"), &p);
    ASSERT_GE(p, 1);
    Page page(home);
    page.page.setDBCam(axis.get());
    // The list holds the camera's own outputs, then sixteen ZEMB outputs, then the text-138 entry
    // and S.O.S. With one output of its own that makes 19 entries.
    ASSERT_EQ(page.page.CmbActvs->count(), p + 16 + 2);
    EXPECT_EQ(page.page.storedOutput(0), 0);
    EXPECT_EQ(page.page.CmbActvs->itemText(0), QStringLiteral("Camera output 1")); // the camera's own, not an input
    EXPECT_EQ(page.page.storedOutput(p), p) << "the first ZEMB output follows the camera's";
    EXPECT_EQ(page.page.CmbActvs->itemText(p + 16), mrv::lang::mdl_ml::GetTextOrEnglish(138));
    EXPECT_EQ(page.page.storedOutput(p + 16), 17) << "the text-138 output is 17 whatever the output count";
    EXPECT_EQ(page.page.storedOutput(p + 17), 18) << "S.O.S. is 18";
    // positionOf turns a stored number back into a list index. For a camera with one output, index
    // and number are both 17 here, so the four-output server below is what tells the two apart.
    EXPECT_EQ(page.page.positionOf(17), p + 16);

    // A video server of four outputs: the ZEMB outputs follow its outputs and
    // step over 17 and 18, which stay the text-138 output and S.O.S.
    int four = 0;
    auto server = camera(QStringLiteral("AXIS"), &four, "AXIS 241Q Video Server");
    ASSERT_EQ(four, 4);
    Page serverPage(home);
    serverPage.page.setDBCam(server.get());
    ASSERT_EQ(serverPage.page.CmbActvs->count(), four + 16 + 2);
    QSet<int> numbers;
    // Collecting the numbers in a set drops duplicates, so the size matches the entry count just
    // when no two entries share a number.
    for (int i = 0; i < serverPage.page.CmbActvs->count(); ++i)
        numbers.insert(serverPage.page.storedOutput(i));
    EXPECT_EQ(numbers.size(), serverPage.page.CmbActvs->count()) << "each entry has a number of its own";
    EXPECT_EQ(serverPage.page.storedOutput(four + 16), 17);
    EXPECT_EQ(serverPage.page.storedOutput(four + 17), 18);
    // ZEMB port 15 sits at index 4 + 14 = 18. Indexes up to 16 store their own number; from index
    // 17 on the number is two higher to step over 17 and 18, so index 18 stores 20.
    const int port15 = four + 14;
    EXPECT_TRUE(serverPage.page.CmbActvs->itemText(port15).endsWith(QLatin1String(" 15")));
    EXPECT_EQ(serverPage.page.positionOf(serverPage.page.storedOutput(port15)), port15);
    EXPECT_EQ(serverPage.page.storedOutput(port15), 20);

    int q = 0;
    auto lower = camera(QStringLiteral("axis"), &q);
    Page other(home);
    other.page.setDBCam(lower.get());
    // With the brand in lower case the list holds the camera's own outputs and none of the 18
    // further entries.
    EXPECT_EQ(other.page.CmbActvs->count(), q) << "the brand is compared exactly";

    // An advanced camera value of exactly the mode factor is listed as one.
    auto truen = camera(QStringLiteral("TRUEN"), &q);
    auto stored = std::make_shared<mrv::brennix::C_Actvs>();
    stored->Nm = QStringLiteral("Light");
    // On the camera scale 100017 splits into mode 1 (on), length 0 and output 17, which is what
    // the row click has to show in the controls.
    stored->actv = 100017;
    truen->actvsCll().Add(stored);
    Page third(home);
    third.page.setDBCam(truen.get());
    ASSERT_EQ(third.page.LstActvs->topLevelItemCount(), 1);
    third.page.RowClick(third.page.LstActvs->topLevelItem(0));
    // The entry stands at index q, not q + 16: no block of sixteen ZEMB outputs comes before it
    // for this brand.
    EXPECT_EQ(third.page.CmbActvs->currentIndex(), q) << "a stored 17 selects the text-138 entry";
    EXPECT_TRUE(third.page.chkAdvanced->isChecked());
    EXPECT_TRUE(third.page.OptOn->isChecked());
    EXPECT_EQ(ActivationsPage::rowIcon(third.page.LstActvs->topLevelItem(0)), 5);
}

// Walks one stored device through add, refused save, accepted save, delete and hand-back. The rows
// shift along the way, so later indexes depend on the earlier steps.
TEST(ActvsEditor, DeviceActivationsAreAddedReplacedAndHandedBack)
{
    DevicesHome home;
    home.device(2, QStringLiteral("Rack"), QStringLiteral("Morvane Net-ZEMB 4730K"), 1);
    home.activation(2, QStringLiteral("Old"), 3);
    mrv::brennix::C_DBIODevice record;
    record.setDBConn(&home.db);
    ASSERT_EQ(record.LoadDevice(2), 0);
    Page page(home);
    ActivationsPage& p = page.page;
    p.setDBDev(&record);
    // Four modules of eight ports.
    ASSERT_EQ(p.CmbActvs->count(), 32);
    EXPECT_EQ(p.CmbActvs->itemText(0), QStringLiteral("D 01 - P 00"));
    // Index 11 is 1 * 8 + 3, so module 2, port 3: modules are shown counting from 1 and ports from
    // 0.
    EXPECT_EQ(p.CmbActvs->itemText(11), QStringLiteral("D 02 - P 03"));
    EXPECT_EQ(p.LstActvs->topLevelItem(0)->text(1), QStringLiteral("D 01 - P 03"));

    // An off pulse of 12 on output 11, then a plain switch.
    p.txt_nm->setText(QStringLiteral("Siren"));
    p.CmbActvs->setCurrentIndex(11);
    p.chkAdvanced->click();
    p.OptOFFON->click();
    EXPECT_TRUE(p.txtLen->isEnabled());
    p.txtLen->setText(QStringLiteral("12"));
    p.Add();
    ASSERT_EQ(p.LstActvs->topLevelItemCount(), 2);
    // Mode 4, length 12 and output 11 pack into 4 * 1000000 + 12 * 1000 + 11 = 4012011.
    EXPECT_EQ(p.LstActvs->topLevelItem(1)->text(3), QStringLiteral("4012011"));
    EXPECT_TRUE(p.txt_nm->text().isEmpty());
    EXPECT_FALSE(p.chkAdvanced->isChecked());
    p.txt_nm->setText(QStringLiteral("Door"));
    p.CmbActvs->setCurrentIndex(5);
    p.Add();
    // Adding Siren had cleared the advanced box, so Door is stored as the bare output number.
    EXPECT_EQ(p.LstActvs->topLevelItem(2)->text(3), QStringLiteral("5"));

    // Refused edits change nothing: an empty name, a length beyond 99.
    p.LstActvs->setCurrentItem(p.LstActvs->topLevelItem(0));
    p.RowClick(p.LstActvs->topLevelItem(0));
    p.txt_nm->clear();
    p.Save();
    EXPECT_EQ(page.boxes.messages.size(), 1);
    p.txt_nm->setText(QStringLiteral("Old"));
    p.chkAdvanced->click();
    p.OptONOFF->click();
    // A negative length brings the second message, and the row being edited must survive it.
    p.txtLen->setText(QStringLiteral("-5"));
    p.Save();
    EXPECT_EQ(page.boxes.messages.size(), 2);
    ASSERT_EQ(p.LstActvs->topLevelItemCount(), 3) << "the old activation is kept";
    EXPECT_EQ(p.LstActvs->topLevelItem(0)->text(0), QStringLiteral("Old"));

    // A sound replacement moves to the end.
    p.txtLen->setText(QStringLiteral("7"));
    p.Save();
    ASSERT_EQ(p.LstActvs->topLevelItemCount(), 3);
    // Mode 3, length 7 and output 3 give 3007003. The old row is gone and the new one appended, so
    // the order is now Siren, Door, Old.
    EXPECT_EQ(p.LstActvs->topLevelItem(2)->text(3), QStringLiteral("3007003"));

    // Delete, then hand back in list order.
    p.LstActvs->setCurrentItem(p.LstActvs->topLevelItem(1));
    p.Delete();
    EXPECT_EQ(p.RefreshData(), 0);
    ASSERT_EQ(record.actvsCll().Count(), 2);
    // The record's collection counts from 1 while the list rows count from 0.
    EXPECT_EQ(record.actvsCll().Item(1)->Nm, QStringLiteral("Siren"));
    EXPECT_EQ(record.actvsCll().Item(2)->actv, 3007003);
    const QString text136 = mrv::lang::mdl_ml::GetTextOrEnglish(136);
    // The log names the activation with its output text instead of its number, and the entry is
    // still there although Door has since been deleted.
    EXPECT_TRUE(home.log.contains(QStringLiteral("5059 %1\tDoor D 01 - P 05 %2\tNet-ZEMBRack")
                                      .arg(text136, mrv::lang::mdl_ml::GetTextOrEnglish(357))))
        << home.log.join(QLatin1Char('\n')).toStdString();
}

// The name is filled in before Add, so the single message can't come from an empty name: the
// missing output is what stops it.
TEST(ActvsEditor, AModelWithoutPortsListsNoOutputsAndAddsNothing)
{
    DevicesHome home;
    home.device(2, QStringLiteral("Odd"), QStringLiteral("Unknown model"), 1);
    mrv::brennix::C_DBIODevice record;
    record.setDBConn(&home.db);
    ASSERT_EQ(record.LoadDevice(2), 0);
    Page page(home);
    page.page.setDBDev(&record);
    EXPECT_EQ(page.page.CmbActvs->count(), 0);
    page.page.txt_nm->setText(QStringLiteral("Nothing"));
    page.page.Add();
    EXPECT_EQ(page.page.LstActvs->topLevelItemCount(), 0) << "no output, no activation";
    EXPECT_EQ(page.boxes.messages.size(), 1);
}

} // namespace

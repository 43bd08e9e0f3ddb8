// The page protocol: binding fills a page without edits, an unbound page
// answers 0 and changes nothing, the operator's edits are logged only while
// the page is shown, and the host collects in list order and shows a
// refusing page.
#include "PropsHome.h"

#include "cameraprops/PropertyHost.h"

#include "camera/C_DBIODevice.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using mrv::cameraprops::test::PropsHome;
using mrv::client::PropertyHost;
using mrv::client::PropertyPage;

namespace {

// A page with one text box (the name) and one check box (PTZ).
class NamePage : public PropertyPage {
public:
    explicit NamePage(std::int16_t answer = 0) : answer_(answer)
    {
        auto* layout = new QVBoxLayout(this);
        name = new QLineEdit(this);
        ptz = new QCheckBox(this);
        layout->addWidget(name);
        layout->addWidget(ptz);
        editLog().watchText(name, [this] { return QStringList{QStringLiteral("name"), name->text()}; });
        editLog().watchCheck(ptz, [] { return QStringList{QStringLiteral("ptz")}; });
    }
    QLineEdit* name;
    QCheckBox* ptz;
    int asked = 0;

protected:
    void bindCam(mrv::brennix::C_DBCam& record) override
    {
        name->setText(record.Nm);
        ptz->setChecked(record.PtzCtrl);
    }
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override
    {
        ++asked;
        if (answer_ != 0)
            return answer_;
        record.Nm = name->text();
        record.PtzCtrl = ptz->isChecked();
        return 0;
    }

private:
    std::int16_t answer_;
};

} // namespace

TEST(PageProtocol, BindingFillsWithoutLoggingAndUnboundAnswersZero)
{
    PropsHome home;
    home.camera(1, QStringLiteral("Gate"));
    auto cam = home.load(1);
    cam->PtzCtrl = true;

    NamePage page;
    page.show();
    // Never bound: 0, and nothing of the record changes.
    EXPECT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(page.asked, 0);
    // A device record on a page that serves only cameras leaves it unbound.
    mrv::brennix::C_DBIODevice dev;
    page.setDBDev(&dev);
    EXPECT_FALSE(page.bound());
    EXPECT_EQ(page.RefreshData(), 0);

    page.setDBCam(cam.get());
    EXPECT_EQ(page.name->text(), QStringLiteral("Gate"));
    EXPECT_TRUE(page.ptz->isChecked());
    EXPECT_TRUE(home.log.isEmpty()) << home.log.join('\n').toStdString();
    EXPECT_FALSE(page.editLog().marked(page.name));
}

TEST(PageProtocol, EditsAreLoggedOnlyWhileShown)
{
    PropsHome home;
    home.camera(1, QStringLiteral("Gate"));
    auto cam = home.load(1);
    NamePage page;
    QLineEdit other(&page);
    page.layout()->addWidget(&other);
    page.setDBCam(cam.get());

    // Hidden: typing and clicking write nothing, not even later.
    page.name->setFocus();
    QTest::keyClicks(page.name, QStringLiteral("x"));
    page.ptz->click();
    EXPECT_FALSE(page.editLog().marked(page.name));

    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    page.name->setFocus();
    QTest::keyClicks(page.name, QStringLiteral("y"));
    EXPECT_TRUE(page.editLog().marked(page.name));
    EXPECT_TRUE(home.log.isEmpty()); // an edit is logged when the box is left
    other.setFocus();
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return !home.log.isEmpty(); }));
    // The hidden click left the box set: now cleared, then set again.
    page.ptz->click();
    page.ptz->click();
    EXPECT_EQ(home.log, (QStringList{QStringLiteral("5061 name\tGatexy"), QStringLiteral("5078 ptz"),
                                     QStringLiteral("5077 ptz")}));
    // Leaving the box again without an edit writes nothing more.
    page.name->setFocus();
    other.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(home.log.size(), 3);
}

TEST(PageProtocol, HostCollectsInListOrderAndShowsTheRefusingPage)
{
    PropsHome home;
    home.camera(1, QStringLiteral("Gate"));
    auto cam = home.load(1);

    struct Case {
        const char* name;
        std::int16_t second;  // the second page's answer
        bool secondHasTab;
        std::int16_t result;
        int shown;            // the page shown afterwards
        int thirdAsked;
    };
    const Case cases[] = {
        {"all accept", 0, true, 0, 1, 1},
        {"second refuses", -1, true, -1, 2, 0},
        {"refusing page without a tab", -1, false, -1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyHost host;
        auto* first = new NamePage;
        auto* second = new NamePage(c.second);
        auto* third = new NamePage;
        EXPECT_EQ(host.addPage(first), 1);
        EXPECT_EQ(host.addPage(second), 2);
        EXPECT_EQ(host.addPage(third), 3);
        host.addTab(QStringLiteral("one"), QStringLiteral("One"), 1);
        host.addTab(QStringLiteral("two"), QStringLiteral("Two"), 2);
        host.addTab(QStringLiteral("three"), QStringLiteral("Three"), 3);
        if (!c.secondHasTab)
            host.removeTab(QStringLiteral("two"));
        host.removeTab(QStringLiteral("absent")); // ignored
        for (int tag = 1; tag <= 3; ++tag)
            host.page(tag)->setDBCam(cam.get());
        host.show();
        EXPECT_EQ(host.RefreshData(), c.result);
        EXPECT_EQ(host.currentPage(), c.shown);
        EXPECT_TRUE(host.page(c.shown)->isVisible());
        EXPECT_EQ(first->asked, 1);
        EXPECT_EQ(third->asked, c.thirdAsked);
    }
}

// The security page: the stored access password is never shown, an
// untouched page keeps it, an edited page stores equal boxes (both empty
// clears it), boxes that differ (also only in case) are refused with a
// message, and no entry of the user log carries the password.
#include "PropsHome.h"

#include "cameraprops/SecurityPage.h"

#include "camera/C_DBIODevice.h"

#include <QLineEdit>
#include <QTest>

using mrv::cameraprops::test::PropsHome;
using mrv::client::SecurityPage;

namespace {

// Types into a box as the operator does ('\b': the backspace key).
void type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\b'))
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, QString(ch));
    }
}

} // namespace

TEST(SecurityPage, StoresOnlyWhatTheOperatorConfirmed)
{
    struct Case {
        const char* name;
        const char* pass;   // typed into the first box, nullptr: untouched
        const char* conf;   // typed into the second box, nullptr: untouched
        std::int16_t result;
        const char* rs;     // the record's RS afterwards
        int messages;
    };
    const Case cases[] = {
        {"untouched keeps the stored password", nullptr, nullptr, 0, "Secret12", 0},
        {"equal boxes store", "NewPass9", "NewPass9", 0, "NewPass9", 0},
        {"a difference in case is refused", "NewPass9", "newPass9", -1, "Secret12", 1},
        {"only the confirmation typed is refused", nullptr, "x", -1, "Secret12", 1},
        {"typed and erased in both clears it", "ab\b\b", "c\b", 0, "", 0},
        {"17 characters keep 16", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP", 0, "ABCDEFGHIJKLMNOP", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropsHome home;
        mrv::desktoptest::ScriptedBoxes boxes;
        home.camera(1, QStringLiteral("Gate"), QStringLiteral("AXIS"), QStringLiteral("211"), QStringLiteral("Secret12"));
        auto record = home.load(1);
        SecurityPage page;
        page.setDBCam(record.get());
        page.show();
        // The stored password is never put on screen.
        EXPECT_TRUE(page.txt_pass->text().isEmpty());
        EXPECT_TRUE(page.txt_conf->text().isEmpty());
        if (c.pass)
            type(page.txt_pass, QLatin1String(c.pass));
        if (c.conf)
            type(page.txt_conf, QLatin1String(c.conf));
        EXPECT_EQ(page.RefreshData(), c.result);
        EXPECT_EQ(record->RS, QLatin1String(c.rs));
        EXPECT_EQ(boxes.messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(boxes.messages.value(0), mrv::lang::mdl_ml::GetTextOrEnglish(1021));
        }
    }
}

TEST(SecurityPage, LogsTheChangeWithoutThePassword)
{
    PropsHome home;
    home.camera(1, QStringLiteral("Gate"));
    auto record = home.load(1);
    SecurityPage page;
    page.setDBCam(record.get());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();

    // The confirmation alone writes nothing.
    type(page.txt_conf, QStringLiteral("Hidden77"));
    type(page.txt_pass, QStringLiteral("\b"));
    EXPECT_TRUE(home.log.isEmpty());
    type(page.txt_pass, QStringLiteral("Hidden77"));
    page.txt_conf->setFocus();
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return !home.log.isEmpty(); }));
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    EXPECT_EQ(home.log, QStringList{QStringLiteral("5061 ") + GetTextOrEnglish(139) + "\t\t" + GetTextOrEnglish(144) +
                                    "\tGate"});
    for (const QString& part : {QStringLiteral("Hidden"), QStringLiteral("77")})
        EXPECT_FALSE(home.log.join('\n').contains(part));
    EXPECT_TRUE(mrv::desktoptest::userLogEntryShows(home.log.value(0)));
}

TEST(SecurityPage, DeviceRecordIsEditedTheSameWay)
{
    PropsHome home;
    mrv::brennix::C_DBIODevice device;
    device.Nm = QStringLiteral("Door");
    device.RS = QStringLiteral("Old");
    SecurityPage page;
    page.setDBDev(&device);
    page.show();
    EXPECT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(device.RS, QStringLiteral("Old"));
    type(page.txt_pass, QStringLiteral("New"));
    type(page.txt_conf, QStringLiteral("New"));
    EXPECT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(device.RS, QStringLiteral("New"));
}

// Where an operator's event text goes: the camera's row in `events` of a
// fixture database and the text event announced, and which received text
// events belong to a camera.
#include "liveviewer/ViewerEventTextStore.h"

#include "ViewerHome.h"

#include "recording/TimeHelpers.h"

#include <gtest/gtest.h>

using mrv::client::ViewerEventTextStore;
using mrv::client::test::ViewerHome;
namespace texts = mrv::brennix::modRecTextInFile;

TEST(ViewerEventTextStore, TheTextIsStoredAsTypedAndAnnouncedWithItsTime)
{
    ViewerHome home;
    const double typed = 46374.5;
    for (const bool utc : {false, true}) {
        SCOPED_TRACE(utc ? "UTC" : "local");
        mrv::brennix::modUTC::SetForTests(utc);
        home.exec("delete from events");
        QList<QByteArray> sent;
        ViewerEventTextStore store([&](const QByteArray& m) {
            sent << m;
            return 0;
        });
        const QString text = QStringLiteral("O'Brien; -- \"x\"");
        ASSERT_TRUE(store.save(home.db, 3, text, typed, true)) << store.error().toStdString();
        EXPECT_TRUE(store.error().isEmpty());
        const double date = utc ? mrv::brennix::modTimeZones::LocalToUTC(typed) : typed;
        const QStringList rows = home.rows(mrv::brennix::Sql("select txt from events where camid=3"));
        EXPECT_EQ(rows, QStringList{text});
        const double stored = home.rows(mrv::brennix::Sql("select eventdate from events")).value(0).toDouble();
        EXPECT_NEAR(stored, utc ? -date : date, 1e-9) << "the UTC date is kept negated";
        ASSERT_EQ(sent.size(), 1);
        const auto message = texts::ParseTextMessage(sent[0]);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->cameraId, 3);
        EXPECT_EQ(message->text, text.toLatin1());
        EXPECT_NEAR(message->date, date, 1e-9);
        // Not announced where recordings keep no texts.
        ASSERT_TRUE(store.save(home.db, 3, QStringLiteral("quiet"), typed, false));
        EXPECT_EQ(sent.size(), 1);
    }
    mrv::brennix::modUTC::SetForTests(std::nullopt);
}

// A text that was stored but not announced is announced on the next try
// without a second row; one that could not be stored is not announced.
TEST(ViewerEventTextStore, AFailureSaysWhyAndATryAgainStoresOnce)
{
    ViewerHome home;
    int refusals = 1, sent = 0;
    ViewerEventTextStore store([&](const QByteArray&) {
        ++sent;
        return refusals-- > 0 ? -1 : 0;
    });
    EXPECT_FALSE(store.save(home.db, 1, QStringLiteral("gate open"), 46374.5, true));
    EXPECT_TRUE(store.error().contains(QStringLiteral("could not be announced"))) << store.error().toStdString();
    EXPECT_TRUE(store.save(home.db, 1, QStringLiteral("gate open"), 46374.5, true));
    EXPECT_TRUE(store.error().isEmpty());
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(home.rows(mrv::brennix::Sql("select txt from events")), QStringList{"gate open"});
    // The same text saved again afterwards is another event.
    EXPECT_TRUE(store.save(home.db, 1, QStringLiteral("gate open"), 46374.5, true));
    EXPECT_EQ(home.rows(mrv::brennix::Sql("select txt from events")).size(), 2);

    home.exec("drop table events");
    EXPECT_FALSE(store.save(home.db, 1, QStringLiteral("lost?"), 46374.6, true));
    EXPECT_TRUE(store.error().contains(QStringLiteral("could not be stored"))) << store.error().toStdString();
    EXPECT_EQ(sent, 3);
}

TEST(ViewerEventTextStore, AReceivedTextBelongsToItsCameraOrToAny)
{
    const QByteArray own = texts::BuildTextMessage(5, QStringLiteral("ours"), 46374.5);
    QByteArray cut = texts::BuildTextMessage(5, QStringLiteral("cut short"), 46374.5);
    cut.chop(3);
    const struct {
        QByteArray message;
        std::int32_t camera;
        const char* text; // none: not the camera's
    } cases[] = {
        {own, 5, "ours"},
        {texts::BuildTextMessage(-1, QStringLiteral("anyone"), 46374.5), 5, "anyone"},
        {own, 6, nullptr},
        {cut, 5, nullptr},
        {QByteArray(), 5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toHex().toStdString());
        const auto received = ViewerEventTextStore::ForCamera(c.message, c.camera);
        ASSERT_EQ(received.has_value(), c.text != nullptr);
        if (!received)
            continue;
        EXPECT_EQ(received->text, QByteArray(c.text));
        EXPECT_EQ(received->fileTime, mrv::brennix::modTimeFuncs::DateToFileTime(46374.5, 0));
    }
}

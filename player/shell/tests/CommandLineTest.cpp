// The player's command line: items joined by "$", fields by "#"; a field
// that must be a whole number stops the start when it is not one.
#include "tessaro/mdl_main.h"

#include <gtest/gtest.h>

using namespace mrv::player;

namespace {

TEST(TessaroCommandLine, ItemsFillTheStartState)
{
    struct Case {
        const char* line;
        bool ok;
        bool remote;
        const char* host;
        int port;
        const char* remotePassword;
        const char* user;
        const char* password;
        bool direct;
        int openId;
    };
    const Case cases[] = {
        // A lower-case keyword, no password field: remote with an empty one.
        {"remote#Site#10.0.0.5#901", true, true, "10.0.0.5", 901, "", "", "", false, -1},
        // REMOTE without its port stops the start.
        {"REMOTE#Site#10.0.0.5", false, true, "10.0.0.5", 900, "", "", "", false, -1},
        // The password field is kept whole here; the login cuts at the blank.
        {"LOGIN#ana#two words", true, false, "", 900, "", "ana", "two words", false, -1},
        {"LOGIN#ana", true, false, "", 900, "", "ana", "", false, -1},
        {"OPEN#12", true, false, "", 900, "", "", "", true, 12},
        {"OPEN#x", false, false, "", 900, "", "", "", false, -1},
        {"OPEN", false, false, "", 900, "", "", "", false, -1},
        {"-np", true, false, "", 900, "", "", "", true, -1},
        // Unknown and empty items are skipped; a later item overwrites.
        {"FOO#1$$LOGIN#a#1$LOGIN#b#2", true, false, "", 900, "", "b", "2", false, -1},
        {"REMOTE#n#h#7#pw#1$-NP$LOGIN#root#s", true, true, "h", 7, "pw", "root", "s", true, -1},
    };
    for (const Case& c : cases) {
        mdl_main::ResetForTests();
        SCOPED_TRACE(c.line);
        EXPECT_EQ(mdl_main::ParseCommandLine(QString::fromUtf8(c.line)), c.ok);
        if (!c.ok)
            continue;
        const auto& st = mdl_main::State();
        EXPECT_EQ(st.RemoteMode, c.remote);
        EXPECT_EQ(st.RemoteHost, QString::fromUtf8(c.host));
        EXPECT_EQ(st.RemotePort, c.port);
        EXPECT_EQ(st.RemotePassword, QString::fromUtf8(c.remotePassword));
        EXPECT_EQ(st.LoginUser, QString::fromUtf8(c.user));
        EXPECT_EQ(st.LoginPassword, QString::fromUtf8(c.password));
        EXPECT_EQ(st.DirectOpen, c.direct);
        EXPECT_EQ(st.OpenGiven ? st.OpenItemId : -1, c.openId);
    }
}

TEST(TessaroCommandLine, RollbackAndSelect)
{
    mdl_main::ResetForTests();
    ASSERT_TRUE(mdl_main::ParseCommandLine(QStringLiteral("ROLLBACK#4$SELECT#camid=4")));
    const auto& st = mdl_main::State();
    EXPECT_TRUE(st.RollbackMode);
    EXPECT_TRUE(st.DirectOpen);
    EXPECT_EQ(st.RollbackCamId, 4);
    EXPECT_GT(st.RollbackTime, 40000.0);
    EXPECT_EQ(st.SelectFilter, QStringLiteral("camid=4"));
    mdl_main::ResetForTests();
    EXPECT_FALSE(mdl_main::ParseCommandLine(QStringLiteral("ROLLBACK#cam")));
    EXPECT_FALSE(mdl_main::ParseCommandLine(QStringLiteral("SELECT")));
}

TEST(TessaroCommandLine, LocalePicturesInTheSuitesForm)
{
    const struct {
        const char* qt;
        const char* suite;
    } cases[] = {{"dd/MM/yyyy", "dd/mm/yyyy"}, {"M/d/yy", "mm/dd/yy"}, {"HH:mm:ss", "hh:nn:ss"},
                 {"h:mm:ss AP", "hh:nn:ss AM/PM"}, {"HH:mm:ss t", "hh:nn:ss"}, {"d. MMMM yyyy", "dd. mmmm yyyy"}};
    for (const auto& c : cases)
        EXPECT_EQ(mdl_main::SuitePicture(QString::fromUtf8(c.qt)), QString::fromUtf8(c.suite)) << c.qt;
}

} // namespace

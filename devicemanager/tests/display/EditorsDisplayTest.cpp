// The action editors on a real X display, as a person fills them in with the
// keyboard: Tab from box to box in the order they stand, the keys each box
// takes, a warning box answered with Return, and the store button pressed
// with the space bar. The editors run one at a time in a small program that
// prints what they stored.
#include "mrvdisplaytest/XDisplay.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace mrv::displaytest;

namespace {

XDisplay& display()
{
    static XDisplay x;
    return x;
}

struct ProbeRun {
    QProcess* probe = nullptr;
    QString window;
};

// Starts the probe for one editor and waits for its window (`title`: a
// regular expression; the probe shows no other window).
ProbeRun openProbe(const QStringList& arguments, const QString& title,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    ProbeRun r;
    r.probe = display().start(QString(mrv::test::program("kestrani_editor_probe")), arguments, environment,
                              QProcess::ForwardedErrorChannel);
    r.window = display().waitForWindow(title, r.probe->processId());
    if (!r.window.isEmpty())
        display().activate(r.window);
    return r;
}

// What the probe printed once the editor closed.
QStringList ended(ProbeRun& r)
{
    EXPECT_TRUE(r.probe->waitForFinished(static_cast<int>(std::chrono::milliseconds(kWindowWait).count())));
    return QString::fromUtf8(r.probe->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool keys(const ProbeRun& r, const QStringList& k) { return display().keys(r.window, k); }
bool type(const ProbeRun& r, const QString& text) { return display().type(r.window, text); }

} // namespace

TEST(EditorsDisplay, MailIsFilledInWithTheKeyboard)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath("app.pma");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#SSTART3\r\n#ACTION=Mail;TP=7;PARAMS=TO=a@x.org$CC=$SUBJECT=Old$MSG=$;TT=;\r\n"
            "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;CRAIP=;"
            "CRAPORT=;\n\r\n");
    f.close();
    ProbeRun r = openProbe({"7", "3", "0", file}, QStringLiteral("^E-mail$"));
    ASSERT_FALSE(r.window.isEmpty());
    // The description has the focus; a box reached with Tab offers its
    // whole text to be typed over.
    ASSERT_TRUE(keys(r, {"Tab"}));
    ASSERT_TRUE(type(r, "b@y.org;c@z.org"));
    ASSERT_TRUE(keys(r, {"Tab", "Tab"}));
    ASSERT_TRUE(type(r, "Fire at gate"));
    ASSERT_TRUE(keys(r, {"Tab"}));
    ASSERT_TRUE(type(r, "line one"));
    ASSERT_TRUE(keys(r, {"Return"}));
    ASSERT_TRUE(type(r, "line two"));
    // Past the time table's button to the store button.
    ASSERT_TRUE(keys(r, {"Tab", "Tab", "space"}));
    EXPECT_EQ(ended(r), (QStringList{"result=stored",
                                     "kind=7 desc=Mail params=TO=b@y.org c@z.org$CC=$SUBJECT=Fire at gate$"
                                     "MSG=line one<mrvcr>line two$"}));
}

TEST(EditorsDisplay, CallNumberTakesDigitsOnly)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    ProbeRun r = openProbe({"2", "4", "-1"}, QStringLiteral("."));
    ASSERT_FALSE(r.window.isEmpty());
    // Backwards from the description: close, store, the SMS text, the number.
    ASSERT_TRUE(keys(r, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"}));
    ASSERT_TRUE(type(r, "+34 600-12a3"));
    ASSERT_TRUE(keys(r, {"Tab"}));
    ASSERT_TRUE(type(r, "Door open"));
    ASSERT_TRUE(keys(r, {"Tab", "space"}));
    const QStringList out = ended(r);
    ASSERT_EQ(out.size(), 2) << out.join(" | ").toStdString();
    EXPECT_EQ(out[0], "result=stored");
    EXPECT_TRUE(out[1].endsWith(" params=TLFNO=34600123$SMS=Door open$")) << out[1].toStdString();
}

TEST(EditorsDisplay, ContactIdWarnsAndStaysOpenUntilTheZoneIsRight)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath("app.pma");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#SSTART1\r\n#ACTION=CID;TP=9;PARAMS=EVENTTYPE=1$CIDCODE=130$GID=G01$ZID=Z01$;TT=;\r\n");
    f.close();
    ProbeRun r = openProbe({"9", "1", "0", file}, QStringLiteral("^Contact ID$"));
    ASSERT_FALSE(r.window.isEmpty());
    ASSERT_TRUE(keys(r, {"shift+Tab", "shift+Tab", "space"}));
    const QString box = display().waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), r.probe->processId());
    ASSERT_FALSE(box.isEmpty()) << "the zone's warning";
    ASSERT_TRUE(display().activate(box));
    ASSERT_TRUE(display().keys(box, {"Return"}));
    ASSERT_TRUE(display().waitForNoWindow(QStringLiteral("^Net-ZEMB Manager$"), r.probe->processId()));
    EXPECT_EQ(r.probe->state(), QProcess::Running) << "the editor stays open";
    // The warning left the focus in the zone box, its text offered.
    ASSERT_TRUE(display().activate(r.window));
    ASSERT_TRUE(type(r, "Z001"));
    ASSERT_TRUE(keys(r, {"Tab", "Tab", "space"}));
    EXPECT_EQ(ended(r), (QStringList{"result=stored", "kind=9 desc=CID params=EVENTTYPE=1$CIDCODE=130$GID=G01$ZID=Z001$"}));
}

TEST(EditorsDisplay, OutputIsChosenWithTheArrowKeys)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRANI_PROBE_MODEL", "MOXA|Morvane Net-ZEMB 4730K");
    ProbeRun r = openProbe({"0", "5", "-1"}, QStringLiteral("."), env);
    ASSERT_FALSE(r.window.isEmpty());
    // The switching modes (ON chosen), then past the duration, which ON
    // leaves off, to the module and the output.
    ASSERT_TRUE(keys(r, {"Tab", "Tab", "Up", "Tab", "Up", "Up"}));
    // The time table's button is off for a new action: next is the store
    // button.
    ASSERT_TRUE(keys(r, {"Tab", "space"}));
    EXPECT_EQ(ended(r), (QStringList{"result=stored", "kind=0 desc=Activation params=DISP=19$ON=1$DEV=1"}));
}

TEST(EditorsDisplay, SimulatedEventOfAModuleIsChosenWithTheKeyboard)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    ProbeRun r = openProbe({"5", "7", "-1"}, QStringLiteral("."));
    ASSERT_FALSE(r.window.isEmpty());
    // The module target, then its rising edge, module 1 and input 8.
    ASSERT_TRUE(keys(r, {"Tab", "Right", "Tab", "Down", "Down", "Tab", "Down", "Tab"}));
    ASSERT_TRUE(keys(r, {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Tab"}));
    ASSERT_TRUE(type(r, "10.0.0.5"));
    // An empty port is stored as 80; the port box takes digits only.
    ASSERT_TRUE(keys(r, {"Tab", "Tab"}));
    ASSERT_TRUE(type(r, "op"));
    ASSERT_TRUE(keys(r, {"Tab"}));
    ASSERT_TRUE(type(r, "pw"));
    ASSERT_TRUE(keys(r, {"Tab", "space"}));
    EXPECT_EQ(ended(r), (QStringList{"result=stored", "kind=5 desc=Simulation "
                                                      "params=IP=10.0.0.5$PORT=80$USR=op$PWD=pw$DEV=1$SEN=80$"}));
}

TEST(EditorsDisplay, ScriptIsChosenInTheFileDialogWithTheKeyboard)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    QTemporaryDir dir;
    const QString script = dir.filePath("siren.bat");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ProbeRun r = openProbe({"10", "2", "-1"}, QStringLiteral("^Script$"));
    ASSERT_FALSE(r.window.isEmpty());
    // From the description to the name box, then to "...".
    ASSERT_TRUE(keys(r, {"Tab"}));
    ASSERT_TRUE(type(r, "typed.sh"));
    ASSERT_TRUE(keys(r, {"Tab", "space"}));
    // The system's file dialog: the chosen file's path typed, Return.
    const QString dialog = display().waitForWindow(QStringLiteral("^Open$"), r.probe->processId());
    ASSERT_FALSE(dialog.isEmpty());
    ASSERT_TRUE(display().activate(dialog));
    ASSERT_TRUE(display().type(dialog, script));
    ASSERT_TRUE(display().keys(dialog, {"Return"}));
    ASSERT_TRUE(display().activate(r.window));
    // Back in the editor, on "...": the parameters, then store.
    ASSERT_TRUE(keys(r, {"Tab"}));
    ASSERT_TRUE(type(r, "/on 3"));
    ASSERT_TRUE(keys(r, {"Tab", "space"}));
    EXPECT_EQ(ended(r), (QStringList{"result=stored", "kind=10 desc=Script params=SCRIPT=" + script + "$CLPARS=/on 3$"}));
}

TEST(EditorsDisplay, TextPopUpIsChosenWithTheArrowKeys)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    ProbeRun r = openProbe({"4", "3", "-1"}, QStringLiteral("^Pop-up$"));
    ASSERT_FALSE(r.window.isEmpty());
    // To the video pop-up option, Down to the text pop-up (which takes the
    // camera list away), on to the client's address, the port and sound.
    ASSERT_TRUE(keys(r, {"Tab", "Down", "Tab"}));
    ASSERT_TRUE(type(r, "10.0.0.9"));
    ASSERT_TRUE(keys(r, {"Tab", "Tab", "space", "Tab", "space"}));
    EXPECT_EQ(ended(r), (QStringList{"result=stored", "kind=4 desc=Pop-up params=CLNT=10.0.0.9$PORT=9034$SEN=3$"
                                                      "DESC=Pop-up$SND=1$REFID=FF:FF:FF:FF:FF:FF$CAMNUM=0$"}));
}

// On a real X display (Xvfb with openbox, driven by xdotool as a hand
// would): a zone dragged past the picture's edge stops at it, and the
// activations panel, a pop-up holding the pointer, selects the entry under
// the pointer and raises its text on a click.
#include "desktoptest/DesktopTest.h"
#include "mrvdisplaytest/XDisplay.h"

#include "camerapages/frmActivations.h"
#include "camerapages/ZoneBox.h"
#include "camerapages/MotionDetectionWindow.h"

#include "camera/C_DBCam.h"

#include <QListWidget>
#include <QProcess>
#include <QWindow>
#include <QSignalSpy>

using mrv::desktoptest::spinUntil;

namespace {

// The X tools of the display this process runs on.
bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

QString windowOf(const QWidget& w) { return QString::number(w.winId()); }

} // namespace

// The program starts the display and runs itself on it: the test's own
// windows then live on that display from the first widget on.
int main(int argc, char** argv)
{
    const QStringList original = [&] {
        QStringList out;
        for (int i = 1; i < argc; ++i)
            out << QString::fromLocal8Bit(argv[i]);
        return out;
    }();
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("MRV_CAMERAPAGES_ON_DISPLAY")) {
        mrv::displaytest::XDisplay x;
        if (!x.error().isEmpty()) {
            std::fprintf(stderr, "no X display: %s\n", x.error().toUtf8().constData());
            return 1;
        }
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("MRV_CAMERAPAGES_ON_DISPLAY"), QStringLiteral("1"));
        QProcess* self = x.start(QString::fromLocal8Bit(argv[0]), original, env);
        if (!self->waitForFinished(280000))
            return 1;
        return self->exitStatus() == QProcess::NormalExit ? self->exitCode() : 1;
    }
    mrv::desktoptest::ensureApp();
    return RUN_ALL_TESTS();
}

TEST(CameraPagesDisplay, ZoneDraggedPastTheEdgeStopsThere)
{
    mrv::desktoptest::TestHome home;
    mrv::client::MotionDetectionWindow w;
    w.setWindowTitle(QStringLiteral("Motion zones"));
    w.show();
    ASSERT_TRUE(spinUntil([&] { return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(); }, 60000));
    const QString window = windowOf(w);
    const int index = w.zones().AddZone();
    mrv::client::ZoneBox* box = w.zones().zone(index);
    ASSERT_TRUE(spinUntil([&] { return box->isVisible(); }, 20000));
    // Grab the box away from its frame and drag it far to the right.
    const QPoint grab = box->mapTo(&w, QPoint(box->width() / 2, box->height() / 2));
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, QString::number(grab.x()), QString::number(grab.y()),
                         "mousedown", "1", "mousemove", "--window", window, QString::number(grab.x() + 60),
                         QString::number(grab.y()), "mousemove", "--window", window, QString::number(grab.x() + 600),
                         QString::number(grab.y() + 5), "mouseup", "1"}));
    EXPECT_TRUE(spinUntil([&] { return box->x() + box->width() == w.zones().picW(); }, 20000))
        << box->x() << " " << box->width() << " " << w.zones().picW();
    EXPECT_EQ(box->size(), QSize(110, 93));
    if (qEnvironmentVariableIsSet("MRV_CAMERAPAGES_SHOTS"))
        w.grab().save(qEnvironmentVariable("MRV_CAMERAPAGES_SHOTS") + "/detmov-x.png");
}

TEST(CameraPagesDisplay, ActivationsPanelSelectsUnderThePointer)
{
    mrv::desktoptest::TestHome home;
    mrv::brennix::C_DBCam cam;
    cam.Brand = QStringLiteral("AXIS");
    cam.setModel(QStringLiteral("X"));
    for (const auto& [name, value] : {std::pair{"Gate", 30}, std::pair{"Help", 18}}) {
        auto a = std::make_shared<mrv::brennix::C_Actvs>();
        a->Nm = QString::fromLatin1(name);
        a->actv = value;
        cam.actvsCll().Add(a);
    }
    auto* panel = new mrv::client::frmActivations;
    QSignalSpy raised(panel, &mrv::client::frmActivations::ActClick);
    panel->DBCam(&cam);
    panel->popUpAt(QPoint(200, 200));
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }, 20000));
    QListWidget* list = panel->lvwActivations();
    // The third entry ("Help", the S.O.S. command) under the pointer, then a click.
    const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
    ASSERT_TRUE(spinUntil([&] { return list->currentRow() == 2; }, 20000));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(spinUntil([&] { return raised.count() == 1; }, 20000));
    EXPECT_EQ(raised.at(0).at(0).toString(), "SOS");
}

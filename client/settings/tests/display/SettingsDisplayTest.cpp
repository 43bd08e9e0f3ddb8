// The settings dialog on a real X display (Xvfb with openbox), driven with
// xdotool as a person would: opened from the client's toolbar, an edit is
// dropped by Escape and by Cancel, and stored by OK. Whether a close went
// through OK shows in the settings rows that every OK writes.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Caldrix v");
const QString kDialogTitle = QStringLiteral("^Settings$");
// Cameras, arrange, close all, recordings, scheduler, settings, maps, about.
constexpr qsizetype kKeys = 8;
constexpr int kSettingsKey = 5;

// The prms row `name` of `home` ("<none>" without one).
QString stored(const TestInstallation& home, const QString& name)
{
    const ToolRun r = home.mrvtool(
        {QStringLiteral("db"), QStringLiteral("query"), QStringLiteral("select val from prms where nm='%1'").arg(name)});
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (r.exitCode != 0)
        return QStringLiteral("<query failed>");
    return lines.size() < 2 ? QStringLiteral("<none>") : lines.at(1).trimmed();
}

// Where to click into the lowest white text box of the dialog's picture:
// on the general tab, the relay address (the publishing boxes above it are
// greyed while publishing is off).
QPoint lowestTextBox(const QImage& picture)
{
    for (int y = picture.height() - 1; y >= 0; --y) {
        int run = 0;
        for (int x = 0; x < picture.width(); ++x) {
            run = (picture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? run + 1 : 0;
            if (run >= picture.width() / 3 && (x + 1 == picture.width() || (picture.pixel(x + 1, y) & 0xFFFFFF) != 0xFFFFFF))
                return QPoint(x - run / 2, y);
        }
    }
    return {};
}

// The dialog's two buttons, OK and Cancel, at the right of its bottom rows.
QList<QRect> buttons(const XDisplay& x, const QString& dialog)
{
    const QImage picture = x.picture(dialog);
    if (picture.isNull())
        return {};
    return inkGroups(picture, QRect(picture.width() / 2, picture.height() - 50, picture.width() / 2, 45));
}

TEST(SettingsDisplay, EscapeAndCancelCloseTheDialogWithoutStoringAndOkStores)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    // OK brings the publishing service into line through the service tool;
    // here the services are the installation's own processes.
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    QProcess install;
    install.setProcessEnvironment(home.environment());
    ASSERT_EQ(runToEnd(install, home.program(QStringLiteral("lindqvar")), {QStringLiteral("-install")}).exitCode, 0);
    QProcess* caldrix = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("caldrix"), kMainTitle, &caldrix);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const ToolbarKeys keys = toolbarKeys(x.pictureWithToolbar(main, kKeys));
    ASSERT_EQ(keys.keys.size(), kKeys) << "the toolbar's keys are not apart";
    const QPoint settingsKey = keys.keys[kSettingsKey].center();
    ASSERT_EQ(stored(home, QStringLiteral("DISPATCHER")), QStringLiteral("<none>"));

    // Opens the dialog, clicks into its relay address box and types an
    // address there.
    const auto openAndEdit = [&]() -> QString {
        if (!x.click(main, settingsKey.x(), settingsKey.y()))
            return {};
        const QString dialog = x.waitForWindow(kDialogTitle, caldrix->processId());
        if (dialog.isEmpty())
            return {};
        // The window is mapped before it is painted: its text boxes show once
        // its picture holds them.
        QPoint box;
        for (const auto until = std::chrono::steady_clock::now() + kWindowWait;
             (box = lowestTextBox(x.picture(dialog))).isNull() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (box.isNull() || !x.click(dialog, box.x(), box.y()) || !x.type(dialog, QStringLiteral("10.1.2.3")))
            return {};
        return dialog;
    };
    const auto press = [&](const QString& dialog, int button) {
        const QList<QRect> found = buttons(x, dialog);
        if (found.size() != 2)
            return false;
        const QPoint at = found[button].center();
        return x.click(dialog, at.x(), at.y());
    };

    // A fixed dialog: the window manager offers no maximising or resizing,
    // and the window asks for no minimise or maximise button (openbox
    // keeps its own minimise action whatever a window asks).
    {
        const QString dialog = openAndEdit();
        ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not open or took no keys";
        const QString allowed = QString::fromUtf8(
            x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), dialog, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")}).out);
        EXPECT_TRUE(allowed.contains(QLatin1String("_NET_WM_ACTION_CLOSE"))) << allowed.toStdString();
        EXPECT_FALSE(allowed.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE"))) << allowed.toStdString();
        EXPECT_FALSE(allowed.contains(QLatin1String("_NET_WM_ACTION_RESIZE"))) << allowed.toStdString();
        // flags, functions, decorations: functions and decorations without
        // the minimise (8, 32) and maximise (16, 64) bits.
        const QString motif = QString::fromUtf8(
            x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), dialog, QStringLiteral("_MOTIF_WM_HINTS")}).out);
        const QStringList fields = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        ASSERT_GE(fields.size(), 3) << motif.toStdString();
        EXPECT_EQ(fields[1].trimmed().toUInt(nullptr, 0) & (8 | 16), 0u) << motif.toStdString();
        EXPECT_EQ(fields[2].trimmed().toUInt(nullptr, 0) & (32 | 64), 0u) << motif.toStdString();
        ASSERT_TRUE(x.keys(dialog, {"Escape"}));
        ASSERT_TRUE(x.waitForNoWindow(kDialogTitle, caldrix->processId()));
    }

    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        const QString dialog = openAndEdit();
        ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not open or took no keys";
        ASSERT_TRUE(escape ? x.keys(dialog, {"Escape"}) : press(dialog, 1));
        EXPECT_TRUE(x.waitForNoWindow(kDialogTitle, caldrix->processId()));
        EXPECT_EQ(stored(home, QStringLiteral("DISPATCHER")), QStringLiteral("<none>"));
        EXPECT_EQ(stored(home, QStringLiteral("CPTZ")), QStringLiteral("<none>"));
    }

    const QString dialog = openAndEdit();
    ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not open or took no keys";
    ASSERT_TRUE(press(dialog, 0));

    EXPECT_TRUE(x.waitForNoWindow(kDialogTitle, caldrix->processId()));
    EXPECT_EQ(stored(home, QStringLiteral("DISPATCHER")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(stored(home, QStringLiteral("CPTZ")), QStringLiteral("0"));

    EXPECT_EQ(endProgram(caldrix), 0);
    ::unsetenv("MORVANE_SERVICE_BACKEND");
}

} // namespace

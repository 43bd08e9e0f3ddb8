// Views and salvos on the site, as the operator makes them with keys and
// clicks only: two views made from the camera manager's new-item menu (one
// of four cameras in a 2 x 2 layout, one of a single camera), their cameras
// copied and pasted from the camera list, a salvo of both views, opened from
// the manager's toolbar: the salvo's window shows one view after the other
// in turn. Every window and menu passes the site's checks.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QImage>
#include <QThread>

#include <vector>

using namespace mrv::displaytest;

namespace {

// Places in the main window's picture, where the camera manager docks at
// its first start: its toolbar's new-item and open keys, the rows of its
// groups list (General, then the views and salvos in the order made), its
// cameras as icons in the order of their names, and an empty spot of its
// camera list.
const QPoint kNewKey(24, 100), kOpenKey(89, 100);
const QPoint kGeneral(43, 167), kFirstView(43, 185), kSecondView(43, 203), kSalvo(43, 221);
const QPoint kCameras[] = {{293, 165}, {389, 165}, {485, 165}, {293, 229}}; // Dock, Gate, Hall, Yard
const QPoint kEmptyList(450, 400);
// Items of the manager's menus, counted among those that can be chosen.
constexpr int kNewView = 3, kNewSalvo = 4, kCopy = 3, kViewCopy = 1, kPaste = 1;

void keep(const QImage& picture, const QString& name) { saveScreenshot(picture, QStringLiteral("views-site-") + name); }

// The camera pictures (the colour bars' yellow bar, one per picture) inside
// `area` of `picture`.
int cameraPictures(const QImage& picture, const QRect& area)
{
    const QRect r = area.intersected(picture.rect());
    const int w = r.width() / 2, h = r.height() / 2;
    if (w <= 0 || h <= 0)
        return 0;
    // Every second pixel of every second row; yellow ones joined into areas.
    std::vector<char> yellow(static_cast<size_t>(w) * h), seen(yellow.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(r.x() + 2 * x, r.y() + 2 * y);
            yellow[static_cast<size_t>(y) * w + x] = qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 80;
        }
    int pictures = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!yellow[start] || seen[start])
            continue;
        int size = 0;
        stack.assign(1, start);
        seen[start] = 1;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++size;
            const int x = i % w, y = i / w;
            for (const int n : {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1})
                if (n >= 0 && yellow[n] && !seen[n]) {
                    seen[n] = 1;
                    stack.push_back(n);
                }
        }
        pictures += size >= 200;
    }
    return pictures;
}

QString firstLine(const ToolRun& r) { return QString::fromUtf8(r.out).section(QLatin1Char('\n'), 1, 1).trimmed(); }

TEST(ViewsSite, TheOperatorMakesAViewOfFourCamerasAndASalvoOfTwoViewsThatSteps)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(QString(mrv::test::built("bin")));
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();

    // Four cameras the administrator added, all streaming colour bars.
    for (const char* name : {"Gate", "Yard", "Dock", "Hall"})
        ASSERT_FALSE(site.addCamera(QString::fromLatin1(name)).isEmpty()) << site.error().toStdString();

    QProcess* caldrix = site.startDesktop(QStringLiteral("caldrix"));
    ASSERT_NE(caldrix, nullptr) << site.error().toStdString();
    const qint64 pid = caldrix->processId();
    const QString main = x.waitForWindow(QStringLiteral("^Caldrix v"), pid);
    ASSERT_FALSE(main.isEmpty()) << site.faults().join('\n').toStdString();
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
    QStringList menuProblems;
    const auto choose = [&](QPoint at, int button, int item) {
        return chooseFromMenu(x, pid, main, at, button, item, &menuProblems, at == kNewKey);
    };

    // A view or salvo from the new-item menu: its name typed into the box at
    // `nameBox` of the dialog, its layout clicked at `layout` (none for a
    // salvo; a salvo keeps its interval's unit, seconds, and steps every 3).
    const auto newItem = [&](int item, const QString& title, QPoint nameBox, const QString& name, QPoint layout) {
        ASSERT_TRUE(choose(kNewKey, 1, item));
        const QString dialog = x.waitForWindow(QStringLiteral("^%1$").arg(title), pid);
        ASSERT_FALSE(dialog.isEmpty()) << title.toStdString();
        EXPECT_EQ(windowProblems(x, dialog).join('\n').toStdString(), "");
        ASSERT_TRUE(x.click(dialog, nameBox.x(), nameBox.y()));
        ASSERT_TRUE(x.type(dialog, name));
        if (!layout.isNull()) {
            ASSERT_TRUE(x.click(dialog, layout.x(), layout.y()));
        } else {
            ASSERT_TRUE(x.click(dialog, 258, 217)); // the interval's down arrow, twice: 5 to 3
            ASSERT_TRUE(x.click(dialog, 258, 217));
        }
        keep(x.picture(dialog), QStringLiteral("dialog-") + name);
        ASSERT_TRUE(x.click(dialog, 457, 387)); // OK
        ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^%1$").arg(title), pid));
    };
    newItem(kNewView, QStringLiteral("New view"), QPoint(397, 57), QStringLiteral("Four"), QPoint(304, 128)); // 2x2
    newItem(kNewView, QStringLiteral("New view"), QPoint(397, 57), QStringLiteral("One"), QPoint(250, 128));  // 1x1
    newItem(kNewSalvo, QStringLiteral("New salvo"), QPoint(397, 121), QStringLiteral("Tour"), QPoint());

    // The four cameras selected in General, copied and pasted into "Four";
    // Gate into "One"; both views selected on the left, copied, pasted into
    // the salvo.
    ASSERT_TRUE(x.click(main, kCameras[0].x(), kCameras[0].y()));
    ASSERT_TRUE(x.clicksHolding(main, QStringLiteral("ctrl"), {kCameras[1], kCameras[2], kCameras[3]}));
    ASSERT_TRUE(choose(kCameras[3], 3, kCopy));
    ASSERT_TRUE(x.click(main, kFirstView.x(), kFirstView.y()));
    ASSERT_TRUE(choose(kEmptyList, 3, kPaste));
    ASSERT_TRUE(x.click(main, kGeneral.x(), kGeneral.y()));
    ASSERT_TRUE(choose(kCameras[1], 3, kCopy));
    ASSERT_TRUE(x.click(main, kSecondView.x(), kSecondView.y()));
    ASSERT_TRUE(choose(kEmptyList, 3, kPaste));
    ASSERT_TRUE(x.click(main, kFirstView.x(), kFirstView.y()));
    ASSERT_TRUE(x.clicksHolding(main, QStringLiteral("ctrl"), {kSecondView}));
    ASSERT_TRUE(choose(kSecondView, 3, kViewCopy));
    ASSERT_TRUE(x.click(main, kSalvo.x(), kSalvo.y()));
    ASSERT_TRUE(choose(kEmptyList, 3, kPaste));
    keep(x.picture(main), QStringLiteral("manager"));
    const auto query = [&](const QString& sql) { return firstLine(site.mrvtool({"db", "query", sql})); };
    EXPECT_EQ(waitFor([&] { return query("select group_concat(r.nm) from vrcam c join ref r on r.cod=c.ccam join vr v "
                                         "on v.cod=c.cvr where v.nm='Four' order by c.tm"); },
                      [](const QString& v) { return v.split(',').size() == 4; })
                  .split(',')
                  .size(),
              4);
    EXPECT_EQ(query("select group_concat(r.nm) from vrcam c join ref r on r.cod=c.ccam join vr v on v.cod=c.cvr where "
                    "v.nm='One'"),
              "Gate");
    EXPECT_EQ(query("select group_concat(v.nm) from objgrpvr o join vr v on v.cod=o.codvr join grpvr g on "
                    "g.cod=o.codgrp where g.nm='Tour' order by v.nm"),
              "Four,One");
    EXPECT_EQ(query("select tm from grpvr where nm='Tour'"), "3S");

    // The salvo opened from the toolbar (the salvo shown): it docks and
    // shows the four cameras, then the one, then the four again.
    ASSERT_TRUE(x.click(main, kOpenKey.x(), kOpenKey.y()));
    const auto salvoRect = [&] {
        for (const DockedWindow& d : dockedWindows(x, main).windows)
            if (d.title == QLatin1String("Tour"))
                return d.rect;
        return QRect();
    };
    const QRect salvo = waitFor(salvoRect, [](const QRect& r) { return r.isValid(); });
    ASSERT_TRUE(salvo.isValid()) << "the open key showed no salvo window";
    int step = 0;
    for (const int pictures : {4, 1, 4}) {
        SCOPED_TRACE(step);
        const int shown = waitFor([&] { return cameraPictures(x.picture(main), salvoRect()); },
                                  [&](int n) { return n == pictures; });
        keep(x.screenPicture(), QStringLiteral("salvo-%1").arg(step++));
        ASSERT_EQ(shown, pictures) << "the salvo did not step to the view of " << pictures << " camera(s)";
        EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
    }
    EXPECT_EQ(menuProblems.join('\n').toStdString(), "");
    EXPECT_EQ(site.finish().join('\n').toStdString(), "");
}

} // namespace

// mrvtool camctl: hosts the camera control headless, connects it to a
// stream, prints the events it raises and, at the end, how many pictures it
// showed and their size; optionally writes the last picture as PNG and sends
// one pan-tilt-zoom request as a mouse click or wheel turn would.
#include "Command.h"

#if __has_include("MorvaneCamControl/CMorvaneCamCtrl.h")
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "camctl --url CONNECTION_STRING [--client CODE] [--transport N] [--brand B] "
                               "[--user U --password W] [--seconds S] [--snapshot PNG] [--ptz DIR --ptz-url URL]";

bool toInt(const std::optional<std::string>& text, int& out)
{
    if (!text)
        return true;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    if (text->empty() || *end)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The address as printed: without a user:password@ part.
std::string shown(const std::string& url)
{
    const auto sep = url.find("://");
    const auto at = url.find('@', sep == std::string::npos ? 0 : sep + 3);
    if (sep == std::string::npos || at == std::string::npos)
        return url;
    return url.substr(0, sep + 3) + url.substr(at + 1);
}

int runCamCtl(Args& args)
{
    bool missing = false;
    const auto url = takeOption(args, "url", &missing);
    const auto client = takeOption(args, "client", &missing);
    const auto transport = takeOption(args, "transport", &missing);
    const auto brand = takeOption(args, "brand", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto seconds = takeOption(args, "seconds", &missing);
    const auto snapshot = takeOption(args, "snapshot", &missing);
    const auto ptz = takeOption(args, "ptz", &missing);
    const auto ptzUrl = takeOption(args, "ptz-url", &missing);
    if (missing || !url || !args.empty() || (ptz && !ptzUrl))
        return usage("camctl");
    int clientCode = 0, transportType = 0, brandNo = 0, secs = 5;
    if (!toInt(client, clientCode) || !toInt(transport, transportType) || !toInt(brand, brandNo) ||
        !toInt(seconds, secs) || secs < 0)
        return fail("--client, --transport, --brand and --seconds take whole numbers");
    static const std::map<std::string, QPoint> clicks = {
        {"left", {1, 0}}, {"right", {7, 0}}, {"up", {0, 1}}, {"down", {0, 7}}, {"center", {0, 0}}};
    if (ptz && !clicks.count(*ptz) && *ptz != "in" && *ptz != "out")
        return fail("--ptz takes left, right, up, down, center, in or out");

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "mrvtool";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    camctrl::CMorvaneCamCtrl ctl;
    ctl.resize(640, 480);
    ctl.show();
    int images = 0;
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnNewImage, [&] {
        if (++images == 1)
            std::printf("event=OnNewImage first\n");
    });
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnConnectionFailed, [] { std::printf("event=OnConnectionFailed\n"); });
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnConnectionBroken, [] { std::printf("event=OnConnectionBroken\n"); });
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnInfo, [](short type, const QVariant& info) {
        std::printf("event=OnInfo type=%d info=%s\n", type, info.toString().toUtf8().constData());
    });
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnNewAudio, [] {});
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        std::printf("event=OnNewImage count=%d started=%d\n", images, ctl.streamStarted() ? 1 : 0);
        std::fflush(stdout);
    });
    counter.start(1000);

    ctl.setBrand(brandNo);
    ctl.setStreamClient(clientCode, transportType);
    ctl.setMediaUserName(QString::fromStdString(user.value_or("")));
    ctl.setMediaPassword(QString::fromStdString(password.value_or("")));
    ctl.setMediaURL(QString::fromStdString(*url));
    std::printf("url=%s\n", shown(*url).c_str());
    ctl.Play();

    if (ptz) {
        ctl.setPTZControlURL(QString::fromStdString(*ptzUrl));
        QTimer::singleShot(std::max(0, secs * 1000 / 2), &ctl, [&] {
            if (*ptz == "in" || *ptz == "out") {
                const int delta = *ptz == "in" ? 120 : -120;
                QWheelEvent e(QPointF(320, 240), ctl.mapToGlobal(QPointF(320, 240)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(&ctl, &e);
            } else {
                const QPoint f = clicks.at(*ptz);
                const QPointF at(f.x() ? ctl.width() * f.x() / 8 : ctl.width() / 2, f.y() ? ctl.height() * f.y() / 8 : ctl.height() / 2);
                QMouseEvent e(QEvent::MouseButtonPress, at, ctl.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&ctl, &e);
            }
            std::printf("ptz=%s\n", ptz->c_str());
        });
    }
    // The picture is read while the control still plays: quitting closes
    // the window, which stops the control.
    int width = 0, height = 0;
    QImage image;
    QTimer::singleShot(secs * 1000, &app, [&] {
        QVariant picture;
        long size = 0;
        if (ctl.GetCurrentImage(1, &picture, &size) == camctrl::S_OK_ && size > 44) {
            const QByteArray bytes = picture.toByteArray();
            std::int32_t wh[2];
            std::memcpy(wh, bytes.constData() + 4, 8);
            width = wh[0];
            height = wh[1];
            image = QImage(width, height, QImage::Format_BGR888);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), bytes.constData() + 44 + static_cast<qsizetype>(y) * width * 3,
                            static_cast<std::size_t>(width) * 3);
        }
        app.quit();
    });
    app.exec();
    ctl.Stop();
    std::printf("images=%d width=%d height=%d\n", images, width, height);
    if (snapshot) {
        if (image.isNull())
            return fail("no picture to write");
        if (!image.save(QString::fromStdString(*snapshot), "PNG"))
            return fail("cannot write " + *snapshot);
        std::printf("snapshot=%s\n", snapshot->c_str());
    }
    return images > 0 ? 0 : 1;
}

Registrar reg({"camctl", kUsage, "hosts the camera control on a stream and reports its events and pictures", runCamCtl});

} // namespace
} // namespace mrv::tool
#endif

// mrvtool camctl: hosts the camera control headless, connects it to a
// stream (an address given directly, or a camera of the database set up as
// the live viewer sets it up), prints the events it raises and, at the end,
// how many pictures it showed and their size; optionally writes the last
// picture as PNG and sends one pan-tilt-zoom request as a mouse click or
// wheel turn would.
#include "ClientSession.h"
#include "Command.h"

#if __has_include("MorvaneCamControl/CMorvaneCamCtrl.h")
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "CHawkridge.h"
#include "liveviewer/ViewerStream.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "mrv/platform/Redact.h"
#include "mrv/url/Url.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <map>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "camctl (--url CONNECTION_STRING [--brand B] [--user U --password -] | --db PATH --cam CODE) "
                               "[--client CODE] [--transport N] [--seconds S] [--snapshot PNG] [--ptz DIR [--ptz-url URL]] [--relay HOST:PORT]";

// What the control gets from a camera of the database.
struct CameraSetUp {
    std::string name;
    std::string make;
    std::int32_t brand = 0;
    std::string url;
    std::string user, password;
    std::string ptzUrl;
    bool audio = false;
    bool imageProc = false, equalize = false, levels = false;
    double equLevel = 0, gamma = 1;
    short black = 0, white = 255;
};

// Opens the database and sets the control up for camera `code` as the live
// viewer does: the driver of the camera's make gives the stream address of
// its stream setting, the make gives the control's make number, the model
// tells whether clicks steer the camera. False with `error` set on failure.
bool cameraFromDb(const std::string& path, int code, CameraSetUp& out, std::string& error)
{
    using namespace mrv::brennix;
    C_DBConnection conn;
    error = openCurrentDatabase(conn, path);
    if (!error.empty())
        return false;
    C_DBCam cam;
    cam.setDBConn(&conn);
    if (code < 0 || code > 32767 || cam.LoadCamera(static_cast<std::int16_t>(code)) != 0 || cam.DbCamId < 0) {
        error = "no camera " + std::to_string(code) + " in " + path + " (mrvtool cam show lists its fields)";
        return false;
    }
    out.name = cam.Nm.toStdString();
    out.make = cam.Brand.toUpper().toStdString();
    out.brand = camctrl::CamCtrlBrandOf(out.make);
    // The driver and the stream address exactly as the live viewer makes them.
    const auto driver = client::ViewerStream::DriverFor(cam);
    out.user = driver->Usr().toStdString();
    out.password = driver->Pwd().toStdString();
    if (cam.Hawkridge().HasPTZ())
        out.ptzUrl = driver->PTZMoveTo().toString().toStdString();
    out.url = client::ViewerStream::For(*driver, cam, cam.stream, cam.Qu, false).url.toStdString();
    if (out.url.empty()) {
        error = "camera " + std::to_string(code) + " has no stream address for its stream setting " +
                std::to_string(cam.stream) + " (make " + out.make + ")";
        return false;
    }
    out.audio = cam.Audio;
    out.imageProc = cam.ImageProc;
    out.equalize = cam.EQUProc;
    out.levels = cam.NivelProc;
    out.equLevel = cam.equLevel;
    out.black = cam.BlackPoint;
    out.white = cam.WhitePoint;
    out.gamma = cam.Gamma;
    return true;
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
    const auto db = takeOption(args, "db", &missing);
    const auto cam = takeOption(args, "cam", &missing);
    const auto relay = takeOption(args, "relay", &missing);
    if (missing || !args.empty() || (url.has_value() == db.has_value()) || (db.has_value() != cam.has_value()) ||
        (db && (brand || user || password)) || (ptz && url && !ptzUrl))
        return usage("camctl");
    int clientCode = 0, transportType = 0, brandNo = 0, secs = 5, camCode = 0;
    if (!optionInt(client, INT_MIN, INT_MAX, clientCode) || !optionInt(transport, INT_MIN, INT_MAX, transportType) ||
        !optionInt(brand, INT_MIN, INT_MAX, brandNo) || !optionInt(seconds, 0, INT_MAX, secs) ||
        !optionInt(cam, INT_MIN, INT_MAX, camCode))
        return fail("--client, --transport, --brand, --cam and --seconds take whole numbers");
    static const std::map<std::string, QPoint> clicks = {
        {"left", {1, 0}}, {"right", {7, 0}}, {"up", {0, 1}}, {"down", {0, 7}}, {"center", {0, 0}}};
    if (ptz && !clicks.count(*ptz) && *ptz != "in" && *ptz != "out")
        return fail("--ptz takes left, right, up, down, center, in or out");
    if (relay && !parseHostPort(*relay))
        return fail("--relay takes HOST:PORT, got '" + *relay + "'");

    const auto app = offscreenApplication();

    CameraSetUp setUp;
    if (db) {
        std::string error;
        if (!cameraFromDb(*db, camCode, setUp, error))
            return fail(error);
        std::printf("camera=%d name=%s make=%s brand=%d\n", camCode, setUp.name.c_str(), setUp.make.c_str(),
                    setUp.brand);
        if (ptz && !ptzUrl && setUp.ptzUrl.empty())
            return fail("the camera's model has no pan-tilt-zoom: --ptz needs --ptz-url");
    } else {
        setUp.url = *url;
        setUp.brand = brandNo;
        setUp.user = user.value_or("");
        setUp.password = password.value_or("");
    }
    if (ptzUrl)
        setUp.ptzUrl = *ptzUrl;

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
    int audioBlocks = 0;
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnNewAudio, [&] {
        if (++audioBlocks == 1)
            std::printf("event=OnNewAudio first\n");
    });
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnMetaData, [](short id, const QByteArray&, short size) {
        std::printf("event=OnMetaData id=%d size=%d\n", id, size);
    });
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnMouseDown, [](int button, int shift, int x, int y) {
        std::printf("event=OnMouseDown button=%d shift=%d x=%d y=%d\n", button, shift, x, y);
    });
    QObject::connect(&ctl, &camctrl::CMorvaneCamCtrl::OnMouseWheel, [](int shift, int delta, int x, int y) {
        std::printf("event=OnMouseWheel shift=%d delta=%d x=%d y=%d\n", shift, delta, x, y);
    });
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        std::printf("event=OnNewImage count=%d started=%d\n", images, ctl.streamStarted() ? 1 : 0);
        if (audioBlocks)
            std::printf("event=OnNewAudio count=%d\n", audioBlocks);
        std::fflush(stdout);
    });
    counter.start(1000);

    ctl.setBrand(setUp.brand);
    ctl.setStreamClient(clientCode, transportType);
    ctl.setMediaUserName(QString::fromStdString(setUp.user));
    ctl.setMediaPassword(QString::fromStdString(setUp.password));
    ctl.setPTZControlURL(QString::fromStdString(setUp.ptzUrl));
    if (relay)
        ctl.setDispatcher(QString::fromStdString(*relay)); // the stream comes through that relay
    if (setUp.audio)
        ctl.setAudio(-1);
    if (setUp.imageProc) {
        if (setUp.equalize)
            ctl.Equalize(setUp.equLevel);
        else if (setUp.levels)
            ctl.AdjustLevels(setUp.black, setUp.white, setUp.gamma);
    }
    ctl.setMediaURL(QString::fromStdString(setUp.url));
    std::printf("url=%s\n", platform::redact(url::withoutCredentials(setUp.url)).c_str());
    ctl.Play();

    if (ptz) {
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
    QTimer::singleShot(secs * 1000, app.get(), [&] {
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
        app->quit();
    });
    app->exec();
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

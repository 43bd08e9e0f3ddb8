// mrvtool viewer: opens a camera of the database in the operator client's
// live viewer, offscreen, as a given user would open it, and reports what
// the viewer did: the stream address (credentials masked), the stream kind,
// whether the camera was shown without its picture, the events of its
// camera control and user log, and at the end how many pictures it showed
// and their size; optionally a grab of the whole viewer window as PNG.
// --press KEY@S (repeatable) presses a toolbar key S seconds after the
// start, as the operator would: "rec", "pause", "stop" and "snapshot" report
// the recording (recid=N file=BASE) and each snapshot written (snapshot=PATH).
#include "Command.h"

#if __has_include("MorvaneCamControl/CMorvaneCamCtrl.h")
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "ClientSession.h"
#include "liveviewer/frmCamViewerb.h"
#include "mrvclient/CameraTables.h"
#include "mrvlogin/UserState.h"
#include "shell/gbl_main.h"

#include "mrv/platform/Redact.h"
#include "mrv/url/Url.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <climits>
#include <cstdio>
#include <vector>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "viewer [--db PATH] --cam CODE [--stream N] [--res N] [--profile N] [--user NAME] "
                               "[--seconds S] [--shot PNG] [--press KEY@S]...";

int runViewer(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto cam = takeOption(args, "cam", &missing);
    const auto stream = takeOption(args, "stream", &missing);
    const auto res = takeOption(args, "res", &missing);
    const auto profile = takeOption(args, "profile", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto seconds = takeOption(args, "seconds", &missing);
    const auto shot = takeOption(args, "shot", &missing);
    struct Press {
        QString key;
        int seconds = 0;
    };
    std::vector<Press> presses;
    while (const auto press = takeOption(args, "press", &missing)) {
        const QString text = QString::fromStdString(*press);
        const int at = text.lastIndexOf(QLatin1Char('@'));
        bool ok = false;
        const int when = at > 0 ? text.mid(at + 1).toInt(&ok) : -1;
        if (!ok || when < 0 || when > INT_MAX / 1000)
            return fail("--press takes KEY@SECONDS, for example rec@1");
        presses.push_back({text.left(at), when});
    }
    if (missing || !args.empty() || !cam)
        return usage("viewer");
    int code = 0, streamType = 255, resolution = 255, profileNo = -1, secs = 5;
    if (!optionInt(cam, 0, 32767, code) || !optionInt(stream, 0, 255, streamType) ||
        !optionInt(res, 0, 255, resolution) || !optionInt(profile, 1, 32767, profileNo) ||
        !optionInt(seconds, 0, INT_MAX / 1000, secs))
        return fail("--cam takes 0..32767, --stream and --res 0..255, --profile 1 or more, --seconds a whole number");

    ClientSession session;
    if (const int failed = session.open(db, user))
        return failed;
    namespace gbl_main = mrv::client::shell::gbl_main;

    if (gbl_main::ShowCamViewer(static_cast<std::int16_t>(code), static_cast<std::uint8_t>(streamType),
                                static_cast<std::uint8_t>(resolution), false, 0, 0, true,
                                static_cast<std::int16_t>(profileNo)) < 0)
        return fail("camera " + std::to_string(code) + " cannot be shown (no such camera, a profile it lacks, a user " +
                    "without rights on it, or a stream type without an address; mrvtool cam show lists its fields)");
    mrv::client::frmCamViewerb* viewer = gbl_main::CamViewers().Last();
    // The user log of the installation is not this tool's: entries are shown.
    viewer->writeUserLog = [](std::int32_t id, const QString& text) {
        std::printf("event=userlog id=%d text=%s\n", id, QString(text).replace('\t', ' ').toUtf8().constData());
    };
    mrv::camctrl::CMorvaneCamCtrl* ctl = viewer->camControl();
    std::printf("camera=%d name=%s user=%s\n", code, viewer->camRecord().Nm.toUtf8().constData(),
                mrv::login::g_UserName.toUtf8().constData());
    std::printf("url=%s\n",
                platform::redact(url::withoutCredentials(ctl->MediaURL().toStdString())).c_str());
    std::printf("stream=%d kind=%s coder=%d resolution=%d\n", viewer->StreamType,
                mrv::client::modStreamTypes::StreamTypeName(viewer->streamKind()).toUtf8().constData(),
                viewer->coder(), viewer->Resolution);
    std::printf("restricted=%d\n", viewer->restricted() ? 1 : 0);
    std::fflush(stdout);

    QObject::connect(ctl, &mrv::camctrl::CMorvaneCamCtrl::OnInfo, [](short type, const QVariant& info) {
        std::printf("event=OnInfo type=%d info=%s\n", type, info.toString().toUtf8().constData());
    });
    QObject::connect(ctl, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionFailed,
                     [] { std::printf("event=OnConnectionFailed\n"); });
    QObject::connect(ctl, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionBroken,
                     [] { std::printf("event=OnConnectionBroken\n"); });
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        std::printf("event=OnNewImage count=%d\n", viewer->imagesShown());
        std::fflush(stdout);
    });
    counter.start(1000);

    // The recording and the snapshots the presses made, as they appear.
    std::int32_t shownRecording = -1;
    QString shownSnapshot;
    const auto report = [&] {
        if (viewer->isRecording() && viewer->recordingId() != shownRecording) {
            shownRecording = viewer->recordingId();
            std::printf("recid=%d file=%s\n", shownRecording, viewer->recordingFile().toUtf8().constData());
        }
        if (!viewer->lastSnapshot().isEmpty() && viewer->lastSnapshot() != shownSnapshot) {
            shownSnapshot = viewer->lastSnapshot();
            std::printf("snapshot=%s\n", shownSnapshot.toUtf8().constData());
        }
        std::fflush(stdout);
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, report);
    watch.start(100);
    for (const Press& p : presses) {
        QTimer::singleShot(p.seconds * 1000, &session.app(), [&, key = p.key] {
            const bool done = viewer->runCommand(key);
            std::printf("press=%s done=%d\n", key.toUtf8().constData(), done ? 1 : 0);
            report();
        });
    }

    QPixmap grab;
    QTimer::singleShot(secs * 1000, &session.app(), [&] {
        if (shot)
            grab = viewer->grab();
        // Not quit(): that closes the windows before the counts are read.
        QCoreApplication::exit(0);
    });
    session.app().exec();
    const int images = viewer->imagesShown();
    std::printf("images=%d width=%d height=%d\n", images, viewer->imageSizeParts().value(0).toInt(),
                viewer->imageSizeParts().value(1).toInt());
    report();
    // Nothing reads the viewer once it goes.
    watch.stop();
    counter.stop();
    const bool recording = viewer->isRecording();
    // Only the viewer closes: the installation's desktop and settings stay.
    // A recording still open is finished as the program's closing does.
    viewer->Unload();
    if (recording)
        std::printf("recording=closed\n");
    QCoreApplication::processEvents();
    if (shot) {
        if (!grab.save(QString::fromStdString(*shot), "PNG"))
            return fail("cannot write " + *shot);
        std::printf("shot=%s\n", shot->c_str());
    }
    return images > 0 ? 0 : 1;
}

Registrar reg({"viewer", kUsage, "opens a camera in the live viewer offscreen and reports what it shows", runViewer});

} // namespace
} // namespace mrv::tool
#endif

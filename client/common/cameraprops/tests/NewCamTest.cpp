// The new-camera wizard against the scripted camera on loopback serving a
// real JPEG as every picture, with a detector that answers as told: the test
// picture, the identifier from the MAC address, storing one camera or every
// channel of a device in one transaction, a failed insert that keeps the
// wizard open, and the properties of a stored camera telling the recording
// service after the motion editor: a listener on its channel, and a running
// corrimar that reloads the camera's motion settings.
#include "PropsHome.h"

#include "camerapages/CameraPages.h"
#include "camerapages/MotionDetectionWindow.h"
#include "cameraprops/FrmNewCam.h"
#include "cameraprops/NewCamDetector.h"
#include "cameraprops/GeneralPropertyPage.h"
#include "cameraprops/CameraPropertiesWindow.h"
#include "cameraprops/ConnectionPage.h"

#include "almpipe/AlmPipe.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "AlmPipeListener.h"
#include "ServicePorts.h"
#include "MediaClips.h"
#include "TestPeer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <csignal>
#include <mrv/test/TestPaths.h>

using mrv::brennix::Sql;
using mrv::cameraprops::test::PropsHome;
using mrv::client::FrmNewCam;
using mrv::client::NewCamDetector;
using mrv::desktoptest::ScriptedBoxes;
using mrv::desktoptest::spinUntil;
namespace newcam = mrv::client::newcam;

namespace {

// Answers every detection with the make, model and MAC it is given.
class ScriptedDetector : public NewCamDetector {
public:
    QString brand = QStringLiteral("AXIS");
    QString model = QStringLiteral("AXIS 211 Network Camera");
    QString mac = QStringLiteral("00:40:8C:12:34:56");
    // Read when the queued answer fires, not when Detect is called, so a test may still change it
    // in between.
    short error = -1; // >= 0: fail with this reason
    QString askedIp;
    std::int32_t askedPort = 0;

    // The answer comes through a zero timer, so Detect returns first and the signal arrives from
    // the event loop. With this as the timer's context, the answer is dropped if the detector is
    // destroyed before it fires. User name and password are ignored.
    void Detect(const QString& ip, std::int32_t port, const QString&, const QString&) override
    {
        askedIp = ip;
        askedPort = port;
        QTimer::singleShot(0, this, [this] {
            if (error >= 0)
                emit DetectionError(error);
            else
                emit DetectionCompleted();
        });
    }
    // Nothing is running that could be stopped; an answer already queued by Detect still arrives.
    void Cancel() override {}
    QString Brand() const override { return brand; }
    QString Model() const override { return model; }
    QString MAC() const override { return mac; }
};

// Green leads red and blue by 170 (200 against 30), which leaves ample room for JPEG loss and
// scaling when a test later asks for a lead of more than 60.
QByteArray greenJpeg()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(30, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The tests' wizards call back into this fixture through saved, which captures this. They are
// locals of the test bodies, so they are gone before the members here are destroyed.
class NewCam : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::falloway::test::ensureApp();
        peer = std::make_unique<mrv::falloway::test::Peer>();
        // The body is carried in a JSON object, which cannot hold raw bytes, hence the base64. The
        // route matches any path, so a picture on show does not prove that the right address was
        // asked; a test has to look at the request log for that.
        peer->route("*", 200, {}, QJsonObject{{"body_b64", QString::fromLatin1(greenJpeg().toBase64())},
                                              {"headers", QJsonObject{{"Content-Type", "image/jpeg"}}}});
    }

    // A wizard on the peer's address whose test picture of `model` has
    // arrived.
    std::unique_ptr<FrmNewCam> detected(const QString& model = QStringLiteral("AXIS 211 Network Camera"),
                                        ScriptedDetector** detector = nullptr)
    {
        // The raw pointer has to be taken before the move empties owned. Ownership passes to the
        // wizard, so a caller may use the pointer only while the wizard lives.
        auto owned = std::make_unique<ScriptedDetector>();
        owned->model = model;
        if (detector)
            *detector = owned.get();
        auto wizard = std::make_unique<FrmNewCam>(home.db, nullptr, std::move(owned));
        wizard->saved = [this] { ++savedCalls; };
        wizard->show();
        wizard->txt_ip->setText(QStringLiteral("127.0.0.1"));
        wizard->txt_port->setText(QString::number(peer->port()));
        // One click starts the whole chain: the scripted detector answers from the event loop, the
        // wizard fetches the test picture from the peer, and Next becomes enabled, which is what
        // the wait looks for.
        QTest::mouseClick(wizard->Cmd_detect, Qt::LeftButton);
        // A fatal assertion cannot be used in a function that returns a value. After a timeout the
        // wizard is still returned, so tests that depend on Next check it again.
        EXPECT_TRUE(spinUntil([&] { return wizard->Cmd_next->isEnabled(); }, 60000)) << "the test picture arrived";
        return wizard;
    }

    PropsHome home;
    ScriptedBoxes boxes;
    std::unique_ptr<mrv::falloway::test::Peer> peer;
    int savedCalls = 0;
};

TEST_F(NewCam, DetectedCameraShowsItsPictureAndIsStoredWithItsIdentifier)
{
    ScriptedDetector* detector = nullptr;
    auto wizard = detected(QStringLiteral("AXIS 211 Network Camera"), &detector);
    EXPECT_EQ(detector->askedPort, peer->port());
    EXPECT_FALSE(wizard->busy());
    // The wizard says what it is, not the program's name its owner shows.
    EXPECT_EQ(wizard->windowTitle().toStdString(), "New camera");

    // The picture came from the camera's snapshot address and is on show.
    bool snapshot = false;
    // All requests are searched, since the wildcard route would have served the picture for a
    // wrong path too. Only the start of the path is compared, which leaves any query string free.
    for (const auto& request : peer->takeLog())
        snapshot = snapshot || request.toObject()["path"].toString().startsWith("/axis-cgi/jpg/image.cgi");
    EXPECT_TRUE(snapshot);
    ASSERT_TRUE(wizard->CImg->isVisible());
    const QImage shown = wizard->Pic->grab().toImage();
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    // The colours are compared with each other rather than with exact values, because the picture
    // has been through JPEG compression and drawing.
    EXPECT_GT(qGreen(centre), qRed(centre) + 60);
    EXPECT_GT(qGreen(centre), qBlue(centre) + 60);

    // The six MAC bytes fill the front of the eight-byte identifier and the last two stay zero.
    EXPECT_EQ(wizard->record().idBytes(), (std::array<std::uint8_t, 8>{0x00, 0x40, 0x8C, 0x12, 0x34, 0x56, 0, 0}));
    EXPECT_EQ(wizard->record().stream, 0) << "the model has MJPEG";
    // A box that takes the focus is selected whole, to be typed over.
    wizard->activateWindow();
    wizard->txt_port->setFocus();
    // Focus is delivered through the event loop, so the selection is waited for instead of being
    // read at once.
    EXPECT_TRUE(spinUntil([&] { return wizard->txt_port->selectedText() == QString::number(peer->port()); }, 10000));

    // One channel: Next goes straight to the property pages.
    QTest::mouseClick(wizard->Cmd_next, Qt::LeftButton);
    ASSERT_TRUE(wizard->properties());
    EXPECT_TRUE(wizard->Cmd_end->isEnabled());
    boxes.answer = QMessageBox::Yes; // the connection tab was never shown: store anyway
    QTest::mouseClick(wizard->Cmd_end, Qt::LeftButton);
    EXPECT_EQ(boxes.questions.size(), 1);
    EXPECT_EQ(savedCalls, 1);
    EXPECT_FALSE(wizard->isVisible());
    // The code is -1 as long as nothing is stored. A successful insert gives the record its code,
    // which the lookup below needs as its argument.
    ASSERT_GE(wizard->record().DbCamId, 0);

    // The row is read back from the database with the command line tool, so the check does not
    // rest on what the wizard still holds in memory.
    const auto shownRow = home.tool({"cam", "show", "--db", home.dbPath(), QString::number(wizard->record().DbCamId)});
    ASSERT_EQ(shownRow.code, 0) << shownRow.err.toStdString();
    // The newline added to each expected line makes the value match to its end; without it
    // "Port=80" would also be found in "Port=8080".
    for (const QString& line : {QStringLiteral("Brand=AXIS"), QStringLiteral("Model=AXIS 211 Network Camera"),
                                QStringLiteral("ip=127.0.0.1"), QStringLiteral("Port=%1").arg(peer->port()),
                                QStringLiteral("RTSPPort=554"),
                                QStringLiteral("Id=00:40:8C:12:34:56:00:00"), QStringLiteral("stream=0")})
        EXPECT_TRUE(shownRow.out.contains(line + '\n')) << line.toStdString() << "\n" << shownRow.out.toStdString();
    EXPECT_TRUE(home.log.join('\n').contains(QStringLiteral("5108 ")));
}

// The test picture is shown as ffmpeg decodes it, whatever its chroma
// layout: 4:4:4 is what ffmpeg writes from RGB input. A varied picture (a
// colour gradient) tells a decoded picture from a flat one.
TEST_F(NewCam, TheTestPictureShowsWhatFfmpegDecodes)
{
    mrv::testclips::TempDir dir;
    QImage gradient(320, 240, QImage::Format_RGB888);
    // Dividing by 319 and 239, the last column and row, makes the ramps reach exactly 255. Red
    // rises as blue falls: x=0 gives 0 and 255, x=160 gives 127 and 128, x=319 gives 255 and 0.
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixelColor(x, y, QColor(x * 255 / 319, y * 255 / 239, 255 - x * 255 / 319));
    // PNG is lossless, so both JPEG files are made from the same pixels.
    const std::string png = dir.file("gradient.png");
    ASSERT_TRUE(gradient.save(QString::fromStdString(png)));
    for (const char* layout : {"yuvj444p", "yuvj420p"}) {
        SCOPED_TRACE(layout);
        const std::string jpeg = dir.file(std::string(layout) + ".jpg");
        ASSERT_TRUE(mrv::testclips::run("ffmpeg -nostdin -y -loglevel error -i '" + png + "' -pix_fmt " + layout +
                                        " -f mjpeg '" + jpeg + "'"));
        // This guards the premise of the test: had ffmpeg written another layout than the one
        // asked for, both rounds could pass on the same one.
        ASSERT_EQ(mrv::testclips::ffprobeStream(jpeg, "pix_fmt"), layout);
        const mrv::testclips::Bytes bytes = mrv::testclips::readFile(jpeg);
        const mrv::testclips::Bytes decoded = mrv::testclips::rawPixels(jpeg, "rgb24");
        // Three bytes per pixel make 230400 bytes. The size is asserted because the QImage below
        // reads that much from the buffer without a check of its own.
        ASSERT_EQ(decoded.size(), std::size_t{320 * 240 * 3});
        // This QImage constructor only wraps the buffer; copy() gives the picture its own pixels.
        // The line length of 960 bytes is passed because Qt otherwise assumes lines padded to four
        // bytes.
        const QImage expected =
            QImage(decoded.data(), 320, 240, 320 * 3, QImage::Format_RGB888).copy();
        // The peer has to serve this picture before detected() is called, as the wizard fetches it
        // in there.
        peer->route("*", 200, {}, QJsonObject{{"body_b64", QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                                          static_cast<qsizetype>(bytes.size()))
                                                                                   .toBase64())},
                                              {"headers", QJsonObject{{"Content-Type", "image/jpeg"}}}});
        auto wizard = detected();
        ASSERT_TRUE(wizard->CImg->isVisible());
        // After the conversion each pixel is three bytes, so the inner loop below runs over width
        // times three single colour values, not over pixels.
        const QImage shown = wizard->CImg->grab().toImage().convertToFormat(QImage::Format_RGB888);
        ASSERT_FALSE(shown.isNull());
        // The grab has the size of the widget, not 320 by 240, so the expected picture is
        // stretched to the same size before the two are compared byte by byte.
        const QImage reference = expected.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width() * 3; ++x)
                difference += std::abs(int(shown.constScanLine(y)[x]) - int(reference.constScanLine(y)[x]));
        // The limit is on the mean difference per colour value, which tolerates different scaling
        // filters. A flat mid-grey picture would be about 64 away from these ramps on average, far
        // above 8.
        EXPECT_LT(difference / (shown.width() * shown.height() * 3), 8.0);
    }
}

// The refusal hits one channel out of four, so separate inserts would leave rows of the others
// behind. The same wizard is then used again to show that the attempt can be repeated.
TEST_F(NewCam, EveryChannelIsStoredInOneTransactionOrNotAtAll)
{
    // A four-channel video server; the third channel's row is refused by
    // the database.
    home.exec(Sql("create trigger refuse3 before insert on ref when new.num=3 begin select raise(abort,'refused'); end"));
    auto owned = detected(QStringLiteral("AXIS 241Q Video Server"));
    FrmNewCam& wizard = *owned;
    ASSERT_TRUE(wizard.Cmd_next->isEnabled());

    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    ASSERT_TRUE(wizard.Picture2->isVisible()) << "the channel page";
    EXPECT_EQ(wizard.udcam->minimum(), 1);
    EXPECT_EQ(wizard.udcam->maximum(), 4);
    EXPECT_TRUE(wizard.Option2->isChecked());
    // The channel number belongs to the choice of a single channel. Option2, the default, takes
    // all of them, so the box stays off until Option1 is chosen.
    EXPECT_FALSE(wizard.udcam->isEnabled());

    // With all channels chosen, Next stores at once instead of opening the property pages.
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    EXPECT_EQ(home.rows("select count(*) from ref where cod>=0").value(0), "0") << "nothing of a refused set is kept";
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_TRUE(boxes.messages[0].contains("refused")) << boxes.messages[0].toStdString();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(savedCalls, 0);

    home.exec(Sql("drop trigger refuse3"));
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    // The list was not cleared after the refusal, so a count that is still 1 means the second
    // attempt raised no message.
    EXPECT_EQ(boxes.messages.size(), 1) << boxes.messages.join('\n').toStdString();
    // Ordering by num makes the result independent of the order of the inserts. The columns of a
    // row are joined with a bar, and the channel number is appended to the model name.
    EXPECT_EQ(home.rows("select num, nm from ref where cod>=0 order by num"),
              (QStringList{"1|AXIS 241Q Video Server Camera 1", "2|AXIS 241Q Video Server Camera 2",
                           "3|AXIS 241Q Video Server Camera 3", "4|AXIS 241Q Video Server Camera 4"}));
    const auto first = home.tool({"cam", "show", "--db", home.dbPath(), home.rows("select min(cod) from ref where cod>=0").value(0)});
    // The newlines on both sides pin the match to a whole line.
    EXPECT_TRUE(first.out.contains("\ncomp=50\n")) << first.out.toStdString();
    // The installation's recording folder, as a camera added alone gets it.
    EXPECT_TRUE(first.out.contains("\nPath=" + home.path("Records") + "\n")) << first.out.toStdString();
    EXPECT_EQ(savedCalls, 1);
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(NewCam, OneChannelOfSeveralAndAFailedInsertKeepsTheWizardWithItsEdits)
{
    auto owned = detected(QStringLiteral("AXIS 241Q Video Server"));
    FrmNewCam& wizard = *owned;
    ASSERT_TRUE(wizard.Cmd_next->isEnabled());
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    wizard.Option1->setChecked(true);
    ASSERT_TRUE(wizard.udcam->isEnabled());
    wizard.udcam->setValue(9);
    EXPECT_EQ(wizard.udcam->value(), 4) << "no channel beyond the device's";
    wizard.udcam->setValue(3);
    // For a single channel the same button leads on to the property pages; nothing is stored until
    // Cmd_end.
    QTest::mouseClick(wizard.Cmd_next, Qt::LeftButton);
    ASSERT_TRUE(wizard.properties());

    // An address that is no host is never stored (the connection page hands
    // the record the address it shows).
    QLineEdit* address =
        static_cast<mrv::client::ConnectionPage*>(wizard.properties()->page(mrv::client::CameraPropertiesWindow::Connection))->txt_ip;
    // Kept so that the good address can be put back for the later attempts. From here on the name
    // hides the fixture's detected().
    const QString detected = address->text();
    // The text begins with a valid address, so a check that looked at the beginning alone would
    // let it through.
    address->setText(QStringLiteral("127.0.0.1/admin?x="));
    // The question about the connection is answered with yes, so the box counted below comes from
    // the address and not from a declined question.
    boxes.answer = QMessageBox::Yes;
    QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
    EXPECT_TRUE(wizard.isVisible());
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0], mrv::lang::mdl_ml::GetTextOrEnglish(21401));
    EXPECT_EQ(home.rows("select count(*) from ref where cod>=0").value(0), "0");
    address->setText(detected);
    // Cleared so that the next failure can again be counted as exactly one message.
    boxes.messages.clear();

    // This trigger has no condition and refuses any insert into ref, so the failure does not
    // depend on the channel.
    home.exec(Sql("create trigger refuseAll before insert on ref begin select raise(abort,'disk full'); end"));
    wizard.record().Nm = QStringLiteral("Gate");
    QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
    EXPECT_TRUE(wizard.isVisible());
    // A failed insert must not leave a code behind: the record still counts as new, and the next
    // attempt inserts it.
    EXPECT_EQ(wizard.record().DbCamId, -1);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_TRUE(boxes.messages[0].contains("disk full"));
    EXPECT_EQ(savedCalls, 0);

    home.exec(Sql("drop trigger refuseAll"));
    QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
    EXPECT_EQ(savedCalls, 1);
    // The single row has channel 3, so the choice made on the channel page outlived both the
    // refused address and the refused insert.
    EXPECT_EQ(home.rows("select num from ref where cod>=0"), QStringList{"3"});
}

TEST_F(NewCam, EditingAfterTheMotionEditorTellsTheRecordingService)
{
    home.camera(7, QStringLiteral("Gate"), QStringLiteral("AXIS"), QStringLiteral("AXIS 211 Network Camera"));
    // The recording service's end: its channel and refresh event.
    mrv::almpipe::test::AlmPipeListener service;
    // The listener has to be up before the first wizard is confirmed, since the requests it
    // records are compared at the end.
    ASSERT_TRUE(service.ok()) << service.error();

    // Both rounds save the same camera. The round without the motion editor comes first and must
    // add no request.
    for (const bool motionEdited : {false, true}) {
        FrmNewCam wizard(home.db);
        wizard.saved = [this] { ++savedCalls; };
        wizard.ShowCamera(7);
        wizard.show();
        ASSERT_TRUE(wizard.properties());
        EXPECT_EQ(wizard.windowTitle(), "Gate");
        // The flag is global and stands in for a confirmed motion editor. It is set after the
        // camera is opened and before Cmd_end, which acts on it.
        mrv::client::g_MovDetChanged = motionEdited;
        QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
        EXPECT_TRUE(boxes.questions.isEmpty()) << "a stored camera is not asked about its connection";
        EXPECT_FALSE(wizard.isVisible());
    }
    EXPECT_EQ(savedCalls, 2);
    // Two saves lead to a single request, with the camera code 7 as its one parameter.
    EXPECT_EQ(service.records(), (std::vector<QByteArray>{mrv::almpipe::buildRequest(5, {7})}))
        << "only after the motion editor";
    EXPECT_TRUE(service.event().isSet());
    EXPECT_FALSE(mrv::client::g_MovDetChanged) << "cleared with the properties window";
    const QString log = home.log.join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("5109 Camera\tGate")));
    EXPECT_TRUE(log.contains(QStringLiteral("5081 Properties\tCamera\tGate")));
}

// The recording service's processes, asked over its command channel.
std::vector<mrv::almpipe::ProcessRecord> serviceProcesses()
{
    // A failed send, a missing reply and an unreadable list all come back as an empty vector. That
    // lets a caller poll while the service is still starting and take "not there yet" as zero
    // processes.
    const auto sent = mrv::almpipe::send(mrv::almpipe::buildRequest(mrv::almpipe::kListProcesses, {}));
    if (!sent.ok || !sent.replied)
        return {};
    const auto list = mrv::almpipe::parseProcessList(sent.reply);
    return list ? *list : std::vector<mrv::almpipe::ProcessRecord>{};
}

TEST_F(NewCam, AnEditedCameraIsUpdatedAndTheRunningRecordingServiceReloadsItsMotionSettings)
{
    // A camera that the recording service records on motion, running.
    const auto added = home.tool({"cam", "add", "--db", home.dbPath(), "--brand", "AXIS", "--model",
                                  "AXIS M1065-L Network Camera", "--ip", "127.0.0.1", "--port",
                                  QString::number(peer->port()), "--name", "Gate"});
    const auto code = QRegularExpression(QStringLiteral("code=(\\d+)")).match(added.out);
    // The match is checked as well as the exit code, because toInt on an empty capture gives 0,
    // which would pass for a real camera code.
    ASSERT_TRUE(added.code == 0 && code.hasMatch()) << added.err.toStdString();
    const int cam = code.captured(1).toInt();
    const auto program = home.tool({"prog", "add", "--db", home.dbPath(), "--cam", QString::number(cam), "--folder",
                                    home.path("rec"), "--always", "--mode", "motion"});
    ASSERT_EQ(program.code, 0) << program.err.toStdString();
    // The database is prepared before the service starts on it.
    ASSERT_TRUE(mrv::brennix::test::keepAlarmPortsOffDefaults(home.dbPath()));
    QProcess service;
    service.setProcessEnvironment(home.environment());
    // With both output streams merged, the readAll in the failure messages below shows everything
    // the service printed.
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start(QString(mrv::test::program("corrimar")), {QStringLiteral("-DEBUG")});
    ASSERT_TRUE(service.waitForStarted(30000));
    // A failed ASSERT returns from the test at once, so the service is stopped in a destructor
    // that runs on that path too. It is first asked to end with SIGTERM and killed only after a
    // minute. The guard is declared after the process and therefore destroyed before it.
    struct Stop {
        QProcess& p;
        ~Stop()
        {
            ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
            if (!p.waitForFinished(60000))
                p.kill();
            p.waitForFinished(10000);
        }
    } stop{service};
    // A started process does not yet answer on its channel, so the wait goes on until it lists the
    // one camera that was given a program.
    ASSERT_TRUE(spinUntil([&] { return serviceProcesses().size() == 1; }, 90000))
        << service.readAll().toStdString();
    EXPECT_EQ(serviceProcesses().at(0).camera, cam);

    // The operator renames the camera and confirms the motion detection
    // window that the general page opens.
    auto savedEditor = mrv::client::GeneralPropertyPage::motionEditor();
    mrv::client::camerapages::Install();
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        // The cast gives null while no motion detection window is on top, and the timer simply
        // tries again. Once the window is there the timer stops before the click, so a further
        // tick cannot press the button twice.
        if (auto* editor = qobject_cast<mrv::client::MotionDetectionWindow*>(QApplication::activeModalWidget())) {
            confirm.stop();
            QTest::mouseClick(editor->Cmd_Ok, Qt::LeftButton);
        }
    });
    FrmNewCam wizard(home.db);
    wizard.saved = [this] { ++savedCalls; };
    ASSERT_TRUE(wizard.ShowCamera(static_cast<std::int16_t>(cam)));
    wizard.show();
    auto* general = qobject_cast<mrv::client::GeneralPropertyPage*>(wizard.properties()->page(mrv::client::CameraPropertiesWindow::General));
    ASSERT_NE(general, nullptr);
    general->txt_nm->setText(QStringLiteral("Gate west"));
    // A click on a disabled button does nothing, so the window would not open and the test would
    // fail further down for a less obvious reason.
    ASSERT_TRUE(general->Cmd_detect->isEnabled());
    // The timer has to run before the click: the editor is modal, and the test's own code does not
    // go on until it has been closed from inside its event loop.
    confirm.start(50);
    QTest::mouseClick(general->Cmd_detect, Qt::LeftButton);
    mrv::client::GeneralPropertyPage::motionEditor() = savedEditor;
    EXPECT_TRUE(mrv::client::g_MovDetChanged) << "the motion detection window was confirmed";
    QTest::mouseClick(wizard.Cmd_end, Qt::LeftButton);
    EXPECT_EQ(savedCalls, 1);
    // The row is looked up by the code the camera already had, so a new name there means an update
    // and not a second camera.
    EXPECT_EQ(home.rows(QStringLiteral("select nm from ref where cod=%1").arg(cam)), QStringList{"Gate west"});

    // The service names the camera's recording in its log as it reloads.
    QFile log(home.path(QStringLiteral("log/%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    // Each poll opens the file afresh and reads it from the start. A log that does not exist yet
    // counts as not reloaded, not as a failure.
    auto reloaded = [&] {
        if (!log.open(QIODevice::ReadOnly))
            return false;
        const bool seen = log.readAll().contains("Updating motion configuration Gate");
        log.close();
        return seen;
    };
    EXPECT_TRUE(spinUntil(reloaded, 60000)) << service.readAll().toStdString();
}

TEST(NewCamRules, AddressesMacTextsAndTestPictureFallbacks)
{
    // The optional tells a refused text from an absent address: an empty text is accepted and
    // gives eight zero bytes, while a malformed one gives no value.
    struct Mac {
        const char* text;
        std::optional<std::array<std::uint8_t, 8>> value;
    };
    // Each refused text breaks one rule: five groups instead of six, dashes as separators, a
    // letter that is no hex digit, and a group of three digits, which as hex would be 342 and not
    // fit a byte.
    for (const Mac& c : std::initializer_list<Mac>{
             {"00:40:8C:12:34:56", std::array<std::uint8_t, 8>{0x00, 0x40, 0x8C, 0x12, 0x34, 0x56, 0, 0}},
             {"", std::array<std::uint8_t, 8>{}},
             {"00:40:8C:12:34", std::nullopt},
             {"00-40-8C-12-34-56", std::nullopt},
             {"00:40:8C:12:34:G6", std::nullopt},
             {"00:40:8C:12:34:156", std::nullopt}})
        EXPECT_EQ(newcam::MacValue(c.text), c.value) << c.text;

    for (const char* good : {"192.168.1.20", "fe80::1", "cam-7.example.org", "camera"})
        EXPECT_TRUE(newcam::IsCameraHost(good)) << good;
    // A colon alone does not decide: fe80::1 is accepted above as an IPv6 address, while cam:80 is
    // refused, the port being a value of its own.
    for (const char* bad : {"", " 10.0.0.1", "10.0.0.1/x", "cam@evil", "cam:80", "a b", "cam\nHost: x", "-cam"})
        EXPECT_FALSE(newcam::IsCameraHost(bad)) << bad;
    EXPECT_EQ(newcam::PortOr("abc", 80), 80);
    EXPECT_EQ(newcam::PortOr("", 554), 554);
    EXPECT_EQ(newcam::PortOr("8080", 80), 8080);

    using N = newcam::NextAttempt;
    struct Step {
        const char* brand;
        int version;
        const char* url;
        std::vector<N> attempts; // failures in a row from a fresh detection
    };
    // Brand, version and address decide together. CISCO version 2 is offered MPEG-4 once, version
    // 3 nothing, unless its address forces H264. The parameter name is matched whatever its case,
    // as the DAHUA row shows, but a plain codec= is not enough for QIHAN. ONVIF gets the same
    // answer twice, so that fallback is not used up by the first failure.
    const std::vector<Step> steps = {
        {"SONY", 3, "http://c/snap", {N::Mpeg4, N::None}},
        {"CISCO", 2, "http://c/snap", {N::Mpeg4, N::None}},
        {"CISCO", 3, "http://c/snap", {N::None}},
        {"SIQURA", 1, "http://c/snap", {N::H264, N::None}},
        {"HIKVISION", 1, "http://c/snap", {N::H264, N::None}},
        {"INDIGOVISION", 1, "http://c/snap", {N::MjpegChannel0, N::None}},
        {"ONVIF", 1, "http://c/s?forcecodec=H264", {N::MjpegChannel1, N::MjpegChannel1}},
        {"DAHUA", 1, "http://c/s?ForceCodec=mjpeg", {N::Mpeg4}},
        {"CISCO", 3, "http://c/s?forcecodec=h264", {N::MjpegChannel1}},
        {"QIHAN", 1, "http://c/s?codec=h264", {N::None}},
        {"AXIS", 2, "http://c/s?forcecodec=h264", {N::None}},
    };
    for (const Step& s : steps) {
        // The marks remember what was already tried, which is why equal arguments can give Mpeg4
        // first and None next. They start anew for each row and must be shared by all failures
        // within it.
        newcam::RetryMarks marks;
        for (std::size_t i = 0; i < s.attempts.size(); ++i)
            EXPECT_EQ(newcam::NextAfterFailure(s.brand, s.version, s.url, marks), s.attempts[i])
                << s.brand << " v" << s.version << " failure " << i + 1;
    }
}

} // namespace

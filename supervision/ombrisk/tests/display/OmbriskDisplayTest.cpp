// The supervision console on a real X display (Xvfb with openbox), driven
// with xdotool as a person would: it follows a supervision service (the
// test's fake, on a thread of its own since the display's waits block this
// one), a notice the service sends shows in the list, and a double click on
// its row opens the notice window.
#include "FakeSupService.h"
#include "LoopbackPort.h"
#include "NoticeList.h"

#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

using namespace mrv::displaytest;
using namespace mrv::supervision::fake;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Supervision notices$");
const QString kNoticeTitle = QStringLiteral("^Notice$");

XDisplay& display()
{
    static XDisplay x;
    return x;
}

// The service's sockets need an application for their thread's event loop.
void application()
{
    static int argc = 1;
    static char name[] = "ombrisk_display_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

class ServiceThread {
public:
    explicit ServiceThread(quint16 port)
    {
        thread_.start();
        context_->moveToThread(&thread_);
        // The console connects to the host's own address, not to loopback.
        run([this, port] {
            service_ = new FakeSupService;
            listening_ = service_->listen(port, QHostAddress::Any);
        });
    }
    ~ServiceThread()
    {
        run([this] {
            delete service_;
            context_->moveToThread(QCoreApplication::instance()->thread());
        });
        thread_.quit();
        thread_.wait();
        delete context_;
    }
    bool listening() const { return listening_; }
    // Runs `f` on the service's thread and waits for it.
    template <class F> void run(F f) { QMetaObject::invokeMethod(context_, f, Qt::BlockingQueuedConnection); }
    QByteArray received(int client)
    {
        QByteArray out;
        run([&] { out = service_->received(client); });
        return out;
    }
    void send(const QByteArray& bytes)
    {
        run([&] { service_->send(bytes); });
    }

private:
    QThread thread_;
    QObject* context_ = new QObject;
    FakeSupService* service_ = nullptr;
    bool listening_ = false;
};

} // namespace

TEST(OmbriskDisplay, ANoticeShowsInTheListAndOpensOnADoubleClick)
{
    application();
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    const int port = mrv::brennix::test::freeLoopbackPort();
    ServiceThread service(static_cast<quint16>(port));
    ASSERT_TRUE(service.listening());
    ASSERT_EQ(home.mrvtool({"db", "exec", QStringLiteral("insert into prms (nm,val) values ('SUPPORT','%1')").arg(port)})
                  .exitCode,
              0);

    QProcess* ombrisk = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("ombrisk"), kMainTitle, &ombrisk);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    // The console signs in at the service with its subscription: every
    // monitor, no server states.
    const QDeadlineTimer deadline(kWindowWait);
    while (service.received(0).isEmpty() && !deadline.hasExpired())
        QThread::msleep(100);
    EXPECT_EQ(service.received(0), QByteArray("3#0#1#0#1#1#1#1#1#1#1#1#1#1"));
    // The console's own notice of its connection comes first, selected.
    const QImage connected = pictureSelectingBelow(x, main, 0);
    const QRect connection = selectedRow(connected);
    ASSERT_FALSE(connection.isNull()) << "the connection is not listed";

    service.send(messageFrame(itemText(2, 2, "Gate camera does not answer", "7$Gate", "45000.5")));
    const QImage withNotice = pictureSelectingBelow(x, main, connection.bottom());
    const QRect notice = selectedRow(withNotice);
    ASSERT_GT(notice.top(), connection.bottom()) << "the notice is not listed under the connection";
    EXPECT_TRUE(saveScreenshot(withNotice, QStringLiteral("ombrisk")));

    ASSERT_TRUE(x.doubleClick(main, 60, notice.center().y()));
    const QString window = x.waitForWindow(kNoticeTitle, ombrisk->processId());
    ASSERT_FALSE(window.isEmpty()) << "the double click opened no notice window";
    const QImage shown = x.picture(window);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(saveScreenshot(shown, QStringLiteral("ombrisk-notice")));
    EXPECT_FALSE(inkGroups(shown, shown.rect()).isEmpty()) << "an empty notice window";

    EXPECT_EQ(endProgram(ombrisk), 0);
    EXPECT_TRUE(x.waitForNoWindow(kMainTitle));
}

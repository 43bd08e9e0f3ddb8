/*
 * Runs a local event loop while a page waits for a camera's answer or for a time to pass. Either
 * wait ends by PageClosed when the page is destroyed or the program stops.
 */
#include "camerapages/CameraWait.h"

#include "mrvclient/gbl_funcs.h"
#include "mrvwindows/WindowLoop.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace mrv::client {

bool WaitForAnswer(QWidget& page, mrv::falloway::CCamQuery& query, const QString& url, QString* reply)
{
    if (url.isEmpty())
        return false;
    const bool wasEnabled = page.isEnabled();
    page.setEnabled(false);
    // Drops an earlier request and delivers its queued events before the handlers below are
    // connected, so they can't pass for this answer.
    query.Cancel();
    QCoreApplication::sendPostedEvents(&query);
    bool done = false, ok = false;
    QEventLoop loop;
    const QPointer<QWidget> self(&page);
    QObject::connect(&page, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The client's end, meanwhile, ends the wait as the page's close does.
    mrv::windows::WindowLoop guard(&page);
    guard.setOnStop([&loop] { loop.quit(); });
    const auto a = QObject::connect(&query, &mrv::falloway::CCamQuery::OnStateChange, &loop, [&](short) {
        done = true;
        ok = true;
        loop.quit();
    });
    const auto b = QObject::connect(&query, &mrv::falloway::CCamQuery::OnError, &loop, [&](int, int) {
        done = true;
        loop.quit();
    });
    query.Execute(url);
    // Execute may report before it returns; a loop started then would miss its quit.
    if (!done)
        loop.exec();
    // Tested before the page is used again. The handlers go with the loop, their context object.
    if (!self)
        throw PageClosed{};
    if (guard.stopRequested()) {
        query.Cancel();
        throw PageClosed{};
    }
    QObject::disconnect(a);
    QObject::disconnect(b);
    QString text;
    if (ok) {
        QVariant v;
        query.GetResponse(mrv::falloway::RTPE_STRING, &v);
        text = v.toString();
    }
    query.Cancel();
    page.setEnabled(wasEnabled);
    if (reply)
        *reply = text;
    // An answer with an HTML title counts as an error page, though its text has already reached
    // the caller.
    return ok && gbl_funcs::GetHtmlTitle(text).isEmpty();
}

void WaitOnPage(QWidget& page, int ms)
{
    QEventLoop loop;
    const QPointer<QWidget> self(&page);
    QObject::connect(&page, &QObject::destroyed, &loop, &QEventLoop::quit);
    mrv::windows::WindowLoop guard(&page);
    guard.setOnStop([&loop] { loop.quit(); });
    // Only this timer lets the function return normally.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    if (!self || guard.stopRequested())
        throw PageClosed{};
}

} // namespace mrv::client

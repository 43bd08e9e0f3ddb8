// mrvtool activation: a camera's or an I/O device's activations as the
// viewers' activations panel lists them (--list: "text=… icon=… tag=…" per
// entry), or one entry run through a hidden panel (--run TAG): each
// activation text the panel raises is sent with the camera query control
// and printed as "sent=URL" without the login; a pulse's second half is
// waited for.
#include "ClientSession.h"
#include "Command.h"

#include "camerapages/frmActivations.h"
#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "shell/gbl_main.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"

#include "Falloway/CCamQuery.h"
#include "Quillon/C_Cam.h"
#include "Quillon/C_IODevice.h"

#include "mrv/url/Url.h"

#include <QEventLoop>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "activation [--db PATH] (--cam CODE | --dev CODE) (--list | --run TAG)";

// Both modes start from the same hidden panel filled from the stored record. In run mode each text
// the panel raises goes through the camera's or device's driver to become a URL, and a query
// object sends it. The event loop runs until the panel has unloaded and no query is outstanding.
int runActivation(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto cam = takeOption(args, "cam", &missing);
    const auto dev = takeOption(args, "dev", &missing);
    const auto run = takeOption(args, "run", &missing);
    const bool list = takeFlag(args, "list");
    int code = 0;
    // Equal booleans mean both or neither were given, so exactly one of cam and dev, and one of
    // list and run, gets past. By the time optionInt() runs one code is therefore present, and
    // code is always filled.
    if (missing || !args.empty() || (cam.has_value() == dev.has_value()) || (list == run.has_value()) ||
        !optionInt(cam ? cam : dev, 0, 32767, code))
        return usage("activation");

    // Declared before the panel because a widget needs a living QApplication.
    ClientSession session;
    if (const int failed = session.open(db, std::nullopt))
        return failed;
    auto& conn = client::shell::gbl_main::Db();

    brennix::C_DBCam camRecord;
    brennix::C_DBIODevice devRecord;
    std::unique_ptr<quillon::C_Cam> camDriver;
    std::unique_ptr<quillon::C_IODevice> devDriver;
    QPointer<client::frmActivations> panel = new client::frmActivations;
    if (cam) {
        camRecord.setDBConn(&conn);
        if (camRecord.LoadCamera(static_cast<std::int16_t>(code)) != 0)
            return fail("camera " + std::to_string(code) + " is not in the database");
        camDriver = client::ViewerStream::DriverFor(camRecord);
        panel->DBCam(&camRecord);
    } else {
        devRecord.setDBConn(&conn);
        // A zero return alone is not taken as proof that the row exists; the loaded id must match
        // as well.
        if (devRecord.LoadDevice(static_cast<std::int16_t>(code)) != 0 || devRecord.DbDevID != code)
            return fail("device " + std::to_string(code) + " is not in the database");
        devDriver = std::make_unique<quillon::C_IODevice>();
        devDriver->setBrand(devRecord.Brand);
        devDriver->setModel(devRecord.Model);
        devDriver->LoadCfgFromDb();
        devDriver->setip(devRecord.ip);
        devDriver->setPort(devRecord.Port);
        devDriver->setUsr(devRecord.usr);
        devDriver->setPwd(devRecord.Pwd);
        panel->DBDev(&devRecord);
    }

    QListWidget* entries = panel->lvwActivations();
    if (list) {
        for (int i = 0; i < entries->count(); ++i) {
            const QListWidgetItem* item = entries->item(i);
            // Entries without a tag cannot be named to --run, so they are not listed.
            if (item->data(Qt::UserRole + 1).toString().isEmpty())
                continue;
            std::printf("text=%s icon=%d tag=%s\n", item->text().toUtf8().constData(),
                        panel->entryIcon(i), item->data(Qt::UserRole + 1).toString().toUtf8().constData());
        }
        delete panel.data();
        return 0;
    }

    // One query object per text: a pulse of length 0 sends its second half
    // while the first may still be on its way.
    std::vector<std::unique_ptr<falloway::CCamQuery>> queries;
    int pending = 0;
    bool failedSend = false;
    bool unloaded = false;
    QEventLoop loop;
    // Called for each answer or error. A pulse shows why both conditions count: the first half's
    // answer may bring pending back to 0 while the panel is still open, and the loop must go on
    // for the second half. It quits here only when the last answer comes after the unload.
    auto settle = [&] {
        if (--pending == 0 && unloaded)
            loop.quit();
    };
    // Connected before RunActivation(), which may raise a text at once. The lambdas capture locals
    // by reference; with the loop as context object, the connections end when it is destroyed.
    QObject::connect(panel.data(), &client::frmActivations::ActClick, &loop, [&](const QString& text, const QString&) {
        const QString url = cam ? camDriver->ActivationConnectionString(text) : devDriver->ActivationConnectionString(text);
        std::printf("activation=%s\n", text.toUtf8().constData());
        // Only the printed URL loses its login; the query below is given the full one.
        std::printf("sent=%s\n", url::withoutCredentials(url.toStdString()).c_str());
        std::fflush(stdout);
        // Nothing is sent for an empty URL, so it must not be counted in pending either.
        if (url.isEmpty())
            return;
        // The reference is to the heap object, not to the vector's slot, so it stays valid when a
        // later text makes the vector grow.
        auto& query = *queries.emplace_back(std::make_unique<falloway::CCamQuery>());
        query.setBrand(cam ? client::modICQTools::GetCamQueryBrand(camRecord.Brand) : 0);
        QObject::connect(&query, &falloway::CCamQuery::OnStateChange, &loop, [&](short) { settle(); });
        QObject::connect(&query, &falloway::CCamQuery::OnError, &loop, [&](int code, int info) {
            std::printf("error=%d info=%d\n", code, info);
            failedSend = true;
            settle();
        });
        // Counted before Execute(), since a query that reports within the call would otherwise
        // take pending below zero.
        ++pending;
        query.Execute(url);
    });
    QObject::connect(panel.data(), &client::frmActivations::FrmUnload, &loop, [&] {
        unloaded = true;
        // The zero timer puts the check off until control is back in the event loop, so a text
        // raised in the same turn as the unload is counted first. If queries are still pending
        // then, settle() ends the loop.
        QTimer::singleShot(0, &loop, [&] {
            if (pending == 0)
                loop.quit();
        });
    });
    const QString tag = QString::fromStdString(*run);
    bool known = false;
    // The empty test matters because untagged entries hold an empty string, which an empty --run
    // value would otherwise match.
    for (int i = 0; i < entries->count() && !known; ++i)
        known = entries->item(i)->data(Qt::UserRole + 1).toString() == tag && !tag.isEmpty();
    if (!known) {
        delete panel.data();
        return fail("no entry with tag '" + *run + "' (mrvtool activation --list shows them)");
    }
    panel->RunActivation(tag);
    // The panel may have unloaded inside RunActivation(). A quit() before exec() has no effect, so
    // with nothing pending the loop is not entered at all.
    if (!unloaded || pending > 0)
        loop.exec();
    // One failed query is enough for exit code 1, even if the others succeeded.
    return failedSend ? 1 : 0;
}

Registrar activationCmd({"activation", kUsage, "lists or runs a camera's or I/O device's activations as the viewers' panel does",
                         runActivation});

} // namespace
} // namespace mrv::tool

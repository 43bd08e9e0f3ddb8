// Deleting cameras, devices, views and salvos from the camera manager, and
// taking cameras, devices and views out of views and salvos.
#include "cameramanager/CamMngCommands.h"
#include "cameramanager/CamMngDetail.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"

#include <QCursor>
#include <QGuiApplication>

namespace mrv::client::cammng {

using detail::KindName;
using detail::Log;
using detail::Text;
using mrv::brennix::C_Rcd;
using mrv::brennix::CGlobal;
using mrv::brennix::Sql;
using mrv::brennix::WriteTransaction;

namespace {

// The busy pointer while a removal runs, in success and in failure.
class BusyPointer {
public:
    BusyPointer()
    {
        // Without a GUI application, as in a run without the window, the cast gives null and no
        // cursor is touched.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            shown_ = true;
        }
    }
    ~BusyPointer()
    {
        // Qt keeps override cursors on a stack, so a restore is due only if this object pushed
        // one; otherwise it would take away a cursor set elsewhere.
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool shown_ = false;
};

// One statement of a removal: the table it needs and the statement.
struct Step {
    const char* table;
    Sql sql;
};

// Runs the steps in one transaction: a table this database lacks (an older
// schema) is left out, any other failure rolls the whole removal back.
std::int16_t runRemoval(C_DBConnection& connection, const QList<Step>& steps)
{
    // Declared before the transaction and so destroyed after it: the busy pointer stays until the
    // transaction object is gone, on every return path.
    BusyPointer busy;
    WriteTransaction t(connection);
    if (!t.begin())
        return -1;
    for (const Step& step : steps) {
        if (!detail::HasTable(connection, step.table))
            continue;
        // Later steps are pointless after a failure. The loop only stops here; the result comes
        // from the commit below, which has to report the failed statement.
        if (!t.exec(step.sql))
            break;
    }
    return t.commit() ? 0 : -1;
}

QString joined(const QStringList& names) { return names.join(QLatin1Char(',')); }

// Whether the user may delete every object of `items` (root always).
bool mayDelete(C_DBConnection& connection, const User& user, const QList<ListItem>& items)
{
    // One object without the right refuses the whole selection, so a command does not delete just
    // a part of it for lack of rights.
    for (const ListItem& item : items) {
        const ObjectKind kind = IsDeviceImage(item.image)   ? ObjectKind::Device
                                : IsViewImage(item.image) ? ObjectKind::View
                                                          : ObjectKind::Camera;
        if (!HasRight(connection, user, kind, item.code, kDeleteRight))
            return false;
    }
    return true;
}

bool confirm(const Hooks& hooks, const QString& caption, const QList<ListItem>& items)
{
    // A single item is named in the question: for "Gate" it is text 1007, a line break and
    // "Gate?". Several items get the general text 1008.
    const QString question = items.size() == 1 ? Text(1007) + QStringLiteral("\r\n") + items.first().text +
                                                     QLatin1Char('?')
                                               : Text(1008);
    // Without an ask hook the answer counts as no, so nothing is deleted unasked.
    return hooks.ask && hooks.ask(caption, question);
}

void refill(const Hooks& hooks)
{
    if (hooks.refill)
        hooks.refill();
}

// A removal the database did not take: said so, and the lists are left as
// they are (nothing changed, and reading them again would wait for the
// same busy database once more).
void notRemoved(const Hooks& hooks, const QString& caption, const QString& name)
{
    if (hooks.warn)
        hooks.warn(caption, Text(6443).arg(name));
}

} // namespace

// ---------------------------------------------------------------------------
// Database routines

namespace detail {

// Works inside the caller's transaction and does not commit, so that PasteItems can join it with
// the insert into the new view. False means that the camera was not in the view, its row could not
// be read, or a statement failed.
bool RemoveCamFromViewIn(WriteTransaction& t, C_DBConnection& connection, std::int16_t view, std::int16_t camera)
{
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select tm from vrcam where cvr=? and ccam=?") << static_cast<int>(view)
                                                                          << static_cast<int>(camera),
                    connection, 3) != 0 ||
        rcd.RECEOF()) {
        rcd.CloseRcd();
        return false;
    }
    // The position has to be read before the delete, as it is lost with the row. With cameras at
    // 1, 2, 3 and 4, removing the one at 2 moves 3 to 2 and 4 to 3.
    const QVariant position = rcd.Values(0);
    rcd.CloseRcd();
    t.exec(Sql("delete from vrcam where cvr=? and ccam=?") << static_cast<int>(view) << static_cast<int>(camera));
    // The cameras behind it move up one place; a camera without a position
    // leaves no gap.
    if (!position.isNull())
        t.exec(Sql("update vrcam set tm=tm-1 where cvr=? and tm>?") << static_cast<int>(view) << position.toInt());
    // Asks the transaction rather than the single statements, so an earlier failure in the same
    // transaction also counts as not removed.
    return !t.failed();
}

// The counterpart for devices, also without a commit of its own. No positions are closed up, since
// PasteItems inserts devices without one.
bool RemoveDevFromViewIn(WriteTransaction& t, C_DBConnection& connection, std::int16_t view, std::int16_t device)
{
    // Has to be the same formula PasteItems stores with: device 5 is looked up as -6.
    const int placed = -static_cast<int>(device) - 1;
    C_Rcd rcd;
    const bool there = rcd.OpenRcd(Sql("select ccam from vrcam where cvr=? and ccam=?") << static_cast<int>(view)
                                                                                          << placed,
                                   connection, 3) == 0 &&
                       !rcd.RECEOF();
    rcd.CloseRcd();
    if (!there)
        return false;
    return t.exec(Sql("delete from vrcam where cvr=? and ccam=?") << static_cast<int>(view) << placed);
}

} // namespace detail

// Builds one statement per table that refers to the cameras and leaves transaction and missing
// tables to runRemoval. A table that comes to refer to cameras needs its own step here, or its
// rows stay behind.
std::int16_t DeleteCameras(C_DBConnection& connection, const QList<std::int16_t>& cameras)
{
    // Nothing to do counts as success, and no statement with an empty code list is built.
    if (cameras.isEmpty())
        return 0;
    const auto in = [&cameras](const char* head, const char* tail = "") {
        return detail::InList(QString::fromLatin1(head), cameras, QString::fromLatin1(tail));
    };
    QList<Step> steps{
        {"ref", in("delete from ref where cod in ")},
        {"cxprofiles", in("delete from cxprofiles where camid in ")},
        {"ivprofiles", in("delete from ivprofiles where camid in ")},
        {"vrcam", in("delete from vrcam where ccam in ")},
        {"refpos", in("delete from refpos where ccam in ")},
        {"refrgns", in("delete from refrgns where ccam in ")},
        {"refactvs", in("delete from refactvs where ccam in ")},
        {"progcam", in("delete from progcam where ccam in ")},
        {"zud", in("delete from zud where ccam in ")},
    };
    // The version limits the steps to the schema that has these tables; runRemoval still asks for
    // each table by name.
    if (CGlobal::version() >= 60)
        steps.append({"vzembin", in("delete from vzembin where camid in ")});
    // The recordings stay, with their files, detached from any camera.
    steps.append({"recs", in("update recs set camid=-1 where camid in ")});
    if (CGlobal::version() >= 70)
        steps.append({"objpriv", in("delete from objpriv where ObjType=1 and idObj in ")});
    return runRemoval(connection, steps);
}

std::int16_t DeleteDevices(C_DBConnection& connection, const QList<std::int16_t>& devices)
{
    if (devices.isEmpty())
        return 0;
    // The stored form of each device code. The result fits 16 bits for every input: 0 gives -1 and
    // 32767 gives -32768.
    QList<std::int16_t> placed;
    for (const std::int16_t dev : devices)
        placed << static_cast<std::int16_t>(-static_cast<int>(dev) - 1);
    const auto in = [](const char* head, const QList<std::int16_t>& codes) {
        return detail::InList(QString::fromLatin1(head), codes);
    };
    // Two code lists are in play: tables that name devices as such take devices, while those that
    // share a column with cameras take placed. Swapping them would hit other objects' rows.
    QList<Step> steps{{"netzemb", in("delete from netzemb where cod in ", devices)}};
    if (CGlobal::version() >= 60)
        steps.append({"vzembin", in("delete from vzembin where devid in ", devices)});
    if (CGlobal::version() >= 70)
        steps.append({"objpriv", in("delete from objpriv where ObjType=2 and idObj in ", devices)});
    // A device sits in views and activations under its negated code.
    steps.append({"vrcam", in("delete from vrcam where ccam in ", placed)});
    steps.append({"refactvs", in("delete from refactvs where ccam in ", placed)});
    return runRemoval(connection, steps);
}

// Removes the view, its camera and device rows and its places in salvos. The cameras and devices
// themselves stay.
std::int16_t DeleteViews(C_DBConnection& connection, std::int16_t view)
{
    const int v = view;
    QList<Step> steps{
        {"vr", Sql("delete from vr where cod=?") << v},
        {"vrcam", Sql("delete from vrcam where cvr=?") << v},
        {"objgrpvr", Sql("delete from objgrpvr where codvr=?") << v},
    };
    // Codes are unique only within a kind, so ObjType has to be part of the condition; without it
    // the privileges of a camera with the same code would go too.
    if (CGlobal::version() >= 70)
        steps.append({"objpriv", Sql("delete from objpriv where idObj=? and ObjType=3") << v});
    return runRemoval(connection, steps);
}

// The views in the salvo stay; only their membership rows and the salvo's own row go.
std::int16_t DeleteSalvo(C_DBConnection& connection, std::int16_t salvo)
{
    const int s = salvo;
    QList<Step> steps{
        {"objgrpvr", Sql("delete from objgrpvr where codgrp=?") << s},
        {"grpvr", Sql("delete from grpvr where cod=?") << s},
    };
    if (CGlobal::version() >= 70)
        steps.append({"objpriv", Sql("delete from objpriv where idObj=? and ObjType=4") << s});
    return runRemoval(connection, steps);
}

namespace {
// One removal out of a view in a transaction of its own.
template <typename Removal>
std::int16_t removeAlone(C_DBConnection& connection, Removal removal)
{
    WriteTransaction t(connection);
    if (!t.begin())
        return -1;
    // Kept apart from the commit, so that the transaction is ended in either case, while a removal
    // that found nothing still returns -1.
    const bool removed = removal(t);
    return t.commit() && removed ? 0 : -1;
}
} // namespace

std::int16_t RemoveCamFromView(C_DBConnection& connection, std::int16_t view, std::int16_t camera)
{
    return removeAlone(connection, [&](WriteTransaction& t) {
        return detail::RemoveCamFromViewIn(t, connection, view, camera);
    });
}

std::int16_t RemoveDevFromView(C_DBConnection& connection, std::int16_t view, std::int16_t device)
{
    return removeAlone(connection, [&](WriteTransaction& t) {
        return detail::RemoveDevFromViewIn(t, connection, view, device);
    });
}

// Looks for the row first, because a delete that matches nothing is no error in SQL and would
// otherwise pass for a removal.
std::int16_t RemoveVrFromSalvo(C_DBConnection& connection, std::int16_t salvo, std::int16_t view)
{
    WriteTransaction t(connection);
    if (!t.begin())
        return -1;
    C_Rcd rcd;
    const bool there = rcd.OpenRcd(Sql("select codvr from objgrpvr where codgrp=? and codvr=?")
                                       << static_cast<int>(salvo) << static_cast<int>(view),
                                   connection, 3) == 0 &&
                       !rcd.RECEOF();
    rcd.CloseRcd();
    if (there)
        t.exec(Sql("delete from objgrpvr where codgrp=? and codvr=?") << static_cast<int>(salvo)
                                                                       << static_cast<int>(view));
    return t.commit() && there ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Commands

bool DeleteItems(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                 const QList<ListItem>& selected, std::int16_t curGrp, const QString& groupText)
{
    // Rights come before the question, so nobody is asked to confirm what would then be refused.
    if (!mayDelete(connection, user, selected)) {
        detail::Refuse(hooks, 5067, Text(353));
        return false;
    }
    if (!confirm(hooks, caption, selected))
        return false;
    bool any = false;
    // The same command has two reaches: below 0 the objects are deleted with everything that
    // refers to them, otherwise only their rows in view curGrp go.
    if (curGrp < 0) {
        // "General": out of the installation.
        QList<std::int16_t> cams, devs;
        QStringList camNames, devNames;
        for (const ListItem& item : selected) {
            if (IsDeviceImage(item.image)) {
                devs << item.code;
                devNames << item.text.trimmed();
            } else if (IsCameraImage(item.image)) {
                cams << item.code;
                camNames << item.text.trimmed();
            }
        }
        // Cameras and devices go in two transactions, each with its own log entry or message. One
        // group can be deleted while the other fails.
        if (!cams.isEmpty()) {
            if (DeleteCameras(connection, cams) == 0) {
                Log(hooks, 5060, Text(144) + QLatin1Char('\t') + joined(camNames));
                any = true;
            } else {
                notRemoved(hooks, caption, joined(camNames));
            }
        }
        if (!devs.isEmpty()) {
            if (DeleteDevices(connection, devs) == 0) {
                Log(hooks, 5060, QStringLiteral("Net-ZEMB:\t") + joined(devNames));
                any = true;
            } else {
                notRemoved(hooks, caption, joined(devNames));
            }
        }
    } else {
        // A view: only out of it.
        for (const ListItem& item : selected) {
            // Sorts out items that are neither device nor camera, because a view's code would
            // otherwise be looked up as a camera code.
            const bool device = IsDeviceImage(item.image);
            if (!device && !IsCameraImage(item.image))
                continue;
            // Each item has a transaction of its own, so items already taken out stay out when a
            // later one fails. Each removal closes up positions at once, and the next reads its
            // position afresh.
            const std::int16_t r = device ? RemoveDevFromView(connection, curGrp, item.code)
                                          : RemoveCamFromView(connection, curGrp, item.code);
            if (r != 0)
                continue;
            Log(hooks, 5059,
                KindName(device ? ObjectKind::Device : ObjectKind::Camera) + QLatin1Char('\t') + item.text +
                    QLatin1Char('\t') + Text(640) + QLatin1Char('\t') + groupText);
            any = true;
        }
    }
    // One refill after the loop is enough, and it is also made when only some of the items were
    // removed.
    if (any)
        refill(hooks);
    return any;
}

// Right, question, removal, log and refill follow in this order, and each step is reached only if
// the one before allowed it. A failed removal shows a message and leaves log and lists alone.
bool DeleteViewItem(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                    const ListItem& view)
{
    if (!HasRight(connection, user, ObjectKind::View, view.code, kDeleteRight)) {
        detail::Refuse(hooks, 5067, Text(353));
        return false;
    }
    if (!confirm(hooks, caption, {view}))
        return false;
    if (DeleteViews(connection, view.code) != 0) {
        notRemoved(hooks, caption, view.text);
        return false;
    }
    Log(hooks, 5060, Text(640) + QLatin1Char('\t') + view.text);
    refill(hooks);
    return true;
}

bool DeleteViewsFromSalvo(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                          std::int16_t salvo, const QString& salvoName, const QList<ListItem>& selected)
{
    if (selected.isEmpty())
        return false;
    // The right is asked for the salvo, not for each view, as the views themselves remain.
    if (!HasRight(connection, user, ObjectKind::Salvo, salvo, kDeleteRight)) {
        detail::Refuse(hooks, 5067, Text(353));
        return false;
    }
    bool any = false;
    if (confirm(hooks, caption, selected)) {
        for (const ListItem& view : selected) {
            // The image test comes first, so no database call is made for an item that is not a
            // view. A view that could not be taken out is skipped without a log entry, and the
            // rest go on.
            if (!IsViewImage(view.image) || RemoveVrFromSalvo(connection, salvo, view.code) != 0)
                continue;
            Log(hooks, 5059,
                Text(640) + QLatin1Char('\t') + view.text + QLatin1Char('\t') + KindName(ObjectKind::Salvo) +
                    QLatin1Char('\t') + salvoName);
            any = true;
        }
    }
    if (any)
        refill(hooks);
    return any;
}

bool DeleteSalvoItem(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                     std::int16_t salvo, const QString& salvoName)
{
    if (!HasRight(connection, user, ObjectKind::Salvo, salvo, kDeleteRight)) {
        detail::Refuse(hooks, 5067, Text(353));
        return false;
    }
    // The salvo is wrapped as a one-item list only so that confirm can name it in the question.
    if (!confirm(hooks, caption, {ListItem{salvo, salvoName, kSalvoImage}}))
        return false;
    if (DeleteSalvo(connection, salvo) != 0) {
        notRemoved(hooks, caption, salvoName);
        return false;
    }
    Log(hooks, 5060, KindName(ObjectKind::Salvo) + QLatin1Char('\t') + salvoName);
    refill(hooks);
    return true;
}

} // namespace mrv::client::cammng

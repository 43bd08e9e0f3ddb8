// mrvtool recs: the recording player's recordings list offscreen, as a given
// user sees it (list), and its commands on recordings by id (lock, unlock).
#include "ClientSession.h"
#include "Command.h"

#include "browser/frmrecording.h"
#include "browser/TimeLineModel.h"
#include "browser/mdl_wm.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "recording/CRecording.h"
#include "records/UserPrivileges.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include <climits>
#include <cstdio>

namespace mrv::tool {
namespace {

using mrv::player::frmrecording;

constexpr const char* kUsage =
    "recs list --db PATH [--user U] [--cams C,...] [--types T,...] [--from T --to T] [--text PATTERN] "
    "[--name PATTERN] [--select K=V] | recs lock|unlock|expire|delete --db PATH [--user U] --ids N,... [--date T] | "
    "recs wm (--file BASE | --db PATH --id N) --password - | "
    "recs timeline --db PATH --scale 6hours|day|week|month --start DATE [--png FILE]";

// Message boxes go to stderr; nobody answers them here. A question is
// answered Yes only where the command itself is the confirmation.
class PrintedBoxes : public mrv::login::MessageBoxes {
public:
    bool confirm = false;
    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) override
    {
        std::fprintf(stderr, "mrvtool: message: %s: %s\n", title.toUtf8().constData(),
                     QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
        if (confirm && (buttons & QMessageBox::Yes))
            return QMessageBox::Yes;
        for (auto key : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
            if (buttons & key)
                return key;
        return QMessageBox::Ok;
    }
};

bool intList(const std::optional<std::string>& text, QList<std::int32_t>& out)
{
    if (!text)
        return true;
    for (const QString& part : QString::fromStdString(*text).split(QLatin1Char(','))) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        out << v;
    }
    return !out.isEmpty();
}

// "YYYY-MM-DD[ HH:MM[:SS]]" or "YYYY-MM-DDTHH:MM:SS", local time, as a day number.
bool dayNumber(const std::optional<std::string>& text, std::optional<double>& out)
{
    if (!text)
        return true;
    const QString t = QString::fromStdString(*text).replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
        if (d.isValid()) {
            out = mrv::brennix::toDayNumber(d);
            return true;
        }
    }
    return false;
}

// Opens the database into the player's connection and makes `user` the
// logged-in user with the rights stored for that user.
int openSession(const std::string& db, const std::optional<std::string>& user)
{
    QString message;
    auto& conn = mrv::player::session::Db();
    if (!conn.ADODBConnection()->open(QString::fromStdString(db), &message))
        return fail("cannot open the database " + db + ": " + message.toStdString());
    // A local database has the current layout.
    mrv::brennix::CGlobal::setGlobalVersion(70);
    mrv::brennix::modUserGranularity::RefreshUserGranularity(conn);
    if (mrv::login::LoadUserState(conn, &message) != mrv::login::UserStateResult::Ok)
        return fail("cannot read the login settings: " + message.toStdString());
    const QString name = QString::fromStdString(user.value_or(mrv::brennix::modPrivileges::kRootUser));
    std::int32_t rights = 0;
    if (name != QLatin1String(mrv::brennix::modPrivileges::kRootUser)) {
        mrv::brennix::C_Rcd rcd;
        if (rcd.OpenRcd(mrv::brennix::Sql("select rtm from sc where cod=?") << name, conn) != 0 || rcd.RECEOF())
            return fail("no user " + name.toStdString());
        rights = rcd.Values(0).toInt();
        rcd.CloseRcd();
        mrv::brennix::modUserGranularity::ExpandPrivileges(rights, false, 0, 1);
        // The list shows what this user would see with logins on.
        mrv::login::g_UsersOn = true;
    }
    mrv::login::SetCurrentUser(name, QString(), rights);
    return 0;
}

QString joined(const QList<std::int32_t>& ids)
{
    QStringList parts;
    for (auto id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

int runRecs(Args& args)
{
    if (args.empty())
        return usage("recs");
    const std::string verb = args.front();
    args.erase(args.begin());
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto user = takeOption(args, "user", &missing);
    PrintedBoxes boxes;
    mrv::login::setMessageBoxes(&boxes);
    struct Restore {
        ~Restore() { mrv::login::setMessageBoxes(nullptr); }
    } restore;
    if (verb == "list") {
        const auto cams = takeOption(args, "cams", &missing);
        const auto types = takeOption(args, "types", &missing);
        const auto from = takeOption(args, "from", &missing);
        const auto to = takeOption(args, "to", &missing);
        // As the search pane: the event text; one row per recording and
        // matching event.
        const auto text = takeOption(args, "text", &missing);
        const auto name = takeOption(args, "name", &missing);
        const auto select = takeOption(args, "select", &missing);
        if (missing || !db || !args.empty())
            return usage("recs");
        mrv::player::RecordingFilter filter;
        if (!intList(cams, filter.cams) || !intList(types, filter.types))
            return fail("--cams and --types take whole numbers separated by \",\"");
        if (!dayNumber(from, filter.from) || !dayNumber(to, filter.to))
            return fail("--from and --to take YYYY-MM-DD[ HH:MM[:SS]]");
        if (text)
            filter.eventText = QString::fromStdString(*text);
        if (name)
            filter.text = QString::fromStdString(*name);
        if (select && !mrv::player::RecordingQuery::validSelect(QString::fromStdString(*select)))
            return fail("--select takes id=N, camid=N or rectype=N, several joined by \";\"");
        auto app = offscreenApplication();
        if (const int rc = openSession(*db, user))
            return rc;
        frmrecording list;
        if (filter.empty())
            list.RefreshRecordings(select ? QString::fromStdString(*select) : QString());
        else {
            filter.select = select ? QString::fromStdString(*select) : QString();
            list.RefreshRecordings(filter);
        }
        for (int i = 0; i < list.lvw->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list.lvw->topLevelItem(i);
            std::printf("id=%d type=%d camera=%s start=%s end=%s lock=%d\n", frmrecording::itemId(item),
                        item->data(0, frmrecording::kTypeRole).toInt(),
                        item->text(frmrecording::ColCam).toUtf8().constData(),
                        item->text(frmrecording::ColInit).toUtf8().constData(),
                        item->text(frmrecording::ColEnd).toUtf8().constData(),
                        item->text(frmrecording::ColLock) == mrv::lang::mdl_ml::GetTextOrEnglish(226) ? 1 : 0);
        }
        return 0;
    }
    if (verb == "timeline") {
        const auto scaleText = takeOption(args, "scale", &missing);
        const auto startText = takeOption(args, "start", &missing);
        const auto png = takeOption(args, "png", &missing);
        if (missing || !db || !scaleText || !startText || !args.empty())
            return usage("recs");
        const QStringList scales{"6hours", "day", "week", "month"};
        const qsizetype scale = scales.indexOf(QString::fromStdString(*scaleText));
        std::optional<double> start;
        if (scale < 0)
            return fail("--scale takes 6hours, day, week or month");
        if (!dayNumber(startText, start))
            return fail("--start takes YYYY-MM-DD[ HH:MM[:SS]]");
        auto app = offscreenApplication();
        if (const int rc = openSession(*db, user))
            return rc;
        mrv::player::TimeLineModel model;
        model.setWindow(static_cast<mrv::player::TimeLineModel::Scale>(scale), *start);
        if (!model.LoadCameraRows() || !model.QueryRecordings())
            return fail("cannot read the recordings of " + *db);
        // The graph of a window 1230 pixels wide: a time area of 1000.
        const QSize size(1230, std::max(1, static_cast<int>(model.cameras().size()) * 20));
        QImage graph(size, QImage::Format_RGB32);
        QPainter painter(&graph);
        const auto bars = model.DrawTimeLine(painter, size, {true, true, true, true});
        painter.end();
        for (const auto& b : bars)
            std::printf("bar=%d,%d,%d,%d,%d,%d\n", b.id, b.type, b.left, b.top, b.right, b.bottom);
        if (png && !graph.save(QString::fromStdString(*png), "PNG"))
            return fail("cannot write " + *png);
        return 0;
    }
    if (verb == "wm") {
        const auto file = takeOption(args, "file", &missing);
        const auto idText = takeOption(args, "id", &missing);
        const auto password = takeOption(args, "password", &missing);
        if (missing || !password || !args.empty() || file.has_value() == (db.has_value() || idText.has_value()) ||
            db.has_value() != idText.has_value())
            return usage("recs");
        std::string base;
        if (file) {
            base = *file;
        } else {
            int id = 0;
            if (!parseInt(*idText, 0, INT_MAX, id))
                return fail("--id takes a recording id");
            auto app = offscreenApplication();
            if (const int rc = openSession(*db, user))
                return rc;
            mrv::brennix::C_Rcd rcd;
            if (rcd.OpenRcd(mrv::brennix::Sql("select \"file\",wm from recs where id=?") << id,
                            mrv::player::session::Db()) != 0 ||
                rcd.RECEOF())
                return fail("no recording " + std::to_string(id));
            // Without the mark there is nothing to check: every frame would
            // read as altered.
            if (rcd.Values(1).toString() != QLatin1String("1"))
                return fail("recording " + std::to_string(id) + " is not protected");
            base = rcd.Values(0).toString().toStdString();
        }
        mrv::brennix::CRecording rec;
        if (rec.LoadRecording(base) != 0)
            return fail("cannot open the recording " + base);
        const auto result =
            mrv::player::mdl_wm::CheckWatermark(rec, mrv::player::mdl_wm::KeyOf(QString::fromStdString(*password)));
        print("result", result.matched ? "ok" : "altered");
        print("matched", result.framesMatched);
        return result.matched ? 0 : 1;
    }
    if (verb == "lock" || verb == "unlock" || verb == "delete" || verb == "expire") {
        const auto idsText = takeOption(args, "ids", &missing);
        const auto dateText = takeOption(args, "date", &missing);
        QList<std::int32_t> ids;
        std::optional<double> expiry;
        if (missing || !db || !idsText || !args.empty() || dateText.has_value() != (verb == "expire"))
            return usage("recs");
        if (!dayNumber(dateText, expiry))
            return fail("--date takes YYYY-MM-DD[ HH:MM[:SS]]");
        if (!intList(idsText, ids))
            return fail("--ids takes whole numbers separated by \",\"");
        auto app = offscreenApplication();
        if (const int rc = openSession(*db, user))
            return rc;
        frmrecording list;
        list.RefreshRecordings();
        // Ids the list does not show are refused as the user cannot see them.
        QList<std::int32_t> unseen = ids;
        for (int i = 0; i < list.lvw->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list.lvw->topLevelItem(i);
            const bool wanted = ids.contains(frmrecording::itemId(item));
            item->setSelected(wanted);
            if (wanted) {
                list.lvw->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
                unseen.removeAll(frmrecording::itemId(item));
            }
        }
        if (verb == "delete") {
            boxes.confirm = true;
            frmrecording::DeleteResult result;
            if (unseen.size() < ids.size())
                result = list.DeleteRecordings();
            // In the order asked, each with its reason.
            result.refused.clear();
            for (auto id : ids)
                if (!result.deleted.contains(id))
                    result.refused << id;
            print("done", joined(result.deleted).toStdString());
            print("refused", joined(result.refused).toStdString());
            for (auto id : result.refused)
                print("reason." + std::to_string(id),
                      unseen.contains(id) ? std::string("the list does not show it to this user")
                                          : result.reasons.value(id).toStdString());
            return result.refused.isEmpty() ? 0 : 1;
        }
        frmrecording::LockResult result;
        if (unseen.size() < ids.size())
            result = verb == "expire" ? list.SetRecordingsExpiry(expiry, std::nullopt)
                                      : list.SetRecordingsLock(verb == "lock");
        result.refused += unseen;
        print("done", joined(result.done).toStdString());
        print("refused", joined(result.refused).toStdString());
        // A script learns from the exit code that an id was left as it was.
        return result.failed || !result.refused.isEmpty() ? 1 : 0;
    }
    return usage("recs");
}

Registrar reg({"recs", kUsage,
               "the recording player's recordings list and its commands by id (lock, unlock, expire and delete "
               "exit 1 when an id is refused: not shown to the user, no right, locked, or, for delete, still being "
               "recorded or played)",
               runRecs});

} // namespace
} // namespace mrv::tool

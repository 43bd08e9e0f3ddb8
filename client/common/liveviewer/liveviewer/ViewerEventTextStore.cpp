/*
 * Saves a typed event text in two steps, the row first and the announcement second, and picks out
 * the received texts that concern a camera. Between calls stored_ remembers a row whose
 * announcement failed, so that a retry goes straight to the second step. The outcome of the last
 * save is kept in error_, empty after a success. The receiving side is static and uses none of
 * this state.
 */
#include "liveviewer/ViewerEventTextStore.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "recording/TimeHelpers.h"

namespace mrv::client {

ViewerEventTextStore::ViewerEventTextStore(std::function<int(const QByteArray&)> announce)
    : announce_(std::move(announce))
{
}

bool ViewerEventTextStore::save(mrv::brennix::C_DBConnection& db, std::int32_t cameraId, const QString& text,
                                double typed, bool announce)
{
    using namespace mrv::brennix;
    const bool utc = modUTC::LoadUTCFlag();
    const double date = utc ? modTimeZones::LocalToUTC(typed) : typed;
    // A text stored and not yet announced is not stored twice when the
    // operator tries again.
    const QString key = QString::number(typed, 'g', 17) + QLatin1Char('\n') + text;
    QString error;
    // The key joins time and text, and 17 digits keep the time exact. The viewer's retry passes
    // the same time as long as its m_EventTime is set, so it finds its key here; the same words
    // typed at another time make a new row.
    if (stored_ != key) {
        if (db.Execute(Sql("insert into events (camid,eventdate,txt) values (?,?,?)")
                       << cameraId << (utc ? -date : date) << text) != 0)
            error = mrv::lang::mdl_ml::GetTextOrEnglish(642) + QStringLiteral(": the event could not be stored.");
        else
            stored_ = key;
    }
    if (error.isEmpty() && announce) {
        if (announce_(modRecTextInFile::BuildTextMessage(cameraId, text, date)) != 0)
            error = mrv::lang::mdl_ml::GetTextOrEnglish(642) +
                    QStringLiteral(": the event was stored but could not be announced to the recordings.");
    }
    error_ = error;
    if (!error.isEmpty())
        return false;
    // Forgotten once the save is complete, so saving the same text and time again afterwards is a
    // new event with its own row.
    stored_.clear();
    return true;
}

std::optional<ViewerEventTextStore::Received> ViewerEventTextStore::ForCamera(const QByteArray& message,
                                                                              std::int32_t cameraId)
{
    const auto parsed = mrv::brennix::modRecTextInFile::ParseTextMessage(message);
    if (!parsed || (parsed->cameraId != cameraId && parsed->cameraId != -1))
        return std::nullopt;
    return Received{parsed->text, mrv::brennix::modTimeFuncs::DateToFileTime(parsed->date, 0)};
}

} // namespace mrv::client

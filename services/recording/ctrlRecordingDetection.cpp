// Motion and sound detection settings of a recording control: read from the
// analysis profiles the program gives the camera and handed to the camera
// control's level filters; the mode caption.
#include "ctrlRecording.h"

#include "RecordingExtras.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>

#include <cmath>
#include <stdexcept>

namespace mrv::recording {

namespace {

constexpr std::int32_t kMotionFilter = 7, kNoDecodingFilter = 11, kSoundFilter = 20;

// A number as the settings texts hold it ("." as decimal separator); 0 for
// a text that is no number.
double numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// A whole number of a settings text; throws for one that is none.
std::int32_t wholeNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || std::fabs(v) > 2147483647.0)
        throw std::invalid_argument("not a number");
    return static_cast<std::int32_t>(std::nearbyint(v));
}

void appendInt32(QByteArray& a, std::int32_t v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    a.append(b, 4);
}

} // namespace

RecordingExtras& ctrlRecording::extras()
{
    if (!ext_)
        ext_ = std::make_unique<RecordingExtras>();
    return *ext_;
}

void ctrlRecording::setTextSource(std::function<QString(int)> texts) { extras().texts = std::move(texts); }

QString ctrlRecording::ModeText() const
{
    int caption = 0;
    switch (mode_) {
    case 0: case 11: caption = 243; break;
    case 1: case 12: caption = 244; break;
    case 2: caption = 245; break;
    case 4: case 5: caption = 937; break;
    default: return {};
    }
    if (ext_ && ext_->texts)
        return ext_->texts(caption);
    switch (caption) {
    case 243: return QStringLiteral("Continuous recording");
    case 244: return QStringLiteral("Recording on motion");
    case 245: return QStringLiteral("Motion detection");
    default: return QStringLiteral("Recording on control input");
    }
}

void ctrlRecording::LoadMotionDetection()
{
    try {
        struct Zone {
            std::int32_t left, top, right, bottom;
        };
        std::vector<Zone> zones;
        int proctype = 0;
        bool missing = false;
        QSqlQuery q(QSqlDatabase::database(db_, false));
        q.prepare(QStringLiteral("select ivprofiles.proctype, ivprofiles.params from ivprofiles, progcam "
                                 "where ivprofiles.camid = ? and progcam.ccam = ? and progcam.cpr = ? "
                                 "and progcam.ivprofile = ivprofiles.profid"));
        q.addBindValue(camera_);
        q.addBindValue(camera_);
        q.addBindValue(prog_);
        if (!q.exec())
            return;
        if (!q.next()) {
            missing = true;
        } else {
            const QString params = q.value(1).toString();
            writeLog(0, QStringLiteral("MD params in ") + camName_ + QStringLiteral(": ") + params, false,
                     QStringLiteral("-1"));
            proctype = q.value(0).toInt();
            const QStringList parts = params.split(QLatin1Char('|'));
            motionThreshold_ = static_cast<float>(numberOf(parts.value(0)));
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const QStringList v = parts[i].split(QLatin1Char(','));
                if (v.size() < 4)
                    throw std::invalid_argument("zone without four numbers");
                const double l = numberOf(v[0]), t = numberOf(v[1]), w = numberOf(v[2]), h = numberOf(v[3]);
                zones.push_back({wholeNumber(v[0]), wholeNumber(v[1]),
                                 static_cast<std::int32_t>(std::nearbyint(l + w)),
                                 static_cast<std::int32_t>(std::nearbyint(t + h))});
            }
            if (zones.size() > 255)
                throw std::out_of_range("too many zones");
        }
        if (mode_ == 11) {
            // Without a threshold nothing is measured, so nothing need be decoded.
            if (motionThreshold_ != 0) {
                if (cam_)
                    cam_->RemoveFilter(kNoDecodingFilter);
            } else {
                if (cam_)
                    cam_->AddFilter(kNoDecodingFilter);
                missing = true;
            }
        }
        if (missing) {
            writeLog(0, QStringLiteral("None IVProfile for ") + camName_, false, QStringLiteral("-1"));
        } else {
            QByteArray props;
            props.append(static_cast<char>(zones.size()));
            props.append(static_cast<char>(25)); // sensitivity
            props.append(static_cast<char>(0));  // show flag
            props.append(static_cast<char>(proctype == 1 ? 18 : 2));
            for (const Zone& z : zones) {
                appendInt32(props, z.left);
                appendInt32(props, z.top);
                appendInt32(props, z.right);
                appendInt32(props, z.bottom);
            }
            if (cam_) {
                cam_->AddFilter(kMotionFilter);
                cam_->SetFilterProps(kMotionFilter, props);
            }
        }
        if (mode_ == 11) {
            alarmActive_ = true;
        } else {
            tmrPostAlarm_.stop();
            tmrPostAlarm_.setInterval(1000);
            postAlarmCount_ = postAlarmSecs_;
            if (flags_ & FLAG_RECORD) {
                alarmActive_ = true;
                tmrPostAlarm_.start();
            }
        }
        if (!missing)
            writeLog(1056, camName_, false, tag());
    } catch (const std::exception&) {
        // The filter state stays as far as it got.
    }
}

void ctrlRecording::LoadAudioDetection()
{
    try {
        QSqlQuery q(QSqlDatabase::database(db_, false));
        q.prepare(QStringLiteral("select ivprofiles.params from ivprofiles, progcam where ivprofiles.camid = ? "
                                 "and progcam.ccam = ? and ivprofiles.proctype = 2 and progcam.cpr = ?"));
        q.addBindValue(camera_);
        q.addBindValue(camera_);
        q.addBindValue(prog_);
        if (!q.exec())
            return;
        const bool found = q.next();
        if (found) {
            const QString params = q.value(0).toString();
            writeLog(0, QStringLiteral("AD params in ") + camName_ + QStringLiteral(": ") + params, false,
                     QStringLiteral("-1"));
            const QStringList parts = params.split(QLatin1Char('|'));
            audioThreshold_ = static_cast<float>(numberOf(parts.value(0)));
            std::int32_t a = 100, b = 10;
            if (parts.size() > 1) {
                const QStringList v = parts[1].split(QLatin1Char(','));
                if (v.size() >= 2) {
                    a = wholeNumber(v[0]);
                    b = wholeNumber(v[1]);
                }
            }
            if (a < -32768 || a > 32767 || b < -32768 || b > 32767)
                throw std::out_of_range("filter value out of range");
            QByteArray props(4, '\0');
            qToLittleEndian<qint16>(static_cast<qint16>(a), props.data());
            qToLittleEndian<qint16>(static_cast<qint16>(b), props.data() + 2);
            if (cam_) {
                cam_->AddFilter(kSoundFilter);
                cam_->SetFilterProps(kSoundFilter, props);
            }
        } else {
            writeLog(0, QStringLiteral("None audio IVProfile for ") + camName_, false, QStringLiteral("-1"));
        }
        if (!(flags_ & FLAG_MOTION)) {
            if (mode_ == 0) {
                alarmActive_ = true;
            } else {
                tmrPostAlarm_.stop();
                tmrPostAlarm_.setInterval(1000);
                postAlarmCount_ = postAlarmSecs_;
                if (flags_ & FLAG_RECORD) {
                    alarmActive_ = true;
                    tmrPostAlarm_.start();
                }
            }
        }
        if (found)
            writeLog(5319, camName_, false, QString());
    } catch (const std::exception&) {
    }
}

void ctrlRecording::RemoveMotionDetection()
{
    if (cam_)
        cam_->RemoveFilter(kMotionFilter);
}

void ctrlRecording::RemoveAudioDetection()
{
    if (cam_)
        cam_->RemoveFilter(kSoundFilter);
}

void ctrlRecording::RefreshMovDet()
{
    if (flags_ & FLAG_MOTION) {
        writeLog(0, QStringLiteral("Updating motion configuration ") + camName_, false, QStringLiteral("-1"));
        RemoveMotionDetection();
        LoadMotionDetection();
    }
    if (flags_ & FLAG_AUDIO_DETECT) {
        writeLog(0, QStringLiteral("Updating audio detection configuration ") + camName_, false,
                 QStringLiteral("-1"));
        RemoveAudioDetection();
        LoadAudioDetection();
    }
}

} // namespace mrv::recording

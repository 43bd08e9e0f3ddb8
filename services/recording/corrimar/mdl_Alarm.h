#pragma once
// Alarm traces: every pop-up alarm the service receives is appended to the
// day's alarm log (log/yyyymmdd.alm, 125-byte records) and announced on the
// alarm mailslot, from which the alarm console builds its tiles. The mailslot
// message carries where the record's acknowledgement area lies in the day's
// file, so that the console can write the acknowledgement into it later.
#include "ServiceEnv.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::corrimar {

// One pop-up alarm as the device alarm server hands it over.
struct AlarmTraceRecord {
    std::int32_t code = -1;  // camera (ref.cod), I/O device (netzemb.cod) or -1
    std::uint8_t sensor = 0; // input or sensor of the alarm
    QString text;            // alarm text
    std::uint8_t kind = 0;   // kind byte of the pop-up item
    QString alarmId;         // the message's 20-character alarm id
};

class mdl_Alarm {
public:
    static constexpr int kRecordSize = 125;
    static constexpr int kShortMessageSize = 88;
    static constexpr int kLongMessageSize = 538;
    static constexpr int kNameNotFoundText = 219;
    static constexpr const char* kMailslot = "\\\\.\\mailslot\\alm";

    explicit mdl_Alarm(ServiceEnv env);
    ~mdl_Alarm();
    mdl_Alarm(const mdl_Alarm&) = delete;
    mdl_Alarm& operator=(const mdl_Alarm&) = delete;

    // Language text by number (the name of a camera or device without a
    // row); empty when not set or the number has no text.
    void setGetText(std::function<QString(std::int32_t)> getText) { getText_ = std::move(getText); }

    // Opens today's alarm log for appending: 0, or -1 after logging.
    int StartAlarm();
    void CloseAlarm();
    bool isOpen() const { return fd_ >= 0; }
    QDate openDate() const { return date_; }

    // The traces: 0 when the record was appended (the mailslot message is
    // sent when the console is running), -1 after logging a failure.
    int AlarmTrace(const AlarmTraceRecord& r);   // camera pop-up, short message
    int AlarmTraceEx(const AlarmTraceRecord& r); // long camera pop-up, long message
    int AlarmTraceIO(const AlarmTraceRecord& r); // I/O device pop-up, short message

    // The day's alarm log file for `date`.
    static QString fileFor(const QDate& date);
    // Now in the configured zone as a date value (whole seconds).
    static double oleDate(const QDateTime& t);

private:
    enum class Kind { Camera, Long, IO };
    int trace(const AlarmTraceRecord& r, Kind kind);

    ServiceEnv env_;
    std::function<QString(std::int32_t)> getText_;
    int fd_ = -1;
    QDate date_;
};

} // namespace mrv::corrimar

#pragma once
// The supervision item texts that the record files, the supervision channel
// and the console exchange: "Procid#msgType#MsgCode#desc#MsgInfo" written by
// the monitors, the same with the entry's time as a sixth field read back,
// and the time as the channel's clients show it ("yyyymmddhhmmss").
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace mrv::supervision {

// A byte field of an item text: a number in the process's locale (or with a
// "." as decimal point), rounded to the nearest whole number with ties to
// even, from 0 to 255. False (out unchanged) for anything else.
bool ParseByteField(const QString& text, quint8& out);

// An item's time (an OLE automation date, local wall-clock) as the reading
// process writes a number: 15 significant digits, trailing zeros dropped, the
// locale's decimal separator, no grouping, no exponent.
QString ItemTimeText(double oleDate);

// The decimal separator of the process's locale, as the channel's clients
// read it before they connect.
QString LocalDecimalSeparator();

// The time field of a received item to "yyyymmddhhmmss": every character
// that is not a digit becomes `decimalSeparator` (when that is not empty),
// then the text is read as a number in the process's locale and taken as an
// OLE automation date, rounded to the second. False for a text that is no
// number or no date.
bool ItemTimeStamp(const QString& field, const QString& decimalSeparator, QString& stamp);

// An OLE automation date as wall-clock date and time, rounded to the second;
// invalid for a number no date can hold.
QDateTime OleDateToDateTime(double oleDate);
// A wall-clock date and time as an OLE automation date.
double DateTimeToOleDate(const QDateTime& when);

// The current local date and time to the second as an OLE automation date.
double NowOleDate();

} // namespace mrv::supervision

#pragma once
// The plain form of an SMS service request record, as the suite's clients
// send it: kind, length of the rest, phone length and phone, and for an SMS
// the text length and text (little-endian 32-bit integers, ANSI texts).
// The request on the wire is one or more records scrambled with modCodec.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace mrv::messaging {

QByteArray SmsRecord(std::int32_t kind, const QString& phone, const QString& text);

} // namespace mrv::messaging

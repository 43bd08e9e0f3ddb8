/*
 * Builds the raw bytes of device messages for the tests, with numbers in the machine's own byte
 * order. The items are built first, and the message then puts a header with their total size in
 * front.
 */
#pragma once
// Device alarm messages as devices send them: a 12-byte header (MAC, sensor
// code, 24-bit payload length, camera number) and items back to back.
#include <QByteArray>

#include <climits>
#include <cstdint>
#include <cstring>

namespace alarmtest {

template <typename T>
void putAt(QByteArray& b, int at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// The length goes out low byte first, so 256 becomes 00 01 00. A 6-byte MAC makes the header 12
// bytes.
inline QByteArray header(const QByteArray& mac, std::int16_t sensor, int length, std::uint8_t number)
{
    QByteArray h = mac;
    h.append(reinterpret_cast<const char*>(&sensor), 2);
    h.append(static_cast<char>(length & 0xFF));
    h.append(static_cast<char>((length >> 8) & 0xFF));
    h.append(static_cast<char>((length >> 16) & 0xFF));
    h.append(static_cast<char>(number));
    return h;
}

// The item length counts what follows it: kind, text length and text, so "Door" gives 5 + 4 = 9.
// Passing either length lets a test send one that disagrees with the text.
inline QByteArray popup(std::uint8_t type, std::uint8_t kind, const QByteArray& text, std::int32_t itemLength = INT_MIN,
                 std::int32_t textLength = INT_MIN)
{
    QByteArray b(10, '\0');
    b[0] = static_cast<char>(type);
    putAt(b, 1, itemLength == INT_MIN ? static_cast<std::int32_t>(5 + text.size()) : itemLength);
    b[5] = static_cast<char>(kind);
    putAt(b, 6, textLength == INT_MIN ? static_cast<std::int32_t>(text.size()) : textLength);
    return b + text;
}

// The length 6 covers the 4 bytes of seconds, the rate and the pre-alarm byte; the type byte stays
// 0.
inline QByteArray recordItem(std::int32_t seconds, std::uint8_t rate, std::uint8_t preAlarm)
{
    QByteArray b(11, '\0');
    putAt(b, 1, std::int32_t{6});
    putAt(b, 5, seconds);
    b[9] = static_cast<char>(rate);
    b[10] = static_cast<char>(preAlarm);
    return b;
}

inline QByteArray message(const QByteArray& mac, std::int16_t sensor, std::uint8_t number, const QByteArray& items)
{
    return header(mac, sensor, static_cast<int>(items.size()), number) + items;
}

} // namespace alarmtest

#pragma once
// Little-endian integers in byte blocks: the layout of the remote channel's
// records and replies and of the suite's file entries.
#include <QByteArray>
#include <QtEndian>

namespace mrv::brennix::le {

// Appends `value`.
template <typename T> void put(QByteArray& out, T value)
{
    char buf[sizeof(T)];
    qToLittleEndian<T>(value, buf);
    out.append(buf, sizeof(T));
}

template <typename T> QByteArray bytes(T value)
{
    QByteArray out;
    put(out, value);
    return out;
}

// The value at `at`, which the caller has checked lies inside `in`.
template <typename T> T get(const QByteArray& in, qsizetype at)
{
    return qFromLittleEndian<T>(in.constData() + at);
}

// The value at `at`, moving `at` past it; false (nothing read) when fewer
// bytes remain.
template <typename T> bool take(const QByteArray& in, qsizetype& at, T& value)
{
    if (at < 0 || in.size() - at < static_cast<qsizetype>(sizeof(T)))
        return false;
    value = get<T>(in, at);
    at += sizeof(T);
    return true;
}

} // namespace mrv::brennix::le

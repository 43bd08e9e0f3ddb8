/*
 * Translates numeric clipboard formats into queries on the wrapped Qt MIME data. GetData first
 * asks GetFormat and leaves the caller's variant untouched unless the format is offered, so one
 * test decides both answers.
 */
#include "MorvaneCamControl/CDataObj.h"

#include <QMimeData>
#include <QUrl>

namespace mrv::camctrl {

namespace {
// Registered clipboard formats lie above 0xC000: as a short they arrive
// negative.
QString customType(short format)
{
    // The cast undoes the sign: -16384 becomes 49152, giving "application/x-morvane-cf-49152".
    return QStringLiteral("application/x-morvane-cf-%1").arg(static_cast<unsigned short>(format));
}

QByteArray fileNames(const QMimeData& m)
{
    QByteArray out;
    for (const QUrl& u : m.urls()) {
        // Remote addresses are skipped, so a drag of web links alone yields an empty array and
        // GetFormat reports CF_HDROP as not offered.
        if (!u.isLocalFile())
            continue;
        out += u.toLocalFile().toUtf8();
        out += '\0';
    }
    return out;
}
} // namespace

void CDataObj::GetFormat(short format, bool* supported) const
{
    if (!supported)
        return;
    if (!data_) {
        *supported = false;
        return;
    }
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: *supported = data_->hasText(); break;
    case CF_HDROP: *supported = !fileNames(*data_).isEmpty(); break;
    default: *supported = data_->hasFormat(customType(format)); break;
    }
}

void CDataObj::GetData(short format, QVariant* data) const
{
    if (!data)
        return;
    bool offered = false;
    GetFormat(format, &offered);
    if (!offered)
        return;
    switch (format) {
    case CF_TEXT: *data = data_->text(); break;
    case CF_UNICODETEXT: {
        // Two bytes per UTF-16 unit and no terminator: "ab" gives 4 bytes. The array copies them,
        // so it outlives t.
        const QString t = data_->text();
        *data = QByteArray(reinterpret_cast<const char*>(t.utf16()), static_cast<qsizetype>(t.size() * 2));
        break;
    }
    case CF_HDROP: *data = fileNames(*data_); break;
    default: *data = data_->data(customType(format)); break;
    }
}

} // namespace mrv::camctrl

/*
 * Writes and reads a fixed sequence of values driven by one table, which gives both directions the
 * same order and widths. The stream holds no names or kinds, so moving, adding or resizing an
 * entry makes data already saved unreadable or shifts its values.
 */
#include "MorvaneCamControl/SavedForm.h"

namespace mrv::camctrl {

namespace {
// The saved form's values in their order, with the width each is written in:
// 't' text, 'l' 32-bit, 's' 16-bit.
constexpr struct {
    const char* name;
    char kind;
} kSaved[] = {{"_cx", 'l'},           {"_cy", 'l'},        {"MediaUserName", 't'}, {"MediaPassword", 't'},
              {"MediaURL", 't'},      {"NetworkTimeout", 'l'}, {"PTZControlURL", 't'}, {"AutoStart", 's'},
              {"Reconnect", 's'},     {"Brand", 'l'},      {"Audio", 's'},         {"AudioReceiveURL", 't'},
              {"FlipVertical", 's'},  {"Volume", 'l'},     {"Mute", 's'},          {"Overlay", 's'},
              {"RenderMode", 'l'},    {"AudioPlayback", 's'}};
} // namespace

void SavedForm::write(QDataStream& out, const QVariantMap& bag)
{
    for (const auto& v : kSaved) {
        const QVariant value = bag.value(QString::fromLatin1(v.name));
        // A 16-bit value keeps its low half: 70000 is written as 4464.
        if (v.kind == 't')
            out << value.toString();
        else if (v.kind == 'l')
            out << static_cast<qint32>(value.toInt());
        else
            out << static_cast<qint16>(value.toInt());
    }
}

bool SavedForm::read(QDataStream& in, QVariantMap& bag)
{
    // Collected apart, so a failed read leaves the caller's bag untouched.
    QVariantMap read;
    for (const auto& v : kSaved) {
        if (v.kind == 't') {
            QString text;
            in >> text;
            read.insert(QString::fromLatin1(v.name), text);
        } else if (v.kind == 'l') {
            qint32 n = 0;
            in >> n;
            read.insert(QString::fromLatin1(v.name), n);
        } else {
            qint16 n = 0;
            in >> n;
            read.insert(QString::fromLatin1(v.name), n);
        }
    }
    // One check at the end is enough: QDataStream keeps its first error status through later
    // reads.
    if (in.status() != QDataStream::Ok)
        return false;
    bag = read;
    return true;
}

} // namespace mrv::camctrl

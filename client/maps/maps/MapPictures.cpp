/*
 * Picks an object's pixmap by fallbacks: the suite's own picture for maps and salvos, then the
 * numbered model picture, then the I/O device's own or the unknown model's, and last a transparent
 * square.
 */
#include "maps/MapPictures.h"

#include "maps/MapData.h"

#include "mrvclient/frmCamIcons.h"
#include "mrvwindows/IconTable.h"

namespace mrv::client::maps {

QPixmap MapObjectPicture(QChar letter, int icon, int size)
{
    const auto own = [size](const char* key) {
        return mrv::windows::IconTable::icon(QLatin1String(key)).pixmap(size, size);
    };
    if (letter == QLatin1Char('M'))
        return own("map");
    if (letter == QLatin1Char('S'))
        return own("salvo");
    const auto& icons = mrv::client::frmCamIcons::instance();
    const QList<QPixmap>& list = size > 16 ? icons.imlCamIcons32 : icons.imlCamIcons16;
    // Numbers count from 1, so icon 1 is list entry 0; 0 or a number past the end falls through.
    if (icon >= 1 && icon <= list.size())
        return list.at(icon - 1);
    if (letter == QLatin1Char('I'))
        return own("iodevice");
    // A camera model the pictures do not reach shows the unknown model's.
    if (kUnknownIcon <= list.size())
        return list.at(kUnknownIcon - 1);
    QPixmap blank(size, size);
    blank.fill(Qt::transparent);
    return blank;
}

} // namespace mrv::client::maps

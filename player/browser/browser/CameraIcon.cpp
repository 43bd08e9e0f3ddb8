/*
 * Turns a camera's brand and model into an icon number, which then serves as the index into the
 * client's shared list of small icons.
 */
#include "browser/CameraIcon.h"

#include "mrvclient/frmCamIcons.h"

#include "CHawkridge.h"

namespace mrv::player {

int ModelIconNumber(const QString& brand, const QString& model)
{
    mrv::hawkridge::CHawkridge record;
    record.setBrand(brand.toStdString());
    record.setModel(model.toStdString());
    record.LoadProperties();
    return record.IconNumber();
}

QPixmap ModelIcon16(const QString& brand, const QString& model)
{
    const auto& icons = mrv::client::frmCamIcons::instance().imlCamIcons16;
    const int icon = ModelIconNumber(brand, model);
    // A negative number or one past the list's end gives a null pixmap.
    return icon >= 0 && icon < icons.size() ? icons[icon] : QPixmap();
}

} // namespace mrv::player

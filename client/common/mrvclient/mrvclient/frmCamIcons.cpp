#include "mrvclient/frmCamIcons.h"

#include "ModelBitmaps.h"

#include <QBitmap>
#include <QColor>
#include <QImage>

namespace mrv::client {

namespace {

// The model pictures are drawn on magenta, the key colour made transparent.
QPixmap keyed(std::string_view bmp)
{
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()), "BMP"))
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
    return pixmap;
}

void loadList(const frmCamIcons::BitmapSource& source, int base, QList<QPixmap>& out)
{
    out.clear();
    for (int id = base + 1;; ++id) {
        const std::string_view bmp = source(id);
        if (bmp.empty())
            return;
        const QPixmap pixmap = keyed(bmp);
        if (pixmap.isNull())
            return;
        out << pixmap;
    }
}

} // namespace

frmCamIcons& frmCamIcons::instance()
{
    static frmCamIcons* icons = [] {
        auto* store = new frmCamIcons;
        store->Load([](int id) { return mrv::hawkridge::ModelBitmap(id); });
        return store;
    }();
    return *icons;
}

void frmCamIcons::Load(const BitmapSource& source)
{
    loadList(source, 1000, imlCamIcons32);
    loadList(source, 2000, imlCamIcons16);
}

QIcon frmCamIcons::Icon(int n) const
{
    QIcon icon;
    if (n >= 1 && n <= imlCamIcons32.size())
        icon.addPixmap(imlCamIcons32[n - 1]);
    if (n >= 1 && n <= imlCamIcons16.size())
        icon.addPixmap(imlCamIcons16[n - 1]);
    return icon;
}

} // namespace mrv::client

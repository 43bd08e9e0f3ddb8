#pragma once
// The process's one store of camera model pictures: picture n of each list
// is the picture of model icon number n (counted from 1), from bitmap
// 1000 + n (32 x 32) and 2000 + n (16 x 16) of the camera model library.
// Each list stops at the first missing bitmap; pictures behind a gap are not
// loaded. Windows that show a model take its picture from here.
#include <QIcon>
#include <QList>
#include <QPixmap>

#include <functional>
#include <string_view>

namespace mrv::client {

class frmCamIcons {
public:
    // A bitmap by resource number as a BMP file, empty when there is none.
    using BitmapSource = std::function<std::string_view(int id)>;

    // The one instance, loaded from the camera model library on first use.
    static frmCamIcons& instance();

    // Fills both lists anew from `source`.
    void Load(const BitmapSource& source);

    QList<QPixmap> imlCamIcons32;
    QList<QPixmap> imlCamIcons16;

    // Picture n of the large and the small list as one icon (null when
    // neither list has it).
    QIcon Icon(int n) const;
};

} // namespace mrv::client

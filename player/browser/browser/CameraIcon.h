#pragma once
// The small picture of a camera's model, for the browser's windows that
// show cameras (the search tree, the time line, the information window).
#include <QPixmap>
#include <QString>

namespace mrv::player {

// The model's icon number (0 when the model is unknown).
int ModelIconNumber(const QString& brand, const QString& model);
// Its 16 x 16 picture from the camera icon store, null when there is none.
QPixmap ModelIcon16(const QString& brand, const QString& model);

} // namespace mrv::player

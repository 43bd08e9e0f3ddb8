/*
 * Maps alpha 0..255 onto Qt's opacity 0.0..1.0, so 128 gives about 0.502; a null form is ignored.
 */
#include "mrvplayer/modAlpha.h"

#include <QWidget>

namespace mrv::player::modAlpha {

void SetFormAlpha(QWidget* form, bool on, std::uint8_t alpha)
{
    if (form)
        form->setWindowOpacity(on ? alpha / 255.0 : 1.0);
}

} // namespace mrv::player::modAlpha

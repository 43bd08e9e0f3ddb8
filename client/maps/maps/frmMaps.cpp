#include "maps/frmMaps.h"

#include "mrvlang/mdl_ml.h"

namespace mrv::client {

frmMaps::frmMaps(QWidget* parent)
    : ShellWindow(mrv::lang::mdl_ml::GetTextOrEnglish(502), parent)
{
}

void frmMaps::LoadMap(std::int16_t map) { Cod = map; }

} // namespace mrv::client

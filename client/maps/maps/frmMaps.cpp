#include "maps/frmMaps.h"

namespace mrv::client {

frmMaps::frmMaps(QWidget* parent)
    : ShellWindow(QStringLiteral("Maps"), parent)
{
}

void frmMaps::LoadMap(std::int16_t map) { Cod = map; }

} // namespace mrv::client

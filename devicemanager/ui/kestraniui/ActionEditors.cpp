// The action editors of the device manager, one line per editor with every
// kind it opens (ActionEditor.h says how an editor is written). A kind not
// listed has no editor.
#include "kestraniui/ActionEditor.h"

namespace mrv::kestrani {

void RegisterActionEditors()
{
}

} // namespace mrv::kestrani

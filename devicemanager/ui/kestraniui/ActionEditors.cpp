// The action editors of the device manager, one line per editor with every
// kind it opens (ActionEditor.h says how an editor is written). A kind not
// listed has no editor.
#include "kestraniui/ActionEditor.h"
#include "kestraniui/FrmActvs.h"
#include "kestraniui/FrmAlarm.h"
#include "kestraniui/FrmMove.h"
#include "kestraniui/FrmSave.h"
#include "kestraniui/FrmNotify.h"
#include "kestraniui/Frmcall.h"
#include "kestraniui/frmContactId.h"
#include "kestraniui/frmMail.h"
#include "kestraniui/frmScript.h"

namespace mrv::kestrani {

void RegisterActionEditors()
{
    EditorFactory::Register({0}, [](AlarmAppModel& m, QWidget* o) { return new FrmActvs(m, o); });
    EditorFactory::Register({1}, [](AlarmAppModel& m, QWidget* o) { return new FrmSave(m, o); });
    EditorFactory::Register({2}, [](AlarmAppModel& m, QWidget* o) { return new Frmcall(m, o); });
    EditorFactory::Register({3}, [](AlarmAppModel& m, QWidget* o) { return new FrmMove(m, o); });
    EditorFactory::Register({4, 11, 12}, [](AlarmAppModel& m, QWidget* o) { return new FrmNotify(m, o); });
    EditorFactory::Register({5}, [](AlarmAppModel& m, QWidget* o) { return new FrmAlarm(m, o); });
    EditorFactory::Register({6, 10}, [](AlarmAppModel& m, QWidget* o) { return new frmScript(m, o); });
    EditorFactory::Register({7}, [](AlarmAppModel& m, QWidget* o) { return new frmMail(m, o); });
    EditorFactory::Register({9}, [](AlarmAppModel& m, QWidget* o) { return new frmContactId(m, o); });
}

} // namespace mrv::kestrani

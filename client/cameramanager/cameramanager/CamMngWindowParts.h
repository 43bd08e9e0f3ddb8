#pragma once
// What the camera manager window's parts (loading its lists, its menus, the
// window) share: the image numbers that tell kinds apart, the commands the
// programs register, the language texts. Private to the camera manager.
#include "cameramanager/frmcammng.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "database/C_Rcd.h"
#include "database/Sql.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace mrv::client::cammng::window {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

inline constexpr int kImageView = 1;
inline constexpr int kDevice51 = 51;
inline constexpr int kDevice167 = 167;

inline QHash<QString, frmcammng::Command>& commands()
{
    static QHash<QString, frmcammng::Command> table;
    return table;
}

inline QString text(std::int32_t number) { return GetTextOrEnglish(number); }

inline bool isNumericTag(const QVariant& tag) { return tag.typeId() == QMetaType::Int; }

// Whether the user may do everything: root, or nobody when users are off.
inline bool isRoot() { return !mrv::login::g_UsersOn || mrv::login::CurrentUserIsRoot(); }

} // namespace mrv::client::cammng::window

#pragma once
// What the camera-input, motion and PTZ windows share: the item data roles
// of their lists (the key and the tag a row carries), their pictures from
// the icon table and the user-log entries they write.
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mrv::client {

// A list row's key and tag.
inline constexpr int KeyRole = 0x0100 + 1;
inline constexpr int TagRole = 0x0100 + 2;

// The picture of a key of these windows (icon table rows "camerapages/KEY").
QIcon IconFor(const QString& key);

// The shell's small button pictures ("arrowup", "save", "del"): the skin's
// when it is loaded, else the icon table's.
QIcon SkinPicture(const QString& key);

// One user-log entry: the parts joined by TAB, through the writer every
// property page uses (so that a test sees what the windows write).
void WritePageLog(std::int32_t id, const QStringList& parts);

} // namespace mrv::client
